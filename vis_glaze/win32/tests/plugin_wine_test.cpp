// The real vis_glaze.dll under Wine, driven the way the player drives it: a player window of
// class "Winamp v1.x" on a thread that keeps pumping messages, and a visualization thread that
// initialises a module, renders frames while pumping its own messages, and calls the quit entry
// when its loop receives the quit message.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>

#include "player_api/player_messages.h"
#include "player_api/winamp_vis.h"
#include "tests/wine_support/wine_support.h"
#include "win32common/proc_address.h"

using namespace wine_test;

namespace {

constexpr DWORD kLongWait = 90000;  // emulated 32-bit code runs about 20 times slower
constexpr UINT kMsgConfigure = WM_APP + 7;

bool wait_until(const std::function<bool()>& done, DWORD timeout_ms = kLongWait) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(20);
  }
  return true;
}

RECT rect_of(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

std::string read_ini(const std::string& path, const char* section, const char* key) {
  char buf[256] = {};
  GetPrivateProfileStringA(section, key, "", buf, sizeof buf, path.c_str());
  return buf;
}

LRESULT CALLBACK player_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kMsgConfigure) {
    auto* m = reinterpret_cast<WinampVisModule*>(lp);
    m->config(m);
    return 0;
  }
  if (msg == WM_USER && lp == kIpcGetVersion) return 0x2000;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The player side: its window, its pumping thread, and a visualization thread for one module.
class Host {
 public:
  explicit Host(int module_index) : index_(module_index) {
    dll_ = dir_.file("vis_glaze.dll");
    EXPECT_TRUE(copy_file(out_path("Plugins\\vis_glaze.dll"), dll_));
    library_ = LoadLibraryA(dll_.c_str());
    EXPECT_NE(library_, nullptr);
    if (!library_) return;
    auto get_header = proc_address<VisGetHeaderFn>(library_, kVisExportName);
    EXPECT_NE(get_header, nullptr);
    if (!get_header) return;
    header_ = get_header();
    module_ = header_->get_module(module_index);
    player_thread_ = CreateThread(nullptr, 0, player_main, this, 0, &player_tid_);
    wait_until([&] { return player_ != nullptr; });
  }
  ~Host() {
    stop_module();
    if (player_) PostMessageA(player_, WM_CLOSE, 0, 0);
    if (player_thread_) {
      PostThreadMessageA(player_tid_, WM_QUIT, 0, 0);
      WaitForSingleObject(player_thread_, kLongWait);
      CloseHandle(player_thread_);
    }
    if (library_) FreeLibrary(library_);
  }

  const WinampVisHeader* header() const { return header_; }
  WinampVisModule* module() { return module_; }
  HWND player() const { return player_; }
  std::string file(const char* name) const { return dir_.file(name); }

