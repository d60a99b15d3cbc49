#include "wine_support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace wine_test {

// Empty when the variable is not set. A path such as "/build/out" becomes "Z:\build\out"; one that
// does not begin with a slash is returned as it is.
std::string out_dir() {
  const char* env = std::getenv("SUITE_OUT");
  std::string dir = env ? env : "";
  // CTest hands over a Unix path; Wine maps the root file system to drive Z:.
  if (!dir.empty() && dir[0] == '/') {
    for (char& c : dir)
      if (c == '/') c = '\\';
    dir = "Z:" + dir;
  }
  return dir;
}

std::string out_path(const std::string& relative) { return out_dir() + "\\" + relative; }

ScratchDir::ScratchDir() {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  static int counter = 0;
  for (;;) {
    // The process id keeps parallel test programs apart and the counter separates folders within
    // one. A name that already exists makes CreateDirectoryA fail, so the next number is tried and
    // a leftover folder is not reused. GetTempPathA ends its path with a backslash, so none is
    // added.
    path_ = std::string(tmp) + "suite_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
    if (CreateDirectoryA(path_.c_str(), nullptr)) break;
  }
}

ScratchDir::~ScratchDir() {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      const std::string full = path_ + "\\" + name;
      // DeleteFileA refuses a read-only file, and one remaining file would make RemoveDirectoryA
      // fail.
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(full.c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(path_.c_str());
}

bool copy_file(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE); }

bool write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it also reports data
  // that could not be flushed.
  return std::fclose(f) == 0 && ok;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string quote(const std::string& arg) { return "\"" + arg + "\""; }

ProcessResult run_process(const std::string& command_line, DWORD timeout_ms) {
  ProcessResult result;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read_end, write_end;
  if (!CreatePipe(&read_end, &write_end, &sa, 0)) return result;
  // The child inherits every inheritable handle, and it needs just the write end.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write_end;
  si.hStdError = write_end;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string cmd = command_line;
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(read_end);
    CloseHandle(write_end);
    result.output = "cannot start: " + command_line;
    return result;
  }
  // With this copy closed, the write end belongs to the child and whatever inherited it from
  // there.
  CloseHandle(write_end);
  const DWORD start = GetTickCount();
  char buf[4096];
  for (;;) {
    DWORD avail = 0;
    // Peeking first keeps ReadFile from blocking on an empty pipe, so exit and timeout can still
    // be checked. Reading while the child runs matters too: a full pipe would stall its writes.
    if (PeekNamedPipe(read_end, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
      DWORD got = 0;
      if (ReadFile(read_end, buf, sizeof buf, &got, nullptr) && got) result.output.append(buf, got);
      continue;
    }
    if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) {
      DWORD got = 0;
      // Output written between the last peek and the exit is still in the pipe. Peeking again,
      // instead of reading to the end of the pipe, avoids a block when a grandchild still holds
      // the write end.
      while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &avail, nullptr) && avail > 0 &&
             ReadFile(read_end, buf, sizeof buf, &got, nullptr) && got)
        result.output.append(buf, got);
      break;
    }
    // The unsigned difference survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 it is
    // 32 ms.
    if (GetTickCount() - start > timeout_ms) {
      TerminateProcess(pi.hProcess, 255);
      result.timed_out = true;
      break;
    }
  }
  GetExitCodeProcess(pi.hProcess, &result.exit_code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(read_end);
  return result;
}

namespace {
struct WindowSearch {
  const char* title;
  HWND found;
};

BOOL CALLBACK match_window(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<WindowSearch*>(param);
  if (!IsWindowVisible(hwnd)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  // Tested before the title, so that no WM_GETTEXT is sent to other programs' windows.
  if (pid != GetCurrentProcessId()) return TRUE;
  if (window_text(hwnd) == s->title) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

// Runs `done` on the calling thread about every 20 ms. The last call after the loop catches a
// change during the final sleep, and makes a timeout of 0 check exactly once. The calling thread
// does not dispatch its posted messages meanwhile.
bool eventually(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeout_ms) {
    if (done()) return true;
    Sleep(20);
  }
  return done();
}

// Looks at least once, even with a timeout of 0. A thread id of 0 searches all top-level windows,
// but match_window still accepts just visible ones of this process.
HWND wait_for_window(DWORD thread_id, const char* title, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  do {
    WindowSearch s{title, nullptr};
    if (thread_id)
      EnumThreadWindows(thread_id, match_window, reinterpret_cast<LPARAM>(&s));
    else
      EnumWindows(match_window, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    Sleep(20);
  } while (GetTickCount() - start < timeout_ms);
  return nullptr;
}

// False means no answer came in time or the send failed, and `result` is then left alone. An
// answer of 0 from the window still counts as success.
bool send_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result, DWORD timeout_ms) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(hwnd, msg, wp, lp, SMTO_NORMAL, timeout_ms, &answer)) return false;
  if (result) *result = static_cast<LRESULT>(answer);
  return true;
}

