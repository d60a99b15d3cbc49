#pragma once
#include <windows.h>

#include <string>

#include "win32common/file_dialog.h"

// The system's file dialog for one WAV file, titled `title`, starting at `path` (or "*.wav").
// Open asks for an existing file; Save accepts a new one (and replaces an old one without asking).
// On OK `path` receives the choice and the result is true; on Cancel `path` is left as it was.
bool ask_wav_file(HWND owner, const char* title, FileDialogKind kind, std::string& path);
