#pragma once
// Integer values of INI files, read the way the system's private-profile functions read them.
#include <string_view>

// Leading blanks are skipped, then an optional sign, then digits in base 10, or base 16/8/2 after
// "0x"/"0o"/"0b"; reading stops at the first character that is not a digit of the base. No digits
// gives 0. The value wraps modulo 2^32 and is returned as a signed 32-bit integer.
int parse_profile_int(std::string_view text);

// A key whose value is empty or absent yields the caller's default; anything else is parsed.
int profile_int_or(std::string_view text, bool present, int default_value);
