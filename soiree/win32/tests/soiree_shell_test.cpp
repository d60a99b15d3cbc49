// soiree.exe under Wine: its resources (menu texts, icon), its tool tips, and a player that hangs
// while Soiree talks to it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "soiree/win32/resource.h"
#include "soiree/win32/tests/soiree_driver.h"
#include "soiree/win32/tests/soiree_session.h"
#include "tests/wine_support/fake_player.h"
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
  FakePlayer player;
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
  FakePlayer player;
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
