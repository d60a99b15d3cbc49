// The real vis_glaze.dll under Wine, driven the way the player drives it: a player window of
// class "Winamp v1.x" on a thread that keeps pumping messages, and a visualization thread that
// initialises a module, renders frames while pumping its own messages, and calls the quit entry
// when its loop receives the quit message.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "player_api/player_messages.h"
#include "player_api/winamp_vis.h"
#include "tests/wine_support/layout_check.h"
#include "tests/wine_support/window_thread.h"
#include "tests/wine_support/wine_support.h"
#include "vis_glaze/win32/tests/glaze_wine.h"
#include "win32common/message_pump.h"
#include "win32common/proc_address.h"

using namespace glaze_test;
using namespace wine_test;

namespace {

constexpr UINT kMsgConfigure = WM_APP + 7;
// To the player window: wait, inside a SendMessage to the window in lParam, until that window's
// thread answers. Meanwhile the player's thread takes sent messages only, none that are posted.
constexpr UINT kMsgWaitOnWindow = WM_APP + 8;
std::atomic<WPARAM> g_last_key{0};
std::atomic<bool> g_player_waiting{false};

LRESULT CALLBACK player_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kMsgConfigure) {
    auto* m = reinterpret_cast<WinampVisModule*>(lp);
    m->config(m);
    return 0;
  }
  if (msg == kMsgWaitOnWindow) {
    g_player_waiting = true;
    SendMessageA(reinterpret_cast<HWND>(lp), WM_NULL, 0, 0);
    g_player_waiting = false;
    return 0;
  }
  if (msg == WM_USER && lp == kIpcGetVersion) return 0x2000;
  if (msg == WM_KEYDOWN) g_last_key = wp;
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
    WindowThreadArgs player;
    player.class_name = kPlayerWindowClass;
    player.proc = player_proc;
    player.title = "Winamp";
    player.style = WS_POPUP | WS_VISIBLE;
    player.x = player.y = 100;
    player.width = 275;
    player.height = 116;
    player.background = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    player_ = std::make_unique<WindowThread>(player);
  }
  ~Host() {
    stop_module();
    player_.reset();
    if (library_) FreeLibrary(library_);
  }

  // Starts the module on its own thread without waiting for its initialisation to return.
  void start_module_async() {
    init_result_ = -1;
    vis_done_ = false;
    vis_thread_ = CreateThread(nullptr, 0, vis_main, this, 0, &vis_tid_);
  }
  int init_result() const { return init_result_; }
  const WinampVisHeader* header() const { return header_; }
  WinampVisModule* module() { return module_; }
  HWND player() const { return player_ ? player_->window() : nullptr; }
  DWORD player_thread_id() const { return player_ ? player_->thread_id() : 0; }
  std::string file(const char* name) const { return dir_.file(name); }

  // Starts the module on its own thread; true when its initialisation returned 0.
  bool start_module() {
    init_result_ = -1;
    vis_done_ = false;
    vis_thread_ = CreateThread(nullptr, 0, vis_main, this, 0, &vis_tid_);
    eventually([&] { return init_result_ != -1 || vis_done_; });
    return init_result_ == 0;
  }
  // Starts the module and waits for its initialisation; its analyzer window, null on failure.
  HWND run_module() { return start_module() ? analyzer() : nullptr; }
  // The analyzer window of the running module.
  HWND analyzer() const {
    // Only this process's: a player elsewhere on the display may run the plug-in too.
    for (HWND w = FindWindowExA(nullptr, nullptr, "glazebarwnd", nullptr); w;
         w = FindWindowExA(nullptr, w, "glazebarwnd", nullptr)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == GetCurrentProcessId()) return w;
    }
    return nullptr;
  }
  bool module_running() const { return vis_thread_ && !vis_done_; }
  bool wait_module_end() { return eventually([&] { return vis_done_.load(); }); }
  void stop_module() {
    if (!vis_thread_) return;
    if (!vis_done_) PostThreadMessageA(vis_tid_, WM_QUIT, 0, 0);
    WaitForSingleObject(vis_thread_, kPatienceMs);
    CloseHandle(vis_thread_);
    vis_thread_ = nullptr;
  }
  void set_spectrum(const unsigned char (&data)[2][576]) {
    std::memcpy(pending_, data, sizeof pending_);
    spectrum_changed_ = true;
  }
  // The configuration entry, called from the player's window thread as the player does.
  void configure() {
    module_->parent = player();  // the player fills the record before it calls any entry
    PostMessageA(player(), kMsgConfigure, 0, reinterpret_cast<LPARAM>(module_));
  }
  void move_player(int x, int y) {
    SetWindowPos(player(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  int frames() const { return frames_; }
  // Frees the library as a host may do as soon as the quit entry has returned.
  void unload() {
    if (library_) FreeLibrary(library_);
    library_ = nullptr;
  }

 private:
  static DWORD WINAPI vis_main(LPVOID p) {
    auto* h = static_cast<Host*>(p);
    WinampVisModule* m = h->module_;
    m->parent = h->player();
    m->instance = h->library_;
    m->channels = 2;
    m->sample_rate = 44100;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before init
    const int r = m->init(m);
    h->init_result_ = r;
    if (r == 0) {
      while (dispatch_waiting_messages()) {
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
  std::unique_ptr<WindowThread> player_;
  HANDLE vis_thread_ = nullptr;
  DWORD vis_tid_ = 0;
  std::atomic<int> init_result_{-1};
  std::atomic<bool> vis_done_{false};
  std::atomic<int> frames_{0};
  std::atomic<bool> spectrum_changed_{false};
  unsigned char pending_[2][576] = {};
};

HWND wait_for_sheet() { return glaze_test::wait_for_sheet(GetCurrentProcessId()); }

// Checks a radio button or check box of a page and tells the page, as a click does.
void click_button(HWND page, int id) {
  SendDlgItemMessageA(page, id, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// Answers a message box with the given caption; false when none appeared.
bool answer_box(const char* caption, int button) {
  HWND box = wait_for_window(0, caption, kPatienceMs);
  if (!box) return false;
  PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
  return eventually([&] { return !IsWindow(box); });
}

// A 32-bit little-endian value of the data file: record `k`, byte `offset` inside it.
uint32_t record_value(const std::string& dat, int k, int offset) {
  const size_t at = 1 + static_cast<size_t>(k - 1) * 5120 + static_cast<size_t>(offset);
  if (dat.size() < at + 4) return 0xFFFFFFFFu;
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(dat[at + i])); };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}
std::string record(const std::string& dat, int k) {
  const size_t at = 1 + static_cast<size_t>(k - 1) * 5120;
  return dat.size() >= at + 5120 ? dat.substr(at, 5120) : std::string();
}
constexpr int kBarLevels = 0, kBarRamp = 2048;  // parts of a record

// Shows page `index` of the sheet and returns it.
HWND show_page(HWND sheet, int index) {
  SendMessageA(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
  return current_page(sheet);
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
  HWND a = host.run_module();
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
  EXPECT_TRUE(eventually([&] {
    const RECT r = rect_of(a);
    return r.left == p.left && r.top == p.bottom && r.right == p.right && r.bottom - r.top == 64;
  })) << "analyzer at " << rect_of(a).left << "," << rect_of(a).top;

  // Follows the player when it moves.
  host.move_player(300, 200);
  EXPECT_TRUE(eventually([&] {
    const RECT r = rect_of(a);
    return r.left == 300 && r.top == 316;
  })) << "analyzer at " << rect_of(a).left << "," << rect_of(a).top;

  // Near the bottom of the screen it flips above the player.
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  host.move_player(300, screen_h - 116 - 10);
  EXPECT_TRUE(eventually([&] {
    const RECT r = rect_of(a);
    return r.left == 300 && r.bottom == screen_h - 116 - 10;
  })) << "analyzer at " << rect_of(a).left << "," << rect_of(a).top;
  host.move_player(100, 100);
  ASSERT_TRUE(eventually([&] { return rect_of(a).top == 216; }));

  // A crafted spectrum: the lower half of the bins loud, the rest silent. Under the defaults
  // (Fire bars, Fade Shadow, 67 bars 3 pixels wide) the bottom picture row of a loud bar shows
  // bar ramp entry 4 (0xCC0400) and a silent bar's column stays black.
  unsigned char sp[2][576] = {};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 120; ++k) sp[c][k] = 255;
  host.set_spectrum(sp);
  const int start = host.frames();
  ASSERT_TRUE(eventually([&] { return host.frames() > start + 40; }));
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
  HWND page = current_page(sheet);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(SendDlgItemMessageA(page, 121, TBM_GETPOS, 0, 0), 64);
  drag_trackbar(page, 121, 100);
  EXPECT_TRUE(eventually([&] { return height_of(a) == 100; })) << "height " << height_of(a);
  // Cancel restores "Current Settings".
  press_sheet_button(sheet, PSBTN_CANCEL);
  EXPECT_TRUE(eventually([&] { return height_of(a) == 64; })) << "height " << height_of(a);
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));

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
  EXPECT_TRUE(eventually([&] {
    const RECT r = rect_of(a);
    return r.top == p.bottom && r.bottom - r.top == 64;
  })) << "analyzer at " << rect_of(a).left << "," << rect_of(a).top;
  host.stop_module();
}

// A profile docked on top of the player, started a second time in the same loaded library: the
// window's creation reports a move before the window is ours, which must not pull the player.
TEST(GlazeDll, RestartDockedOnTopLeavesThePlayerAlone) {
  Host host(0);
  ASSERT_NE(host.run_module(), nullptr);
  host.stop_module();
  ASSERT_TRUE(WritePrivateProfileStringA("Current Settings", "Location", "1", host.file("vis_glaze.ini").c_str()));
  const RECT before = rect_of(host.player());
  for (int run = 0; run < 2; ++run) {
    HWND a = host.run_module();
    ASSERT_NE(a, nullptr) << run;
    EXPECT_TRUE(eventually([&] { return rect_of(a).bottom == rect_of(host.player()).top && height_of(a) == 64; }))
        << "run " << run << ": analyzer at " << rect_of(a).left << "," << rect_of(a).top;
    const RECT p = rect_of(host.player());
    EXPECT_EQ(p.left, before.left) << run;
    EXPECT_EQ(p.top, before.top) << run;
    EXPECT_EQ(p.right - p.left, before.right - before.left) << run;
    EXPECT_EQ(p.bottom - p.top, before.bottom - before.top) << run;
    host.stop_module();
  }
}

TEST(GlazeDll, StereoModuleStartsAndEnds) {
  Host host(1);
  ASSERT_TRUE(host.start_module());
  ASSERT_NE(host.analyzer(), nullptr);
  const int start = host.frames();
  EXPECT_TRUE(eventually([&] { return host.frames() > start + 5; }));
  host.stop_module();
  EXPECT_EQ(host.analyzer(), nullptr);
}

// Keys reach the player; the Style page floats the window, which a drag moves and whose place
// is saved on release; docked to the screen bottom, the analyzer pushes the player above it.
TEST(GlazeDll, FloatingAndScreenDocking) {
  Host host(0);
  HWND a = host.run_module();
  ASSERT_NE(a, nullptr);
  const std::string ini = host.file("vis_glaze.ini");

  PostMessageA(a, WM_KEYDOWN, 'X', 0);
  EXPECT_TRUE(eventually([&] { return g_last_key == 'X'; }));

  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  SendMessageA(sheet, PSM_SETCURSEL, 2, 0);  // "Style"
  HWND style = current_page(sheet);
  ASSERT_NE(style, nullptr);
  click_button(style, 141);  // "Nothing": floating at the saved position, 300 wide
  EXPECT_TRUE(eventually([&] {
    const RECT r = rect_of(a);
    return r.left == 200 && r.top == 100 && r.right - r.left == 300;
  })) << rect_of(a).left << "," << rect_of(a).top << " " << rect_of(a).right - rect_of(a).left;

  // Move drag by (30, 10); the position reaches the settings file only on release.
  PostMessageA(a, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 20));
  PostMessageA(a, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(130, 30));
  EXPECT_TRUE(eventually([&] { return rect_of(a).left == 230 && rect_of(a).top == 110; }));
  EXPECT_NE(read_ini(ini, "Classic Analyzer", "X Position"), "230");
  PostMessageA(a, WM_LBUTTONUP, 0, MAKELPARAM(130, 30));
  // (The two keys are written one after the other, while this thread reads.)
  EXPECT_TRUE(eventually([&] { return read_ini(ini, "Classic Analyzer", "X Position") == "230"; }));
  EXPECT_TRUE(eventually([&] { return read_ini(ini, "Classic Analyzer", "Y Position") == "110"; }));
  // Right-edge drag: 40 pixels wider.
  PostMessageA(a, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(297, 20));
  PostMessageA(a, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(337, 20));
  PostMessageA(a, WM_LBUTTONUP, 0, MAKELPARAM(337, 20));
  EXPECT_TRUE(eventually([&] { return rect_of(a).right - rect_of(a).left == 340; }));

  // Docked to the bottom of the screen, full width; the player is kept above it.
  click_button(style, 123);  // "Bottom"
  click_button(style, 120);  // "Screen"
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_TRUE(eventually([&] {
    const RECT r = rect_of(a);
    return r.left == 0 && r.right == screen_w && r.bottom == screen_h && r.bottom - r.top == 64;
  })) << rect_of(a).left << "," << rect_of(a).top;
  host.move_player(400, screen_h - 64 - 116 + 30);  // over the analyzer
  EXPECT_TRUE(eventually([&] { return rect_of(host.player()).bottom == screen_h - 64; }))
      << rect_of(host.player()).top;

  // Cancel puts everything back: docked under the player again.
  press_sheet_button(sheet, PSBTN_CANCEL);
  EXPECT_TRUE(eventually([&] {
    const RECT r = rect_of(a), p = rect_of(host.player());
    return r.left == p.left && r.right == p.right && (r.top == p.bottom || r.bottom == p.top);
  }));
  host.stop_module();
}

// The profiles dialog saves under a typed name, deletes after "Confirm Delete", and refuses to
// delete "Current Settings".
TEST(GlazeDll, ProfilesDialog) {
  Host host(0);
  HWND a = host.run_module();
  ASSERT_NE(a, nullptr);
  const std::string ini = host.file("vis_glaze.ini");
  PostMessageA(a, WM_COMMAND, 11845, 0);
  HWND dlg = wait_for_window(0, "Profiles", kPatienceMs);
  ASSERT_NE(dlg, nullptr);

  SetDlgItemTextA(dlg, 101, "Party");
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 103)));
  EXPECT_EQ(read_ini(ini, "Classic Analyzer", "Number of Profiles"), "3");
  EXPECT_EQ(read_ini(ini, "Classic Analyzer", "3"), "Party");
  EXPECT_EQ(read_file(host.file("vis_glaze.dat")).size(), 1u + 3 * 5120);

  SetDlgItemTextA(dlg, 101, "party");
  post_click(dlg, 105);
  ASSERT_TRUE(answer_box("Confirm Delete", IDYES));
  EXPECT_TRUE(eventually([&] { return read_ini(ini, "Classic Analyzer", "Number of Profiles") == "2"; }));
  EXPECT_TRUE(eventually([&] { return read_file(host.file("vis_glaze.dat")).size() == 1u + 2 * 5120; }));

  SetDlgItemTextA(dlg, 101, "Current Settings");
  post_click(dlg, 105);
  ASSERT_TRUE(answer_box("Confirm Delete", IDYES));
  ASSERT_TRUE(answer_box("Current Settings", IDNO));
  EXPECT_EQ(read_ini(ini, "Classic Analyzer", "Number of Profiles"), "2");
  EXPECT_EQ(read_ini(ini, "Classic Analyzer", "1"), "Current Settings");

  post_click(dlg, 104);
  EXPECT_TRUE(eventually([&] { return !IsWindow(dlg); }));
  host.stop_module();
}

