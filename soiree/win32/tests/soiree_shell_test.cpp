// soiree.exe under Wine: its resources (menu texts, icon), its tool tips, and a player that hangs
// while Soiree talks to it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "player_api/player_messages.h"
#include "soiree/win32/resource.h"
#include "soiree/win32/tests/soiree_driver.h"
#include "soiree/win32/tests/soiree_session.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;
using namespace soiree_driver;

namespace {

// soiree.exe loaded as data: its resources as the program loads them.
struct SoireeResources {
  HMODULE module = LoadLibraryExA(out_path("Soiree\\soiree.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ~SoireeResources() {
    if (module) FreeLibrary(module);
  }
};

TEST(SoireeShell, MoreOptionsMenuNamesTheAlarmItemAndTheProgramHasItsIcon) {
  SoireeResources res;
  ASSERT_NE(res.module, nullptr);
  HMENU bar = LoadMenuA(res.module, MAKEINTRESOURCEA(IDR_MORE_MENU));
  ASSERT_NE(bar, nullptr);
  char text[128] = {};
  GetMenuStringA(bar, ID_ALARM, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Alarm...");
  DestroyMenu(bar);
  HICON icon = LoadIconA(res.module, MAKEINTRESOURCEA(IDI_SOIREE));
  EXPECT_NE(icon, nullptr);
  // Ctrl+A still opens the alarm dialog.
  HACCEL keys = LoadAcceleratorsA(res.module, MAKEINTRESOURCEA(IDR_KEYS));
  ASSERT_NE(keys, nullptr);
  ACCEL table[64];
  const int n = CopyAcceleratorTableA(keys, table, 64);
  bool ctrl_a = false;
  for (int i = 0; i < n; ++i)
    ctrl_a = ctrl_a || (table[i].cmd == ID_ALARM && table[i].key == 'A' && (table[i].fVirt & FCONTROL));
  EXPECT_TRUE(ctrl_a);
}

// A "Winamp v1.x" window on its own thread that answers the version query until it is told to
// hang: then its thread stops serving messages until released.
class HangingPlayer {
 public:
  static constexpr UINT kHang = WM_APP + 7;
  HangingPlayer() {
    thread_ = CreateThread(nullptr, 0, main, this, 0, nullptr);
    WaitForSingleObject(ready_, kPatienceMs);
  }
  ~HangingPlayer() {
    SetEvent(release_);
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread_, kPatienceMs);
    for (HANDLE h : {thread_, ready_, hanging_, release_}) CloseHandle(h);
  }
  HWND window() const { return window_; }
  // True once the player's thread no longer serves its messages.
  bool hang() {
    PostMessageA(window_, kHang, 0, 0);
    return WaitForSingleObject(hanging_, kPatienceMs) == WAIT_OBJECT_0;
  }
  void release() { SetEvent(release_); }

 private:
  static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<HangingPlayer*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (msg == WM_USER && lp == kIpcGetVersion) return 0x2081;
    if (msg == kHang && self) {
      SetEvent(self->hanging_);
      WaitForSingleObject(self->release_, INFINITE);
      return 0;
    }
    if (msg == WM_USER || msg == WM_COMMAND) return 0;
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(w, msg, wp, lp);
  }
  static DWORD WINAPI main(void* p) {
    auto* self = static_cast<HangingPlayer*>(p);
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kPlayerWindowClass;
    RegisterClassA(&wc);
    self->window_ = CreateWindowA(kPlayerWindowClass, "Winamp", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    SetWindowLongPtrA(self->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    SetEvent(self->ready_);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    return 0;
  }
  HANDLE ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE hanging_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread_ = nullptr;
  HWND window_ = nullptr;
};

struct TopLevel {
  DWORD pid;
  std::string title, cls;
  HWND found = nullptr;
};
BOOL CALLBACK find_top_level(HWND w, LPARAM p) {
  auto* t = reinterpret_cast<TopLevel*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != t->pid) return TRUE;  // (this process's hung player would not answer)
  char title[256] = {}, cls[64] = {};
  // For another process's window these read what the system keeps, without asking its thread.
  GetWindowTextA(w, title, sizeof title);
  GetClassNameA(w, cls, sizeof cls);
  if ((t->title.empty() || t->title == title) && (t->cls.empty() || t->cls == cls)) {
    t->found = w;
    return FALSE;
  }
  return TRUE;
}
// A top-level window of the process with this title (and class, when given); found without
// sending it anything, so that a hung program cannot hang the test.
HWND top_level_of(DWORD pid, const std::string& title, const std::string& cls = "") {
  TopLevel t{pid, title, cls};
  EnumWindows(find_top_level, reinterpret_cast<LPARAM>(&t));
  return t.found;
}

// A '&' in a tip ("drag&drop", a song name) is shown as it is written.
TEST(SoireeShell, ToolTipsShowAmpersands) {
  HangingPlayer player;
  ScratchDir dir;
  BackgroundProcess soiree;
  HWND main = start_with_player(soiree, dir, IDNO);
  ASSERT_NE(main, nullptr);
  HWND tips = top_level_of(soiree.id(), "", TOOLTIPS_CLASSA);
  ASSERT_NE(tips, nullptr);
  EXPECT_NE(GetWindowLongA(tips, GWL_STYLE) & TTS_NOPREFIX, 0);
  exit_soiree(soiree, main);
}

// The player stops serving its messages: Soiree's Stop comes back (the player counts as gone) and
// the window goes on answering the user.
TEST(SoireeShell, HungPlayerDoesNotFreezeTheWindow) {
  HangingPlayer player;
  ScratchDir dir;
  BackgroundProcess soiree;
  HWND main = start_with_player(soiree, dir, IDNO);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(player.hang());
  post_click(main, IDC_STOP);
  PostMessageA(main, WM_COMMAND, ID_ALARM, 0);
  HWND alarm = nullptr;
  EXPECT_TRUE(eventually([&] { return (alarm = top_level_of(soiree.id(), "Alarm")) != nullptr; }))
      << "the alarm dialog did not open while the player hung";
  player.release();
  if (!alarm) return;
  post_click(alarm, IDCANCEL);
  ASSERT_TRUE(eventually([&] { return !IsWindow(alarm); }));
  exit_soiree(soiree, main);
}

}  // namespace
