/*
 * Puts the program's questions, file work, messages to the player, worker threads and progress
 * window onto Win32 calls. The thread id remembered by set_window_thread splits the behaviour: on
 * that thread boxes get an owner and work runs directly, while on a worker boxes stand alone and
 * run_on_window hands the work to the main window. Workers reach that window through sent
 * messages, so the window thread's waits keep serving sent messages; a plain blocking wait there
 * could deadlock with a worker. Call set_window_thread before starting workers, since they read
 * the id without a lock, and set_main_window before they need the window.
 */
#include "soiree/win32/win32_services.h"

#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "common/suite_mutex.h"
#include "soiree/win32/resource.h"
#include "win32common/dialog_data.h"
#include "win32common/entry_guard.h"
#include "win32common/replace_file.h"
#include "win32common/scoped_handle.h"
#include "win32common/wide_text.h"
#include "win32common/window_call.h"

namespace {

// Zero until set_window_thread runs. No thread has the id 0, so until then every caller is treated
// as a worker.
DWORD g_window_thread = 0;
// May be null, before the window exists or after it is cleared; boxes then simply have no owner.
HWND g_main = nullptr;

}  // namespace

HINSTANCE app_instance() { return GetModuleHandleA(nullptr); }
void set_window_thread() { g_window_thread = GetCurrentThreadId(); }
HWND main_window() { return g_main; }
void set_main_window(HWND window) { g_main = window; }

// On a worker the given `owner` is ignored: a box owned by another thread's window would tie the
// input of both threads together. With no owner to keep it in front, it needs the foreground and
// topmost flags so that it does not open hidden behind other windows.
int soiree_box(HWND owner, const std::string& text, UINT type) {
  if (GetCurrentThreadId() != g_window_thread) return MessageBoxA(nullptr, text.c_str(), kCaption, type | MB_SETFOREGROUND | MB_TOPMOST);
  return MessageBoxA(owner ? owner : g_main, text.c_str(), kCaption, type);
}

Answer BoxAsker::ask(const Question& q) {
  UINT type = q.buttons == Buttons::Ok ? MB_OK : q.buttons == Buttons::YesNo ? MB_YESNO : MB_YESNOCANCEL;
  if (q.icon == Icon::Question) type |= MB_ICONQUESTION;
  if (q.icon == Icon::Exclamation) type |= MB_ICONEXCLAMATION;
  // `front_` may be a control inside a dialog; the owner has to be the top-level window around it,
  // or the box would not disable the right window.
  HWND owner = front_ ? GetAncestor(front_, GA_ROOT) : nullptr;
  if (q.bring_to_front && owner && GetCurrentThreadId() == g_window_thread) SetForegroundWindow(owner);
  switch (soiree_box(owner, q.text, type)) {
    case IDYES:
      return Answer::Yes;
    case IDNO:
      return Answer::No;
    case IDOK:
      return Answer::Ok;
    // Covers IDCANCEL and also 0, which MessageBoxA returns when no box could be shown, so a
    // question that was never seen counts as cancelled.
    default:
      return Answer::Cancel;
  }
}

void BoxAsker::file_error(const std::string& path, const std::string& reason) {
  soiree_box(front_ ? GetAncestor(front_, GA_ROOT) : nullptr, path + "\n\n" + reason, MB_OK | MB_ICONEXCLAMATION);
}