// "&Close" while the property sheet is open: the module ends and the sheet goes with it.
TEST(GlazeDll, CloseWithTheSheetOpen) {
  Host host(1);
  HWND a = host.run_module();
  ASSERT_NE(a, nullptr);
  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_NE(window_text(sheet).find(kStereoSheetTitle), std::string::npos);
  PostMessageA(a, WM_COMMAND, 11843, 0);
  EXPECT_TRUE(host.wait_module_end());
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));
}

// The quit entry with the sheet open on the player's thread: the sheet is gone when quit returns,
// so the host may free the library at once. The player's thread is meanwhile inside a
// SendMessage, as it may be at any time, so a close that was only posted to it would still wait.
TEST(GlazeDll, QuitClosesTheSheetBeforeItReturns) {
  Host host(0);
  ASSERT_NE(host.run_module(), nullptr);
  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  HWND gate = CreateWindowExA(0, "STATIC", "gate", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(gate, nullptr);
  PostMessageA(host.player(), kMsgWaitOnWindow, 0, reinterpret_cast<LPARAM>(gate));
  ASSERT_TRUE(eventually([] { return g_player_waiting.load(); }));
  host.stop_module();
  EXPECT_FALSE(IsWindow(sheet));
  host.unload();
  // Let the player's thread go on; it must not meet any of the library's code again.
  EXPECT_TRUE(eventually([] {
    dispatch_waiting_messages();
    return !g_player_waiting.load();
  }));
  DestroyWindow(gate);
  EXPECT_EQ(SendMessageA(host.player(), WM_USER, 0, kIpcGetVersion), 0x2000);
  PostMessageA(host.player(), WM_KEYDOWN, 'Q', 0);
  EXPECT_TRUE(eventually([] { return g_last_key == 'Q'; }));
}

// Hostile files beside the library: a settings file with absurd values and a data file of a
// later version. The start reports the data file and runs with every value clamped.
TEST(GlazeDll, HostileFilesAtStart) {
  Host host(0);
  ASSERT_TRUE(write_file(host.file("vis_glaze.ini"),
                         "[Classic Analyzer]\r\nNumber of Profiles=2147483647\r\n1=Current Settings\r\n"
                         "X Position=99999\r\nY Position=-99999\r\n"
                         "[Current Settings]\r\nBar Width=40\r\nX-Spacing=-3\r\nY-Spacing=0\r\n"
                         "High Frequency=-5\r\nLow Frequency=900\r\nWindow Height=9999\r\nAttach To=7\r\n"
                         "Effect=99\r\nBackgroundDraw=-4\r\nPeakChange=100000\r\nFalloff=-1\r\n"));
  ASSERT_TRUE(write_file(host.file("vis_glaze.dat"), std::string(1, '\x02') + std::string(5120, '\xFF')));
  host.start_module_async();
  ASSERT_TRUE(answer_box("Wrong Version", IDOK));
  ASSERT_TRUE(eventually([&] { return host.init_result() != -1; }));
  EXPECT_EQ(host.init_result(), 0);
  HWND a = host.analyzer();
  ASSERT_NE(a, nullptr);
  // Window height clamped to 258 ("Attach To" 7 is clamped to 2: floating).
  EXPECT_TRUE(eventually([&] { return rect_of(a).bottom - rect_of(a).top == 258; }))
      << rect_of(a).bottom - rect_of(a).top;
  const int start = host.frames();
  unsigned char sp[2][576];
  std::memset(sp, 0xFF, sizeof sp);
  host.set_spectrum(sp);
  EXPECT_TRUE(eventually([&] { return host.frames() > start + 20; }));
  EXPECT_TRUE(host.module_running());
  host.stop_module();
}

// The configuration entry while no module runs: first the profile files are made from the
// built-in defaults (no geometry), then a modal sheet owned by the player; Cancel ends it.
TEST(GlazeDll, ConfigurationWhileNoModuleRuns) {
  Host host(0);
  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(GetWindow(sheet, GW_OWNER), host.player());
  const std::string ini = host.file("vis_glaze.ini");
  EXPECT_EQ(read_ini(ini, "Classic Analyzer", "Number of Profiles"), "2");
  EXPECT_EQ(read_file(host.file("vis_glaze.dat")).size(), 10241u);
  EXPECT_EQ(host.analyzer(), nullptr);
  press_sheet_button(sheet, PSBTN_CANCEL);
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));
}

