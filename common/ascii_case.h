#pragma once
// Comparing names the way Windows compares file names and INI keys, for ASCII letters: "DSP_A.DLL"
// equals "dsp_a.dll". Other bytes (accents, Big5) compare as they are. Header-only, like
// stream_size.h.
#include <cstddef>
#include <string_view>

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

constexpr bool ends_with_ignoring_case(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && equal_ignoring_case(s.substr(s.size() - end.size()), end);
}
