#pragma once
// Small constant tables of {key, value} rows, looked up by key.
#include <cstddef>
#include <type_traits>
#include <utility>

// The value of the first row whose key is `key`; `otherwise` when no row has it.
template <class K, class V, size_t N>
constexpr V value_for(const std::pair<K, V> (&rows)[N], const std::type_identity_t<K>& key,
                      std::type_identity_t<V> otherwise) {
  for (const auto& [k, v] : rows)
    if (k == key) return v;
  return otherwise;
}