// Every page of the stereo module's sheet (which has them all), each once it is the current one.
TEST(GlazeDll, LayoutOfEveryPropertyPageFits) {
  Host host(1);
  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  HWND tabs = PropSheet_GetTabControl(sheet);
  const int pages = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  EXPECT_GE(pages, 6);
  for (int page = 0; page < pages; ++page) {
    SendMessageA(sheet, PSM_SETCURSEL, static_cast<WPARAM>(page), 0);
    EXPECT_EQ(layout_faults(sheet), std::vector<std::string>{}) << "page " << page;
  }
  press_sheet_button(sheet, PSBTN_CANCEL);
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));
}

// The modal sheet once it has drawn itself and waits for the user, with nothing else in its
// queue: Cancel still ends it (a press that does not go through the queue would leave it open).
TEST(GlazeDll, CancelEndsTheModalSheetOnceItIsIdle) {
  Host host(0);
  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(eventually([&] { return fully_painted(sheet); }));
  ASSERT_TRUE(send_message(sheet, WM_NULL, 0, 0));  // its thread is back in the sheet's loop
  press_sheet_button(sheet, PSBTN_CANCEL);
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));
}

// The configuration entry while no module runs, with profiles but a data file it cannot read: the
// settings and tables in memory stay as they were (here those of the last run), so OK saves them.
TEST(GlazeDll, ConfigurationKeepsTheTablesWhenTheDataFileFails) {
  Host host(0);
  ASSERT_NE(host.run_module(), nullptr);
  host.stop_module();
  const std::string dat_path = host.file("vis_glaze.dat");
  std::string dat = read_file(dat_path);
  ASSERT_EQ(dat.size(), 10241u);
  dat.replace(1 + kBarRamp + 4 * 4, 4, std::string("\x56\x34\x12\x00", 4));  // bar ramp entry 4
  ASSERT_TRUE(write_file(dat_path, dat));
  ASSERT_NE(host.run_module(), nullptr);  // the tables of the file in memory
  host.stop_module();
  dat[0] = 2;  // a later version: the configuration's load fails with "Wrong Version"
  ASSERT_TRUE(write_file(dat_path, dat));
  host.configure();
  ASSERT_TRUE(answer_box("Wrong Version", IDOK));
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  dat[0] = 1;
  dat.replace(1 + kBarRamp + 4 * 4, 4, std::string(4, '\0'));
  ASSERT_TRUE(write_file(dat_path, dat));
  press_sheet_button(sheet, PSBTN_OK);
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));
  EXPECT_TRUE(eventually([&] { return record_value(read_file(dat_path), 1, kBarRamp + 4 * 4) != 0; }));
  EXPECT_EQ(record_value(read_file(dat_path), 1, kBarRamp + 4 * 4), 0x123456u);
}

