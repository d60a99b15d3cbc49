#pragma once
#include <windows.h>

#include <string>

enum class WavDialogKind { Open, Save };

// The system's file dialog for one WAV file, titled `title`, starting at `path` (or "*.wav").
// Open asks for an existing file; Save accepts a new one. On OK `path` receives the choice and
// the result is true; on Cancel `path` is left as it was.
bool ask_wav_file(HWND owner, const char* title, WavDialogKind kind, std::string& path);
