#pragma once
// Texts between the suite's UTF-8 sources, the system's ANSI code page (file contents, paths,
// list-box rows) and the wide-character window calls.
#include <string>

std::wstring widen_utf8(const std::string& text);
std::wstring widen_ansi(const std::string& bytes);
// UTF-8 text in the ANSI code page (characters it lacks become "?").
std::string utf8_to_ansi(const std::string& text);
std::string narrow_utf8(const std::wstring& text);

// The system's default language is Traditional Chinese (primary language Chinese, sub-language 1).
bool traditional_chinese_system();

// `format` (UTF-8) with its first "%s" replaced by `argument` (ANSI bytes, e.g. a path).
std::wstring format_with_path(const char* format, const std::string& argument);