// A fall-off of 0 (the least the settings file holds) survives the Analyzer page: its trackbar
// shows it, and moving another trackbar does not write it back as anything else. What the other
// trackbars and the Style page's buttons change is what OK saves.
TEST(GlazeDll, AnalyzerAndStylePagesKeepEveryStoredValue) {
  Host host(0);
  ASSERT_NE(host.run_module(), nullptr);
  host.stop_module();
  const std::string ini = host.file("vis_glaze.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("Current Settings", "Falloff", "0", ini.c_str()));
  ASSERT_NE(host.run_module(), nullptr);
  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  HWND page = current_page(sheet);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(SendDlgItemMessageA(page, 101, TBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(SendDlgItemMessageA(page, 101, TBM_GETRANGEMIN, 0, 0), 0);
  drag_trackbar(page, 115, 4);  // "Bar Width"
  // The low bin moved onto the high one (261) is pushed back one below it.
  drag_trackbar(page, 110, 400);
  EXPECT_EQ(SendDlgItemMessageA(page, 110, TBM_GETPOS, 0, 0), 260);
  // The Style page's groups reach the settings too; "Random" leaves no bar style checked.
  HWND style = show_page(sheet, 2);
  ASSERT_NE(style, nullptr);
  for (int id : {102, 113, 140, 115, 127}) click_button(style, id);  // Classic, Level, Sparks, Grid, Mirror
  click_button(style, 106);                                          // "Random"
  for (int id : {102, 103, 104, 105, 116}) EXPECT_EQ(IsDlgButtonChecked(style, id), BST_UNCHECKED) << id;
  press_sheet_button(sheet, PSBTN_OK);
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));
  EXPECT_TRUE(eventually([&] { return read_ini(ini, "Current Settings", "Bar Width") == "4"; }));
  EXPECT_EQ(read_ini(ini, "Current Settings", "Falloff"), "0");
  const struct {
    const char *key, *value;
  } saved[] = {{"Low Frequency", "260"}, {"BarColourStyle", "0"}, {"PeakColourStyle", "1"},
               {"Peak Effect", "5"},     {"BackgroundDraw", "3"}, {"Effect", "1"}};
  for (const auto& k : saved)  // the save writes one key after another while this thread reads
    EXPECT_TRUE(eventually([&] { return read_ini(ini, "Current Settings", k.key) == k.value; }))
        << k.key << " = " << read_ini(ini, "Current Settings", k.key);
  host.stop_module();
}

// The sheet opened while a module runs lives on the player's thread, whose loop passes no key to
// the dialog manager: Tab still moves the focus from control to control.
TEST(GlazeDll, TabMovesTheFocusInTheSheetWhileAModuleRuns) {
  Host host(0);
  ASSERT_TRUE(host.start_module());
  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  auto focus = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(host.player_thread_id(), &info);
    return info.hwndFocus;
  };
  HWND first = nullptr;
  ASSERT_TRUE(eventually([&] {
    first = focus();
    return first && IsChild(sheet, first);
  }));
  PostMessageA(first, WM_KEYDOWN, VK_TAB, 1);
  PostMessageA(first, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001u));
  EXPECT_TRUE(eventually([&] {
    HWND now = focus();
    return now && now != first && IsChild(sheet, now);
  }));
  press_sheet_button(sheet, PSBTN_CANCEL);
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));
  host.stop_module();
}

