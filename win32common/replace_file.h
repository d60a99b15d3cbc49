#pragma once
#include <windows.h>

#include <string>

// Moves the file `from` over the file `to` in one step (MoveFileEx with its replace flag). Another
// program that has `to` open for a moment (a lyrics display, a virus scanner, an indexer) makes
// the move fail with a sharing error, so the move is tried again for a few seconds before it
// fails; a read-only file or a folder at `to` fails at once. On failure GetLastError() says why.
bool replace_file(const std::string& from, const std::string& to);
