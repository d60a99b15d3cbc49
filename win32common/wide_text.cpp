/*
 * Converts text with UTF-16 as the hub: bytes are widened from one code page and narrowed to
 * another. A conversion that fails yields an empty string.
 */
#include "wide_text.h"

#include <windows.h>

namespace {

std::wstring widen(UINT code_page, const std::string& text) {
  if (text.empty()) return {};
  // The call without a buffer only measures. The explicit length keeps embedded NULs and leaves
  // the terminator out of the count: the two UTF-8 bytes of "é" give n = 1.
  const int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string narrow(UINT code_page, const std::wstring& text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::wstring widen_utf8(const std::string& text) { return widen(CP_UTF8, text); }
std::wstring widen_ansi(const std::string& bytes) { return widen(CP_ACP, bytes); }
std::string utf8_to_ansi(const std::string& text) { return narrow(CP_ACP, widen_utf8(text)); }
std::string narrow_utf8(const std::wstring& text) { return narrow(CP_UTF8, text); }

bool traditional_chinese_system() {
  const LANGID lang = GetSystemDefaultLangID();
  return PRIMARYLANGID(lang) == LANG_CHINESE && SUBLANGID(lang) == SUBLANG_CHINESE_TRADITIONAL;
}

std::wstring format_with_path(const char* format, const std::string& argument) {
  std::wstring text = widen_utf8(format);
  const size_t at = text.find(L"%s");
  // Format and argument are widened separately because their encodings differ. This is a single
  // replacement, not printf formatting, so a "%" in the path or elsewhere in the format stays as
  // it is.
  if (at != std::wstring::npos) text.replace(at, 2, widen_ansi(argument));
  return text;
}
