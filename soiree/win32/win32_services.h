#pragma once
// Win32 implementations of the portable core's services: message boxes, files, window
// messages to the player, the window thread that the workers call into, the progress window
// and the common dialogs.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "soiree/party_engine.h"
#include "soiree/platform_file_system.h"
#include "soiree/player_link.h"
#include "soiree/services.h"

constexpr const char* kCaption = "Soiree";

// The thread that owns the program's windows.
void set_window_thread();
// The main window (owner of questions asked on the window thread).
HWND main_window();
void set_main_window(HWND window);

// A message box captioned "Soiree". On the window thread it is owned by `owner` (or the main
// window); on a worker it stands alone in front.
int soiree_box(HWND owner, const std::string& text, UINT type);

class BoxAsker : public Asker {
 public:
  // `front` is the window brought to the front before questions that ask for it.
  explicit BoxAsker(HWND front = nullptr) : front_(front) {}
  void set_front(HWND front) { front_ = front; }
  Answer ask(const Question& q) override;
  void file_error(const std::string& path, const std::string& reason) override;
  void tell_utf8(const std::string& text) override;

 private:
  HWND front_;
};

// A tool-tip window for the controls of `owner`, and one tip on its control `id`.
HWND create_tool_tips(HWND owner);
void add_tool_tip(HWND tips, HWND owner, int id, const char* text);

// The system's text for an error code, without its line end.
std::string system_error_text(DWORD code);

// The file rules on the system's file calls, with its sharing modes and error texts.
class Win32FileSystem : public PlatformFileSystem {
 public:
  std::optional<int64_t> read_window(const std::string& path, int64_t offset, size_t max_bytes,
                                     std::string& bytes) override;
  bool exists(const std::string& path) override;
  bool copy(const std::string& from, const std::string& to, bool fail_if_exists, std::string& error) override;
  bool remove(const std::string& path) override;
  std::optional<std::string> name_from_utf8(const std::string& utf8) override;

 protected:
  bool open_read(const std::string& path, File& file, int64_t& size, bool& missing, std::string& error) override;
  bool read(File file, char* into, size_t count, size_t& got, std::string& error) override;
  bool create(const std::string& path, File& file, std::string& error) override;
  bool write(File file, const char* from, size_t count, std::string& error) override;
  bool flush(File file, std::string& error) override;
  void close(File file) override;
  bool replace(const std::string& from, const std::string& to, std::string& error) override;
  std::string invalid_name_text() override;
};

// How long a message to the player may take before the player counts as hung: longer than its
// fade-out (which it handles before answering), short enough that the window does not freeze
// for long.
constexpr UINT kPlayerAnswerMs = 5000;

class Win32Transport : public MessageTransport {
 public:
  intptr_t send(WindowHandle window, unsigned message, uintptr_t wparam, intptr_t lparam) override;
  std::optional<intptr_t> send_bounded(WindowHandle window, unsigned message, uintptr_t wparam,
                                       intptr_t lparam) override;
  void post(WindowHandle window, unsigned message, uintptr_t wparam, intptr_t lparam) override;
  std::optional<intptr_t> send_copy_data(WindowHandle window, unsigned long tag, const std::string& data) override;
  WindowHandle find_window(const char* class_name) override;
  std::vector<WindowHandle> top_level_windows() override;
  std::string class_name(WindowHandle window) override;
  std::string title(WindowHandle window) override;
  uint32_t process_id(WindowHandle window) override;
  std::string program(WindowHandle window) override;
};

// "No WinAmp found..." and CSelectPlayerDlg.
class Win32LinkUi : public PlayerLinkUi {
 public:
  void no_player() override;
  int choose_player(const std::vector<std::string>& titles) override;
};

// Runs work on the window thread; waits while serving the workers; starts worker threads.
void run_on_window(const std::function<void()>& work);
void wait_serving_ms(int ms);
void start_worker(std::function<void()> work);
// Waits, serving the workers' calls to this thread, until every worker started so far (and
// every one they started) has ended.
void join_workers();

// CProgressDlg: a modeless top-level window of the calling thread.
class CProgressDlg : public Progress {
 public:
  CProgressDlg();
  ~CProgressDlg() override;
  void set_title(const std::string& text) override;
  void set_range(int low, int high) override;
  void set_position(int position) override;
  bool check_cancel() override;
  void set_status(const std::string& text) override;
  void set_second_status(const std::string& text) override;
  HWND window() const { return window_; }

 private:
  void pump();
  static INT_PTR CALLBACK proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
  HWND window_ = nullptr;
  volatile LONG cancel_ = 0;
};

// The folder dialog (the file dialogs are win32common/file_dialog.h).
std::optional<std::string> ask_folder(HWND owner, const char* title);

HINSTANCE app_instance();