std::string window_text(HWND hwnd) {
  wchar_t wide[2048];
  LRESULT n = 0;
  if (!send_message(hwnd, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(wide), &n) || n < 0) n = 0;
  return narrow_utf8(std::wstring(wide, static_cast<size_t>(n)));
}

// Notifies the dialog as a button would, and returns before the handler runs, so it suits a click
// that opens a modal dialog. The button itself gets no message, so a check box does not change its
// state.
void post_click(HWND dialog, int control_id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(control_id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, control_id)));
}

// Unlike post_click, returns once the dialog has handled the click; false when that takes longer
// than the timeout.
bool send_click(HWND dialog, int control_id) {
  return send_message(dialog, WM_COMMAND, MAKEWPARAM(control_id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(GetDlgItem(dialog, control_id)));
}

HWND focus_of(HWND window) {
  // GetFocus would see just the calling thread's focus; this call reads that of the thread owning
  // the window.
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

bool wait_ready_for_typing(HWND dialog, DWORD timeout_ms) {
  return eventually(
      [&] {
        // A dialog is disabled while a modal box it owns is open, and keys typed then would not
        // reach it.
        if (!IsWindowVisible(dialog) || !IsWindowEnabled(dialog)) return false;
        HWND focus = focus_of(dialog);
        return focus && IsChild(dialog, focus);
      },
      timeout_ms);
}

namespace {
struct Watched {
  DWORD thread_id = 0;
  HWND window = nullptr;
  UINT message = 0;
  HHOOK hook = nullptr;
  std::atomic<int> count{0};
};
// A hook procedure gets no user pointer, so its filter and count live here, and one QueueWatch can
// be active at a time. The count is atomic because the hook runs on the watched thread while the
// test reads it.
Watched g_watched;

LRESULT CALLBACK watch_queue(int code, WPARAM wp, LPARAM lp) {
  // A peek that leaves the message queued is not counted, or the same message would count twice.
  // The count rises as the message is taken, before its window procedure has handled it. Sent
  // messages do not pass through this hook.
  if (code == HC_ACTION && wp == PM_REMOVE) {
    const auto* msg = reinterpret_cast<const MSG*>(lp);
    if (msg->message == g_watched.message && msg->hwnd == g_watched.window) ++g_watched.count;
  }
  return CallNextHookEx(g_watched.hook, code, wp, lp);
}
}  // namespace

QueueWatch::QueueWatch(DWORD thread_id, HWND window, UINT message) {
  g_watched.thread_id = thread_id;
  g_watched.window = window;
  g_watched.message = message;
  g_watched.count = 0;
  // Installed after the filter is filled, since the hook may run at once. The null module handle
  // requires the thread to belong to this process.
  hook_ = g_watched.hook = SetWindowsHookExA(WH_GETMESSAGE, watch_queue, nullptr, thread_id);
}

QueueWatch::~QueueWatch() {
  if (hook_) UnhookWindowsHookEx(hook_);
  g_watched.hook = nullptr;
}

int QueueWatch::count() const { return g_watched.count; }

bool QueueWatch::wait_for_more(int more, DWORD timeout_ms) const {
  // Counts from the moment of the call: with 3 seen and `more` 2 it waits for 5. Messages taken
  // earlier do not help.
  const int target = count() + more;
  return hook_ && eventually([&] { return count() >= target; }, timeout_ms);
}

BackgroundProcess::~BackgroundProcess() { close(); }

bool BackgroundProcess::start(const std::string& command_line, const std::string& output_file) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  // Output is appended to an existing file, and the sharing flags let a test read it while the
  // program runs.
  HANDLE out = CreateFileA(output_file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  si.hStdInput = nullptr;
  std::string cmd = command_line;
  // In a job that ends it when this process ends, even by a crash: a program left running would
  // hold the test runner's output pipe open.
  job_ = CreateJobObjectA(nullptr, nullptr);
  if (job_) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  // Started suspended so that it joins the job before it runs any code; processes it starts later
  // then belong to the job as well.
  const bool ok =
      CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi_);
  CloseHandle(out);
  if (!ok) {
    // A null process handle is how running, wait and close tell that nothing was started.
    pi_ = PROCESS_INFORMATION{};
    return false;
  }
  if (job_) AssignProcessToJobObject(job_, pi_.hProcess);
  ResumeThread(pi_.hThread);
  return true;
}

bool BackgroundProcess::running() const {
  return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

// Leaves the handles open, so close must still follow. `exit_code` is written only when the
// process has ended.
bool BackgroundProcess::wait(DWORD timeout_ms, DWORD* exit_code) {
  if (!pi_.hProcess) return false;
  if (WaitForSingleObject(pi_.hProcess, timeout_ms) != WAIT_OBJECT_0) return false;
  if (exit_code) GetExitCodeProcess(pi_.hProcess, exit_code);
  return true;
}

namespace {
BOOL CALLBACK close_process_window(HWND hwnd, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (owner == static_cast<DWORD>(pid)) PostMessageA(hwnd, WM_CLOSE, 0, 0);
  return TRUE;
}
}  // namespace

// Asks first, by WM_CLOSE to the process's top-level windows, and terminates it when the timeout
// passes. Returns 255 when nothing was started or it was closed before, so a second call does no
// harm.
DWORD BackgroundProcess::close(DWORD timeout_ms) {
  DWORD code = 255;
  if (!pi_.hProcess) return code;
  if (running()) {
    EnumWindows(close_process_window, static_cast<LPARAM>(pi_.dwProcessId));
    if (WaitForSingleObject(pi_.hProcess, timeout_ms) != WAIT_OBJECT_0) {
      TerminateProcess(pi_.hProcess, 255);
      // Termination is asynchronous; without this wait the exit code could still read as "still
      // active".
      WaitForSingleObject(pi_.hProcess, 10000);
    }
  }
  GetExitCodeProcess(pi_.hProcess, &code);
  CloseHandle(pi_.hProcess);
  CloseHandle(pi_.hThread);
  pi_ = PROCESS_INFORMATION{};
  // Closing the last job handle ends whatever the program started that is still running in the
  // job.
  if (job_) CloseHandle(job_);
  job_ = nullptr;
  return code;
}

namespace {
struct ClassSearch {
  const char* class_name;
  DWORD process_id;
  std::vector<HWND> found;
};

BOOL CALLBACK match_class(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<ClassSearch*>(param);
  char name[256];
  if (!GetClassNameA(hwnd, name, sizeof name) || lstrcmpA(name, s->class_name) != 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  // A process id of 0 accepts any process. Hidden windows are collected too; callers that need a
  // shown one test for it themselves.
  if (s->process_id == 0 || pid == s->process_id) s->found.push_back(hwnd);
  return TRUE;
}
}  // namespace

std::vector<HWND> class_windows(const char* class_name) {
  ClassSearch s{class_name, 0, {}};
  EnumWindows(match_class, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND wait_for_class_window(const char* class_name, DWORD process_id, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  do {
    ClassSearch s{class_name, process_id, {}};
    EnumWindows(match_class, reinterpret_cast<LPARAM>(&s));
    if (!s.found.empty()) return s.found.front();
    Sleep(50);
  } while (GetTickCount() - start < timeout_ms);
  return nullptr;
}

// Differs from wait_for_class_window in skipping hidden windows; when several are visible, the
// last one enumerated is returned.
HWND wait_for_shown_window(const char* class_name, DWORD process_id, DWORD timeout_ms) {
  HWND shown = nullptr;
  eventually(
      [&] {
        ClassSearch s{class_name, process_id, {}};
        EnumWindows(match_class, reinterpret_cast<LPARAM>(&s));
        for (HWND hwnd : s.found)
          if (IsWindowVisible(hwnd)) shown = hwnd;
        return shown != nullptr;
      },
      timeout_ms);
  return shown;
}

std::vector<std::string> list_rows(HWND list) {
  std::vector<std::string> rows;
  LRESULT count = 0;
  if (!send_message(list, LB_GETCOUNT, 0, 0, &count)) return rows;
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = -1;
    if (!send_message(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0, &length) || length < 0) break;
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    LRESULT got = 0;
    if (!send_message(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide.data()), &got)) break;
    wide.resize(got > 0 ? static_cast<size_t>(got) : 0);
    rows.push_back(narrow_utf8(wide));
  }
  return rows;
}

namespace {
// A message box: a dialog of buttons and static controls only, one of them its text (id 0xFFFF).
// A program's own dialogs have other controls, or no text of that id.
BOOL CALLBACK count_foreign_control(HWND child, LPARAM foreign) {
  char name[32];
  GetClassNameA(child, name, sizeof name);
  if (lstrcmpiA(name, "Button") != 0 && lstrcmpiA(name, "Static") != 0) ++*reinterpret_cast<int*>(foreign);
  return TRUE;
}
bool is_message_box(HWND w) {
  // A disabled dialog usually has another modal window in front of it, so it is not the one to
  // answer.
  if (!IsWindowVisible(w) || !IsWindowEnabled(w)) return false;
  HWND text = GetDlgItem(w, 0xFFFF);
  char name[32];
  if (!text || !GetClassNameA(text, name, sizeof name) || lstrcmpiA(name, "Static") != 0) return false;
  int foreign = 0;
  EnumChildWindows(w, count_foreign_control, reinterpret_cast<LPARAM>(&foreign));
  return foreign == 0;
}
}  // namespace

// Leaves `caption` and `text` unchanged when no box appears. Both are read before the box is
// answered, as its window is gone afterwards. True means that the box has really closed, not just
// that IDOK was posted.
bool take_message_box(DWORD process_id, std::string& caption, std::string& text, DWORD timeout_ms) {
  HWND box = nullptr;
  eventually(
      [&] {
        ClassSearch s{"#32770", process_id, {}};
        EnumWindows(match_class, reinterpret_cast<LPARAM>(&s));
        for (HWND w : s.found)
          if (is_message_box(w)) box = w;
        return box != nullptr;
      },
      timeout_ms);
  if (!box) return false;
  caption = window_text(box);
  text = window_text(GetDlgItem(box, 0xFFFF));
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  return eventually([&] { return !IsWindow(box); });
}

}  // namespace wine_test
