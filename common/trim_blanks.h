#pragma once
// A text without the spaces and tabs at either end. Header-only, like ascii_case.h.
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::string_view trim_blanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}