namespace {

// UTF-8 as wide text; nothing for bytes that are no UTF-8 (a file name must not become another).
std::optional<std::wstring> strict_wide_from_utf8(const std::string& utf8) {
  // Handled apart because MultiByteToWideChar returns 0 for an empty input, which below means
  // failure.
  if (utf8.empty()) return std::wstring();
  // The first call only measures, the second fills. MB_ERR_INVALID_CHARS makes bad bytes fail here
  // instead of turning into replacement characters.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

}  // namespace

// Follows the same owner rules as soiree_box but through the wide call, so letters outside the
// system's code page still show.
void BoxAsker::tell_utf8(const std::string& text) {
  const std::wstring wide = widen_utf8(text);
  const UINT type = MB_OK | MB_ICONEXCLAMATION;
  if (GetCurrentThreadId() != g_window_thread) {
    MessageBoxW(nullptr, wide.c_str(), L"Soiree", type | MB_SETFOREGROUND | MB_TOPMOST);
    return;
  }
  HWND owner = front_ ? GetAncestor(front_, GA_ROOT) : nullptr;
  MessageBoxW(owner ? owner : g_main, wide.c_str(), L"Soiree", type);
}

// Turns a UTF-8 name into the code page that the A file calls use, or gives nothing if that would
// change the name. On code page 1252 the two bytes C3 A9 (é) become the one byte E9, while a
// Japanese letter has no place there and yields nullopt. An empty name stays empty and is no
// failure.
std::optional<std::string> Win32FileSystem::name_from_utf8(const std::string& utf8) {
  const std::optional<std::wstring> converted = strict_wide_from_utf8(utf8);
  if (!converted) return std::nullopt;
  const std::wstring& wide = *converted;
  if (wide.empty()) return std::string();
  // No best-fit letters ("e" for a character the code page lacks): such a name would be another file.
  BOOL defaulted = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, &defaulted);
  // `defaulted` is set when a character had to be replaced by the default one, so the result would
  // name a different file.
  if (n <= 0 || defaulted) return std::nullopt;
  std::string name(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), name.data(), n, nullptr,
                      &defaulted);
  if (defaulted) return std::nullopt;
  return name;
}

std::string system_error_text(DWORD code) {
  char* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `buffer`, hence
  // the cast of a pointer to a pointer and the LocalFree below. IGNORE_INSERTS leaves marks such
  // as %1 as they are, since no arguments are passed for them.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                 reinterpret_cast<char*>(&buffer), 0, nullptr);
  // A code without a system text still gives something to show: 12345 becomes "Error 12345."
  std::string text = n && buffer ? std::string(buffer, n) : "Error " + std::to_string(code) + ".";
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

namespace {

// The last error's text in `error`; false, for returning.
bool last_error(std::string& error) {
  // Call it directly after the failing call, because any system call in between may overwrite the
  // last error.
  error = system_error_text(GetLastError());
  return false;
}

}  // namespace

// Returns the size of the whole file, not the number of bytes read; nullopt means that it could
// not be opened or measured. For a file of 1000 bytes, offset 900 and max_bytes 256 give 100 bytes
// and return 1000; offset 1000 gives no bytes and still returns 1000.
std::optional<int64_t> Win32FileSystem::read_window(const std::string& path, int64_t offset, size_t max_bytes,
                                                    std::string& bytes) {
  bytes.clear();
  if (!usable_name(path)) return std::nullopt;
  // Sharing delete as well lets other programs rename or remove the file while it is being read.
  const ScopedHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return std::nullopt;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f.get(), &size)) return std::nullopt;
  LARGE_INTEGER at;
  at.QuadPart = offset;
  if (max_bytes > 0 && offset >= 0 && offset < size.QuadPart && SetFilePointerEx(f.get(), at, nullptr, FILE_BEGIN)) {
    bytes.resize(std::min<size_t>(max_bytes, MAXDWORD));
    DWORD got = 0;
    // A failed read leaves `bytes` empty but still returns the size, so callers must not take the
    // size as proof of content.
    if (!ReadFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
  }
  return static_cast<int64_t>(size.QuadPart);
}

