#pragma once
// The command line that starts the text editor on a document, and why starting it can fail.
#include <string>
#include <string_view>

// Why the text editor could not be started.
enum class ExecFailure { none, not_found, no_memory, invalid_argument, too_long, bad_format, other };

// One command-line argument, quoted so that the program receives it unchanged (spaces, quotes
// and backslashes before quotes included).
std::string quote_argument(std::string_view argument);
// "notepad.exe" with the document path as its one argument.
std::string notepad_command_line(std::string_view path);