  // Starts the module on its own thread; true when its initialisation returned 0.
  bool start_module() {
    init_result_ = -1;
    vis_done_ = false;
    vis_thread_ = CreateThread(nullptr, 0, vis_main, this, 0, &vis_tid_);
    wait_until([&] { return init_result_ != -1 || vis_done_; });
    return init_result_ == 0;
  }
  // The analyzer window of the running module.
  HWND analyzer() const { return FindWindowA("glazebarwnd", nullptr); }
  bool module_running() const { return vis_thread_ && !vis_done_; }
  bool wait_module_end() { return wait_until([&] { return vis_done_.load(); }); }
  void stop_module() {
    if (!vis_thread_) return;
    if (!vis_done_) PostThreadMessageA(vis_tid_, WM_QUIT, 0, 0);
    WaitForSingleObject(vis_thread_, kLongWait);
    CloseHandle(vis_thread_);
    vis_thread_ = nullptr;
  }
  void set_spectrum(const unsigned char (&data)[2][576]) {
    std::memcpy(pending_, data, sizeof pending_);
    spectrum_changed_ = true;
  }
  // The configuration entry, called from the player's window thread as the player does.
  void configure() { PostMessageA(player_, kMsgConfigure, 0, reinterpret_cast<LPARAM>(module_)); }
  void move_player(int x, int y) {
    SetWindowPos(player_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  int frames() const { return frames_; }

 private:
  static DWORD WINAPI player_main(LPVOID p) {
    auto* h = static_cast<Host*>(p);
    WNDCLASSA wc{};
    wc.lpfnWndProc = player_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kPlayerWindowClass;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassA(&wc);
    h->player_ = CreateWindowExA(0, kPlayerWindowClass, "Winamp", WS_POPUP | WS_VISIBLE, 100, 100, 275, 116, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (IsWindow(h->player_)) DestroyWindow(h->player_);
    return 0;
  }

  static DWORD WINAPI vis_main(LPVOID p) {
    auto* h = static_cast<Host*>(p);
    WinampVisModule* m = h->module_;
    m->parent = h->player_;
    m->instance = h->library_;
    m->channels = 2;
    m->sample_rate = 44100;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before init
    const int r = m->init(m);
    h->init_result_ = r;
    if (r == 0) {
      for (bool quit = false; !quit;) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          if (msg.message == WM_QUIT) {
            quit = true;
            break;
          }
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
        if (quit) break;
        if (h->spectrum_changed_.exchange(false)) std::memcpy(m->spectrum_data, h->pending_, sizeof h->pending_);
        m->render(m);
        ++h->frames_;
        Sleep(15);
      }
      m->quit(m);
    }
    h->vis_done_ = true;
    return 0;
  }

  int index_;
  ScratchDir dir_;
  std::string dll_;
  HMODULE library_ = nullptr;
  const WinampVisHeader* header_ = nullptr;
  WinampVisModule* module_ = nullptr;
  HANDLE player_thread_ = nullptr, vis_thread_ = nullptr;
  DWORD player_tid_ = 0, vis_tid_ = 0;
  std::atomic<HWND> player_{nullptr};
  std::atomic<int> init_result_{-1};
  std::atomic<bool> vis_done_{false};
  std::atomic<int> frames_{0};
  std::atomic<bool> spectrum_changed_{false};
  unsigned char pending_[2][576] = {};
};

struct SheetSearch {
  HWND found = nullptr;
};
BOOL CALLBACK find_sheet(HWND w, LPARAM p) {
  if (!IsWindowVisible(w)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  if (window_text(w).find("Vizozir Idovuvuz Arazezoz") != std::string::npos) {
    reinterpret_cast<SheetSearch*>(p)->found = w;
    return FALSE;
  }
  return TRUE;
}
HWND wait_for_sheet() {
  SheetSearch s;
  wait_until([&] {
    EnumWindows(find_sheet, reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr;
  });
  return s.found;
}

}  // namespace

TEST(GlazeDll, HeaderAndModules) {
  Host host(0);
  ASSERT_NE(host.header(), nullptr);
  EXPECT_EQ(host.header()->version, 0x101);
  EXPECT_STREQ(host.header()->description, "Glazebar");
  EXPECT_STREQ(host.header()->get_module(0)->description, "Classic Specturm Analyzer");
  EXPECT_STREQ(host.header()->get_module(1)->description, "Classic Stereo Specturm Analyzer");
  EXPECT_EQ(host.header()->get_module(2), nullptr);
  EXPECT_EQ(host.header()->get_module(-1), nullptr);
  const WinampVisModule* m = host.header()->get_module(1);
  EXPECT_EQ(m->latency_ms, 18);
  EXPECT_EQ(m->delay_ms, 10);
  EXPECT_EQ(m->spectrum_channels, 2);
  EXPECT_EQ(m->waveform_channels, 0);
}

// One run of the mono module through the whole life: first start, docking, following, the
// flip, a captured frame, the property sheet with a trackbar and Cancel, and "&Close".
TEST(GlazeDll, MonoModuleLifeInThePlayer) {
  Host host(0);
  ASSERT_NE(host.player(), nullptr);
  ASSERT_TRUE(host.start_module());
  HWND a = host.analyzer();
  ASSERT_NE(a, nullptr);

  // First start: both files with the two profiles of built-in defaults.
  const std::string ini = host.file("vis_glaze.ini");
  EXPECT_EQ(read_ini(ini, "Classic Analyzer", "Number of Profiles"), "2");
  EXPECT_EQ(read_ini(ini, "Classic Analyzer", "1"), "Current Settings");
  EXPECT_EQ(read_ini(ini, "Classic Analyzer", "2"), "Default Red & Yellow");
  EXPECT_EQ(read_ini(ini, "Current Settings", "High Frequency"), "261");
  const std::string dat = read_file(host.file("vis_glaze.dat"));
  ASSERT_EQ(dat.size(), 10241u);
  EXPECT_EQ(dat[0], 1);

  // Docked under the player, as wide as it, 64 pixels high.
  RECT p = rect_of(host.player());
  EXPECT_TRUE(wait_until([&] {
    const RECT r = rect_of(a);
    return r.left == p.left && r.top == p.bottom && r.right == p.right && r.bottom - r.top == 64;
  })) << "analyzer at " << rect_of(a).left << "," << rect_of(a).top;

  // Follows the player when it moves.
  host.move_player(300, 200);
  EXPECT_TRUE(wait_until([&] {
    const RECT r = rect_of(a);
    return r.left == 300 && r.top == 316;
  })) << "analyzer at " << rect_of(a).left << "," << rect_of(a).top;

  // Near the bottom of the screen it flips above the player.
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  host.move_player(300, screen_h - 116 - 10);
  EXPECT_TRUE(wait_until([&] {
    const RECT r = rect_of(a);
    return r.left == 300 && r.bottom == screen_h - 116 - 10;
  })) << "analyzer at " << rect_of(a).left << "," << rect_of(a).top;
  host.move_player(100, 100);
  ASSERT_TRUE(wait_until([&] { return rect_of(a).top == 216; }));

  // A crafted spectrum: the lower half of the bins loud, the rest silent. Under the defaults
  // (Fire bars, Fade Shadow, 67 bars 3 pixels wide) the bottom picture row of a loud bar shows
  // bar ramp entry 4 (0xCC0400) and a silent bar's column stays black.
  unsigned char sp[2][576] = {};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 120; ++k) sp[c][k] = 255;
  host.set_spectrum(sp);
  const int start = host.frames();
  ASSERT_TRUE(wait_until([&] { return host.frames() > start + 40; }));
  {
    HDC dc = GetDC(a);
    const COLORREF loud = GetPixel(dc, 3 + 10 * 4 + 1, 60);
    const COLORREF silent = GetPixel(dc, 3 + 60 * 4 + 1, 60);
    const COLORREF loud_top = GetPixel(dc, 3 + 10 * 4 + 1, 0);
    ReleaseDC(a, dc);
    EXPECT_EQ(loud, RGB(0xCC, 0x04, 0x00));
    EXPECT_EQ(silent, RGB(0, 0, 0));
    EXPECT_NE(loud_top, RGB(0, 0, 0));
  }

  // The property sheet from the configuration entry; the window height trackbar resizes.
  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  ASSERT_NE(page, nullptr);
  HWND height = GetDlgItem(page, 121);
  ASSERT_NE(height, nullptr);
  EXPECT_EQ(SendMessageA(height, TBM_GETPOS, 0, 0), 64);
  SendMessageA(height, TBM_SETPOS, TRUE, 100);
  SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 100), reinterpret_cast<LPARAM>(height));
  EXPECT_TRUE(wait_until([&] {
    const RECT r = rect_of(a);
    return r.bottom - r.top == 100;
  })) << "height " << rect_of(a).bottom - rect_of(a).top;
  // Cancel restores "Current Settings".
  SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  EXPECT_TRUE(wait_until([&] {
    const RECT r = rect_of(a);
    return r.bottom - r.top == 64;
  })) << "height " << rect_of(a).bottom - rect_of(a).top;
  EXPECT_TRUE(wait_until([&] { return !IsWindow(sheet); }));

  // "&Close" ends the module through the host.
  PostMessageA(a, WM_COMMAND, 11843, 0);
  EXPECT_TRUE(host.wait_module_end());
  EXPECT_FALSE(IsWindow(a));
  EXPECT_EQ(host.analyzer(), nullptr);

  // Started again in the same loaded library: placed and sized anew.
  ASSERT_TRUE(host.start_module());
  a = host.analyzer();
  ASSERT_NE(a, nullptr);
  p = rect_of(host.player());
  EXPECT_TRUE(wait_until([&] {
    const RECT r = rect_of(a);
    return r.top == p.bottom && r.bottom - r.top == 64;
  })) << "analyzer at " << rect_of(a).left << "," << rect_of(a).top;
  host.stop_module();
}

TEST(GlazeDll, StereoModuleStartsAndEnds) {
  Host host(1);
  ASSERT_TRUE(host.start_module());
  ASSERT_NE(host.analyzer(), nullptr);
  const int start = host.frames();
  EXPECT_TRUE(wait_until([&] { return host.frames() > start + 5; }));
  host.stop_module();
  EXPECT_EQ(host.analyzer(), nullptr);
}
