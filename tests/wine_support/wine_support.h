#pragma once
// Helpers for the integration tests that run under Wine: scratch folders, copies of the built
// deliverables, child processes with captured output, and finding windows to drive.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "win32common/wide_text.h"

namespace wine_test {

// The folder holding the built deliverables (Plugins\, tools\, ...), from SUITE_OUT.
std::string out_dir();
// A deliverable inside it, e.g. out_path("Plugins\\dsp_brio.dll").
std::string out_path(const std::string& relative);

// A fresh, empty folder under the temporary folder, removed with its files when destroyed.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

bool copy_file(const std::string& from, const std::string& to);
bool write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

struct ProcessResult {
  DWORD exit_code = 0xFFFFFFFF;
  std::string output;  // stdout and stderr together
  bool timed_out = false;
};
// How long a test waits for something that must happen: a bound that only a real fault reaches,
// never a budget. 32-bit code may run under a user-mode emulator, about 20x slower, on a busy
// machine; a passing wait returns as soon as its condition holds.
constexpr DWORD kPatienceMs = 120000;

// Every Wine test program runs under this time limit (SUITE_WINE_LIMIT in cmake/suite.cmake,
// below CTest's); each wait of a helper stays below it, so that a wait that runs out fails the
// test with its own message instead of the program being stopped.
constexpr DWORD kTestLimitMs = 280000;
static_assert(2 * kPatienceMs < kTestLimitMs);

// Runs a command line, waits up to `timeout_ms`, captures what it prints.
ProcessResult run_process(const std::string& command_line, DWORD timeout_ms = 2 * kPatienceMs);
// Polls `done` until it holds or `timeout_ms` runs out; whether it held.
bool eventually(const std::function<bool()>& done, DWORD timeout_ms = kPatienceMs);
std::string quote(const std::string& arg);

// A program started in the background, its output going to a file. Destroying it ends the
// program if it still runs (WM_CLOSE to its windows first, then termination).
class BackgroundProcess {
 public:
  BackgroundProcess() = default;
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;
  // Starts the command line with stdout and stderr appended to `output_file`.
  bool start(const std::string& command_line, const std::string& output_file);
  DWORD id() const { return pi_.dwProcessId; }
  bool running() const;
  // Waits for the end; false on time-out. The exit code is stored when it ended.
  bool wait(DWORD timeout_ms, DWORD* exit_code = nullptr);
  // Asks its top-level windows to close, waits up to `timeout_ms`, then terminates it.
  // Returns its exit code (255 when it had to be terminated).
  DWORD close(DWORD timeout_ms = 60000);

 private:
  PROCESS_INFORMATION pi_{};
  HANDLE job_ = nullptr;
};

// Polls until a top-level window of the class appears that belongs to process `process_id`
// (0 = any process); null on time-out.
HWND wait_for_class_window(const char* class_name, DWORD process_id, DWORD timeout_ms = 60000);
// Like wait_for_class_window, but only a shown window counts: a window can be found while it still
// makes its controls, and is shown once they are made.
HWND wait_for_shown_window(const char* class_name, DWORD process_id, DWORD timeout_ms = kPatienceMs);
// Every top-level window of the class, in the order of the system's walk.
std::vector<HWND> class_windows(const char* class_name);

// Polls until a top-level window of `thread_id` (0 = any thread of this process) with
// the given title appears; null on time-out.
HWND wait_for_window(DWORD thread_id, const char* title, DWORD timeout_ms = kPatienceMs);
// Sends a message to a window of any thread or process and waits up to `timeout_ms` for the
// answer (the UTF-16 form, which crosses processes); false when none came, as from a hung or
// ended receiver, which then fails the test instead of stopping it.
bool send_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result = nullptr,
                  DWORD timeout_ms = kPatienceMs);
// The text of a window or control (UTF-16 aware, returned as UTF-8).
std::string window_text(HWND hwnd);
// The rows of a list box, of this or another process (asked in the UTF-16 form, which crosses
// processes), as UTF-8.
std::vector<std::string> list_rows(HWND list);
// Waits for a message box of process `process_id` (a shown, enabled dialog of buttons and static
// texts only, one of them the box's text), reads its caption and text, closes it with OK and
// waits until it has gone. Other dialogs of the process are passed over. False when none came.
bool take_message_box(DWORD process_id, std::string& caption, std::string& text, DWORD timeout_ms = kPatienceMs);
// Posts a button click to a dialog as the control itself would notify it.
void post_click(HWND dialog, int control_id);
// Sends the click instead: true once the dialog has handled it, so that what the click would
// have changed can be checked at once (false when the dialog did not answer in time).
bool send_click(HWND dialog, int control_id);

// The control of the window's thread that has the keyboard focus (any process); null when none.
HWND focus_of(HWND window);
// Waits until a dialog is ready for typing as a user sees it: shown, enabled, and the keyboard
// focus in one of its controls (given once its initialisation has finished).
bool wait_ready_for_typing(HWND dialog, DWORD timeout_ms = kPatienceMs);

// Counts the messages of one kind (e.g. WM_TIMER) that a thread of this process takes from its
// queue for a window: the positive proof that the window's periodic work has run since a given
// moment. One watch at a time.
class QueueWatch {
 public:
  QueueWatch(DWORD thread_id, HWND window, UINT message);
  ~QueueWatch();
  QueueWatch(const QueueWatch&) = delete;
  QueueWatch& operator=(const QueueWatch&) = delete;
  int count() const;
  // Waits until `more` messages have been taken after now; false on time-out.
  bool wait_for_more(int more, DWORD timeout_ms = kPatienceMs) const;

 private:
  HHOOK hook_ = nullptr;
};

}  // namespace wine_test
