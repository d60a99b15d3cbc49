/*
 * Runs an editor process on a file and holds the caller until it ends, while a nested message loop
 * keeps the disabled window painting. The file's write time is taken before the start and again
 * after the wait, and a difference brings up a message. A failed start is mapped to a text
 * instead, and nothing is waited for.
 */
#include "external_editor.h"

#include "cuemark/command_line.h"
#include "win32common/scoped_handle.h"
#include "win32common/wide_text.h"

namespace {

bool last_write_time(const std::string& path, FILETIME& time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  time = data.ftLastWriteTime;
  return true;
}

ExecFailure exec_failure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ExecFailure::not_found;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ExecFailure::no_memory;
    case ERROR_INVALID_PARAMETER: return ExecFailure::invalid_argument;
    case ERROR_FILENAME_EXCED_RANGE: return ExecFailure::too_long;
    case ERROR_BAD_EXE_FORMAT: return ExecFailure::bad_format;
    default: return ExecFailure::other;
  }
}

// Waits for the process while the window keeps painting; the window takes no input meanwhile.
void wait_for(HWND form, HANDLE process) {
  EnableWindow(form, FALSE);
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
    // With one handle, WAIT_OBJECT_0 + 1 means messages are queued; process exit or a failed wait
    // leaves the loop.
    if (r != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    // Empties the queue, because the next wait wakes only for input that arrives after this check.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // PeekMessageW has removed the quit message, so it is posted again for the caller's
        // message loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        EnableWindow(form, TRUE);
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  EnableWindow(form, TRUE);
  SetForegroundWindow(form);
}

}  // namespace

void edit_with_notepad(HWND form, const std::string& path, const EditorTexts& texts) {
  auto show = [form](const char* text, const char* caption) {
    MessageBoxW(form, widen_utf8(text).c_str(), widen_utf8(caption).c_str(), MB_OK);
  };
  FILETIME before{};
  const bool had_time = last_write_time(path, before);
  std::string command = notepad_command_line(path);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    const char* text = exec_failure_text(texts, exec_failure(GetLastError()));
    if (text) show(text, texts.exec_caption);
    return;
  }
  const ScopedHandle thread(pi.hThread), process(pi.hProcess);
  wait_for(form, process.get());
  FILETIME after{};
  // A file that had no readable time before, such as one Notepad creates, is not reported.
  if (had_time && last_write_time(path, after) && CompareFileTime(&before, &after) != 0)
    show(texts.modified, texts.caption);
}