bool Win32FileSystem::exists(const std::string& path) {
  if (!usable_name(path)) return false;
  const DWORD a = GetFileAttributesA(path.c_str());
  // A folder does not count as existing, nor does a path whose attributes cannot be read.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// On success the caller owns `file` and must hand it to close. `missing` is written only when the
// open itself fails, so it keeps the caller's value otherwise.
bool Win32FileSystem::open_read(const std::string& path, File& file, int64_t& size, bool& missing,
                                std::string& error) {
  ScopedHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) {
    // Saved first, since both the test for a missing file and the text need the same code.
    const DWORD e = GetLastError();
    missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    error = system_error_text(e);
    return false;
  }
  LARGE_INTEGER known;
  if (!GetFileSizeEx(f.get(), &known)) {
    last_error(error);
    return false;
  }
  // Released only once the size is known; until then the scoped handle closes the file on the
  // failure path.
  file = f.release();
  size = static_cast<int64_t>(known.QuadPart);
  return true;
}

// One call may deliver less than `count`, so callers loop on `got`. At the end of the file it
// succeeds with `got` at 0.
bool Win32FileSystem::read(File file, char* into, size_t count, size_t& got, std::string& error) {
  DWORD n = 0;
  if (!ReadFile(file, into, static_cast<DWORD>(std::min<size_t>(count, MAXDWORD)), &n, nullptr)) return last_error(error);
  got = n;
  return true;
}

bool Win32FileSystem::create(const std::string& path, File& file, std::string& error) {
  // CREATE_ALWAYS empties an existing file at once, before anything is written.
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return last_error(error);
  file = f;
  return true;
}

bool Win32FileSystem::write(File file, const char* from, size_t count, std::string& error) {
  DWORD wrote = 0;
  if (!WriteFile(file, from, static_cast<DWORD>(count), &wrote, nullptr) || wrote != count) return last_error(error);
  return true;
}

// The right side of || runs only on failure; it fills `error` and is itself false, so the result
// is right in both cases.
bool Win32FileSystem::flush(File file, std::string& error) { return FlushFileBuffers(file) || last_error(error); }

void Win32FileSystem::close(File file) { CloseHandle(file); }

bool Win32FileSystem::replace(const std::string& from, const std::string& to, std::string& error) {
  return replace_file(from, to) || last_error(error);
}

std::string Win32FileSystem::invalid_name_text() { return system_error_text(ERROR_INVALID_NAME); }

bool Win32FileSystem::copy(const std::string& from, const std::string& to, bool fail_if_exists, std::string& error) {
  if (CopyFileA(from.c_str(), to.c_str(), fail_if_exists ? TRUE : FALSE)) return true;
  error = system_error_text(GetLastError());
  return false;
}

bool Win32FileSystem::remove(const std::string& path) { return usable_name(path) && DeleteFileA(path.c_str()); }

// Waits without limit for the answer, so a hung receiver holds up the calling thread; send_bounded
// is the variant with a time limit.
intptr_t Win32Transport::send(WindowHandle w, unsigned message, uintptr_t wparam, intptr_t lparam) {
  if (!w) return 0;
  return static_cast<intptr_t>(SendMessageA(reinterpret_cast<HWND>(w), message, wparam, lparam));
}

std::optional<intptr_t> Win32Transport::send_copy_data(WindowHandle w, unsigned long tag, const std::string& data) {
  COPYDATASTRUCT copy{};
  copy.dwData = tag;
  // Counts the characters without the terminating zero: "abc" is sent as 3 bytes.
  copy.cbData = static_cast<DWORD>(data.size());
  copy.lpData = const_cast<char*>(data.data());
  return send_bounded(w, WM_COPYDATA, reinterpret_cast<WPARAM>(g_main), reinterpret_cast<LPARAM>(&copy));
}

// Keeps three outcomes apart: the window's answer, 0 when there is no window, and nullopt when the
// window exists but did not answer in time.
std::optional<intptr_t> Win32Transport::send_bounded(WindowHandle w, unsigned message, uintptr_t wparam,
                                                     intptr_t lparam) {
  if (!w) return 0;
  HWND window = reinterpret_cast<HWND>(w);
  // While waiting, the calling thread still serves messages sent to it (the workers' calls).
  DWORD_PTR answer = 0;
  // The return value tells whether an answer came, and the answer itself arrives in `answer`, so a
  // true answer of 0 is not mistaken for a timeout. SMTO_ABORTIFHUNG gives up early on a window
  // the system already holds to be hung.
  if (SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL | SMTO_ABORTIFHUNG, kPlayerAnswerMs, &answer))
    return static_cast<intptr_t>(answer);
  if (!IsWindow(window)) return 0;  // gone: reads 0, as a plain send would
  return std::nullopt;
}