// Level Function and Colour Factory: "Linear" + "Set" makes the bar level table the identity,
// "Total Random" gives the bar ramp new colours, which the loud bars show at once; OK saves both.
TEST(GlazeDll, LevelAndColourPagesChangeWhatIsDrawnAndSaved) {
  Host host(0);
  HWND a = host.run_module();
  ASSERT_NE(a, nullptr);
  unsigned char sp[2][576] = {};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 120; ++k) sp[c][k] = 255;
  host.set_spectrum(sp);
  const std::string before = read_file(host.file("vis_glaze.dat"));
  ASSERT_NE(record_value(before, 1, kBarLevels + 4 * 100), 100u);  // not the identity yet

  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  HWND level = show_page(sheet, 1);
  ASSERT_NE(level, nullptr);
  click_button(level, 109);  // "Linear"
  click_button(level, 103);  // "Set"
  HWND colour = show_page(sheet, 3);
  ASSERT_NE(colour, nullptr);
  click_button(colour, 141);  // "Total Random", on the bar ramp
  press_sheet_button(sheet, PSBTN_OK);
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));

  std::string dat;
  ASSERT_TRUE(eventually([&] {
    dat = read_file(host.file("vis_glaze.dat"));
    return record(dat, 1) != record(before, 1);
  }));
  for (int i : {0, 1, 100, 200, 255}) EXPECT_EQ(record_value(dat, 1, kBarLevels + 4 * i), static_cast<uint32_t>(i));
  const uint32_t entry4 = record_value(dat, 1, kBarRamp + 4 * 4);
  EXPECT_NE(entry4, record_value(before, 1, kBarRamp + 4 * 4));
  const COLORREF expected = RGB(entry4 >> 16 & 0xFF, entry4 >> 8 & 0xFF, entry4 & 0xFF);
  COLORREF seen = 0;
  EXPECT_TRUE(eventually([&] {
    HDC dc = GetDC(a);
    seen = GetPixel(dc, 3 + 10 * 4 + 1, 60);
    ReleaseDC(a, dc);
    return seen == expected;
  })) << std::hex << seen << " != " << expected;
  host.stop_module();
}

