#pragma once
// Integer values of INI files. Two rules exist among the plug-ins, each with one reader here:
//  * "private-profile integers" (dsp_brio): parse_profile_int / profile_int_or, what the system's
//    private-profile integer function does (prefixes for other bases; empty = the default);
//  * "text turned into an integer" (zandor, cathedra): parse_decimal_int on the value's text,
//    where an absent key stands for its default text (read_decimal_setting in settings_store.h).
#include <string_view>

// Leading blanks are skipped, then an optional sign, then digits in base 10, or base 16/8/2 after
// "0x"/"0o"/"0b"; reading stops at the first character that is not a digit of the base. No digits
// gives 0. The value wraps modulo 2^32 and is returned as a signed 32-bit integer.
int parse_profile_int(std::string_view text);

// A key whose value is empty or absent yields the caller's default; anything else is parsed.
int profile_int_or(std::string_view text, bool present, int default_value);

// Leading blanks (space, tab), one optional sign, then decimal digits up to the first other
// character. No digits (also an empty text) gives 0. Wraps modulo 2^32 like parse_profile_int.
int parse_decimal_int(std::string_view text);