void Win32Transport::post(WindowHandle w, unsigned message, uintptr_t wparam, intptr_t lparam) {
  if (w) PostMessageA(reinterpret_cast<HWND>(w), message, wparam, lparam);
}

WindowHandle Win32Transport::find_window(const char* cls) {
  return reinterpret_cast<WindowHandle>(FindWindowA(cls, nullptr));
}

namespace {
BOOL CALLBACK collect_window(HWND w, LPARAM out) {
  reinterpret_cast<std::vector<WindowHandle>*>(out)->push_back(reinterpret_cast<WindowHandle>(w));
  // TRUE keeps the enumeration going; FALSE would end the list after this window.
  return TRUE;
}
}  // namespace

std::vector<WindowHandle> Win32Transport::top_level_windows() {
  std::vector<WindowHandle> all;
  EnumWindows(collect_window, reinterpret_cast<LPARAM>(&all));
  return all;
}

std::string Win32Transport::class_name(WindowHandle w) {
  char buf[256] = {};
  const int n = GetClassNameA(reinterpret_cast<HWND>(w), buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string Win32Transport::title(WindowHandle w) {
  // Titles longer than 1023 bytes are cut. For another process's window the system reads the
  // stored caption without sending a message, so a hung program does not block this.
  char buf[1024] = {};
  const int n = GetWindowTextA(reinterpret_cast<HWND>(w), buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

uint32_t Win32Transport::process_id(WindowHandle w) {
  // Stays 0 if the window is gone, which program() takes as having no process to look up.
  DWORD id = 0;
  GetWindowThreadProcessId(reinterpret_cast<HWND>(w), &id);
  return id;
}

std::string Win32Transport::program(WindowHandle w) {
  const DWORD id = process_id(w);
  if (!id) return {};
  // The system's list of processes names every program without opening its process.
  const ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return {};
  PROCESSENTRY32 entry{};
  // Process32First fails unless the size is filled in beforehand.
  entry.dwSize = sizeof entry;
  std::string name;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ProcessID != id) continue;
    name = entry.szExeFile;
    break;
  }
  // Keeps the part after the last slash if the entry holds a path: "C:\Apps\x.exe" becomes
  // "x.exe". A plain or empty name passes unchanged.
  const size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

void Win32LinkUi::no_player() { soiree_box(nullptr, kNoPlayerText, MB_OK); }

namespace {

// Lives on choose_player's stack, which outlasts the modal dialog that points to it.
struct SelectData {
  const std::vector<std::string>* titles;
  int chosen = -1;
};

INT_PTR CALLBACK select_player_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<INT_PTR>(FALSE, [&]() -> INT_PTR {
    SelectData* d = dialog_data<SelectData>(dialog, msg, lparam);
    // Windows sends a dialog some messages, such as WM_SETFONT, before the WM_INITDIALOG that
    // carries the pointer; without data they are left to the default handling.
    if (!d) return FALSE;
    switch (msg) {
      case WM_INITDIALOG:
        for (const std::string& t : *d->titles) SendDlgItemMessageA(dialog, IDC_SP_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
        SetForegroundWindow(dialog);
        return TRUE;
      case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == IDOK || (id == IDC_SP_LIST && HIWORD(wparam) == LBN_DBLCLK)) {
          const LRESULT sel = SendDlgItemMessageA(dialog, IDC_SP_LIST, LB_GETCURSEL, 0, 0);
          // OK with nothing selected takes the first entry. The index counts in list box order, so
          // the list must stay unsorted for it to match `titles`.
          d->chosen = sel == LB_ERR ? 0 : static_cast<int>(sel);
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        if (id == IDCANCEL) {
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        return FALSE;
      }
    }
    return FALSE;
  });
}

}  // namespace

// Returns an index into `titles`, or -1 if the dialog was cancelled or did not end with OK.
int Win32LinkUi::choose_player(const std::vector<std::string>& titles) {
  SelectData d{&titles};
  HWND owner = GetCurrentThreadId() == g_window_thread ? g_main : nullptr;
  if (run_modal_dialog(app_instance(), MAKEINTRESOURCEA(IDD_SELECT_PLAYER), owner, select_player_proc, &d) != IDOK)
    return -1;
  return d.chosen;
}

// On the window thread the work runs at once, so work already running there may call this again
// without waiting on itself.
void run_on_window(const std::function<void()>& work) {
  if (GetCurrentThreadId() == g_window_thread) {
    work();
    return;
  }
  // Without the main window (the program is ending) a worker's call is dropped.
  run_on_window_thread(g_main, work);
}

// The unsigned subtraction stays right when the tick count wraps: from 4294967000 to 200 gives 496
// ms. Sent messages are served once even when `ms` is 0 or negative.
void wait_serving_ms(int ms) {
  // Messages sent by the workers are handled while waiting; posted ones stay queued.
  const DWORD start = GetTickCount();
  MSG m;
  for (;;) {
    // The result does not matter: PeekMessageA runs the handlers of waiting sent messages inside
    // the call.
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    const DWORD elapsed = GetTickCount() - start;
    if (static_cast<int>(elapsed) >= ms) return;
    // Sleeps for the rest of the time or until another sent message comes. The check above
    // guarantees that the difference is positive.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms) - elapsed, QS_SENDMESSAGE);
  }
}

namespace {
DWORD WINAPI worker_entry(LPVOID p) {
  // Takes over the heap copy made by start_worker, so it is freed even if the work throws.
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(p));
  guarded([&] { (*work)(); });
  return 0;
}
}  // namespace

namespace {
// Every worker thread started and not yet waited for.
suite::Mutex g_workers_lock;
// Holds open thread handles, those of ended workers too, until join_workers takes and closes them.
std::vector<HANDLE> g_workers;
}  // namespace

// The work is moved to the heap because the caller's frame may be gone before the thread runs. If
// no thread can be made, the call blocks until the work is done.
void start_worker(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  HANDLE t = CreateThread(nullptr, 0, worker_entry, heap, 0, nullptr);
  if (t) {
    std::lock_guard<suite::Mutex> lock(g_workers_lock);
    g_workers.push_back(t);
  } else {
    // No thread: run it here so that its running flag still drops.
    worker_entry(heap);
  }
}

// Works in rounds, since a worker may start others. If A starts B, B's handle is in the list
// before A ends; the first round waits for A, the next finds B, and an empty list ends the loop.
void join_workers() {
  for (;;) {
    std::vector<HANDLE> left;
    {
      std::lock_guard<suite::Mutex> lock(g_workers_lock);
      // Taking the whole list keeps the lock short. Holding it while waiting would block a worker
      // inside start_worker, and this thread would wait for that worker forever.
      left.swap(g_workers);
    }
    if (left.empty()) return;
    for (HANDLE t : left) {
      // The worker may be calling into the window thread: serve it while waiting.
      const ScopedHandle worker(t);
      // WAIT_OBJECT_0 + 1 means that a sent message is waiting, not that the thread ended; any
      // other result leaves the loop.
      while (MsgWaitForMultipleObjects(1, &t, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      }
    }
  }
}

// If the window cannot be made, `window_` stays null and the setters skip their work, so a copy
// can run on without a display.
CProgressDlg::CProgressDlg() {
  window_ = CreateDialogParamA(app_instance(), MAKEINTRESOURCEA(IDD_PROGRESS), nullptr, proc, reinterpret_cast<LPARAM>(this));
  if (window_) {
    char title[128] = "Files Copied";
    LoadStringA(app_instance(), IDS_PROGRESS_TITLE, title, sizeof title);
    SetWindowTextA(window_, title);
    SendDlgItemMessageA(window_, IDC_PR_BAR, PBM_SETRANGE32, 0, 100);
    SendDlgItemMessageA(window_, IDC_PR_BAR, PBM_SETSTEP, 10, 0);
    ShowWindow(window_, SW_SHOW);
  }
}

CProgressDlg::~CProgressDlg() {
  // A window can be destroyed only by the thread that created it, so the object must end on the
  // thread that made it.
  if (window_) DestroyWindow(window_);
}

INT_PTR CALLBACK CProgressDlg::proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<INT_PTR>(FALSE, [&]() -> INT_PTR {
    CProgressDlg* self = dialog_data<CProgressDlg>(dialog, msg, lparam);
    if (!self) return FALSE;
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
      // Cancel only raises the flag; the window stays until its owner closes it.
      InterlockedExchange(&self->cancel_, 1);
      return TRUE;
    }
    return FALSE;
  });
}

// Handles everything queued for the calling thread, not just this window's messages, as no message
// loop runs during the long work. Other windows' handlers can therefore run inside set_position
// and check_cancel.
void CProgressDlg::pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Put back for the outer message loop, which must see it to end. Without the break this loop
      // would fetch the same quit message again and again.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    // Gives the dialog its keyboard handling: Esc arrives in proc as IDCANCEL. A message handled
    // here must not be dispatched a second time.
    if (window_ && IsDialogMessageA(window_, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

void CProgressDlg::set_title(const std::string& text) {
  if (window_) SetWindowTextA(window_, text.c_str());
}
void CProgressDlg::set_range(int low, int high) {
  if (window_) SendDlgItemMessageA(window_, IDC_PR_BAR, PBM_SETRANGE32, low, high);
}
void CProgressDlg::set_position(int position) {
  pump();
  if (window_) SendDlgItemMessageA(window_, IDC_PR_BAR, PBM_SETPOS, position, 0);
}
// Reading also clears the flag: after one press the first call returns true and the next false, so
// the caller must act on it or remember it. Pumping first lets a click still in the queue count.
bool CProgressDlg::check_cancel() {
  pump();
  return InterlockedExchange(&cancel_, 0) != 0;
}
void CProgressDlg::set_status(const std::string& text) {
  if (window_) SetDlgItemTextA(window_, IDC_PR_STATUS, text.c_str());
}
void CProgressDlg::set_second_status(const std::string& text) {
  if (window_) SetDlgItemTextA(window_, IDC_PR_STATUS2, text.c_str());
}

HWND create_tool_tips(HWND owner) {
  // No prefix: a '&' in a tip ("drag&drop", a song's name) shows as written.
  return CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, app_instance(),
                         nullptr);
}

void add_tool_tip(HWND tips, HWND owner, int id, const char* text) {
  TTTOOLINFOA ti{};
  // The V2 size leaves out the structure's newest field; older common controls reject the full
  // size, and no tip would appear.
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  // IDISHWND says that `uId` holds a window handle, and SUBCLASS lets the tip window watch the
  // control's mouse messages itself, so the owner need not relay them.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = owner;
  ti.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(owner, id));
  ti.lpszText = const_cast<char*>(text);
  SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

// Gives nullopt when the user cancels and also when the chosen item has no file system path.
std::optional<std::string> ask_folder(HWND owner, const char* title) {
  BROWSEINFOA bi{};
  char display[MAX_PATH] = {};
  bi.hwndOwner = owner;
  bi.pszDisplayName = display;
  bi.lpszTitle = title;
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST item = SHBrowseForFolderA(&bi);
  if (!item) return std::nullopt;
  char path[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListA(item, path);
  // The item list belongs to the caller and is freed before the result is tested, so both outcomes
  // release it.
  CoTaskMemFree(item);
  if (!ok) return std::nullopt;
  return std::string(path);
}