// Stereo and Profiles pages: "reverse the right channel" reaches "Current Settings" on OK;
// choosing a profile in the Profiles page's list makes it the current settings, tables too.
TEST(GlazeDll, StereoAndProfilesPagesChangeWhatIsSaved) {
  Host host(1);
  ASSERT_TRUE(host.start_module());
  const std::string ini = host.file("vis_glaze.ini");
  ASSERT_EQ(read_ini(ini, "Current Settings", "ReverseRight"), "0");

  host.configure();
  HWND sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  HWND stereo = show_page(sheet, 4);
  ASSERT_NE(stereo, nullptr);
  click_button(stereo, 103);  // reverse the right channel
  press_sheet_button(sheet, PSBTN_OK);
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));
  EXPECT_TRUE(eventually([&] { return read_ini(ini, "Current Settings", "ReverseRight") == "1"; }));

  const char* keys[] = {"Falloff", "PeakChange", "Bar Width", "High Frequency", "Window Height",
                        "BarColourStyle", "PeakColourStyle", "Effect", "BackgroundDraw", "ReverseRight"};
  auto differing = [&] {
    int n = 0;
    for (const char* k : keys) n += read_ini(ini, "Current Settings", k) != read_ini(ini, "Default Red & Yellow", k);
    return n;
  };
  ASSERT_GT(differing(), 0);
  host.configure();
  sheet = wait_for_sheet();
  ASSERT_NE(sheet, nullptr);
  HWND profiles = show_page(sheet, 5);
  ASSERT_NE(profiles, nullptr);
  HWND list = GetDlgItem(profiles, 101);
  const LRESULT item =
      SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Default Red & Yellow"));
  ASSERT_GE(item, 0);
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
  SendMessageA(profiles, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  press_sheet_button(sheet, PSBTN_OK);
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));
  EXPECT_TRUE(eventually([&] { return differing() == 0; })) << differing() << " keys differ";
  EXPECT_TRUE(eventually([&] {
    const std::string dat = read_file(host.file("vis_glaze.dat"));
    return !record(dat, 1).empty() && record(dat, 1) == record(dat, 2);
  }));
  host.stop_module();
}
