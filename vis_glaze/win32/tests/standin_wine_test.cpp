// vis_glaze.dll in the stand-in player (`standin play --vis`), another process, driven from
// outside as a user would: first start, docking and following, the property sheet from the
// player's "Config" button with a trackbar and Cancel, and "&Close" ending the module.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "standin/demo_clip.h"
#include "standin/pcm_wav.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;

namespace {

constexpr DWORD kLongWait = 120000;  // emulated 32-bit code runs about 20 times slower
constexpr int kConfigButton = 111;   // the stand-in's "Config" button

bool wait_until(const std::function<bool()>& done, DWORD timeout_ms = kLongWait) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(50);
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

struct Search {
  DWORD pid;
  const char* text;
  HWND found;
};
BOOL CALLBACK find_titled(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == s->pid && IsWindowVisible(w) && window_text(w).find(s->text) != std::string::npos) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}
HWND wait_for_titled(DWORD pid, const char* text) {
  Search s{pid, text, nullptr};
  wait_until([&] {
    EnumWindows(find_titled, reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr;
  });
  return s.found;
}

}  // namespace

TEST(GlazeInStandin, DocksFollowsConfiguresAndCloses) {
  ScratchDir dir;
  const std::string dll = dir.file("vis_glaze.dll");
  ASSERT_TRUE(copy_file(out_path("Plugins\\vis_glaze.dll"), dll));
  ASSERT_TRUE(write_pcm_wav_file(dir.file("clip.wav"), make_demo_clip(30.0)));
  BackgroundProcess player;
  ASSERT_TRUE(player.start(quote(out_path("tools\\standin.exe")) + " play --vis " + quote(dll) +
                               " --vis-module 0 --clock silent " + quote(dir.file("clip.wav")),
                           dir.file("standin.log")));
  HWND p = wait_for_class_window("Winamp v1.x", player.id(), kLongWait);
  ASSERT_NE(p, nullptr);
  HWND a = wait_for_class_window("glazebarwnd", player.id(), kLongWait);
  ASSERT_NE(a, nullptr) << read_file(dir.file("standin.log"));

  // First start: both files, two profiles. The data file is written last (the plug-in, in the
  // other process, rewrites the settings file key by key before it).
  const std::string ini = dir.file("vis_glaze.ini");
  EXPECT_TRUE(wait_until([&] { return read_file(dir.file("vis_glaze.dat")).size() == 10241u; }));
  EXPECT_TRUE(wait_until([&] { return read_ini(ini, "Classic Analyzer", "2") == "Default Red & Yellow"; }));
  EXPECT_TRUE(wait_until([&] { return read_ini(ini, "Classic Analyzer", "Number of Profiles") == "2"; }));

  // Docked under the player, as wide as it, 64 high; follows a move; flips near the bottom.
  auto docked_below = [&] {
    const RECT r = rect_of(a), q = rect_of(p);
    return r.left == q.left && r.right == q.right && r.top == q.bottom && r.bottom - r.top == 64;
  };
  EXPECT_TRUE(wait_until(docked_below));
  SetWindowPos(p, nullptr, 333, 222, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(wait_until([&] { return rect_of(p).left == 333 && docked_below(); }))
      << rect_of(a).left << "," << rect_of(a).top;
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  const int player_h = rect_of(p).bottom - rect_of(p).top;
  SetWindowPos(p, nullptr, 333, screen_h - player_h - 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(wait_until([&] {
    const RECT r = rect_of(a), q = rect_of(p);
    return r.left == q.left && r.bottom == q.top;
  })) << rect_of(a).left << "," << rect_of(a).top;
  SetWindowPos(p, nullptr, 333, 222, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(wait_until(docked_below));

  // The property sheet from the player's configuration; the bar width trackbar changes the
  // geometry at once (here seen through the window height trackbar, which resizes the window).
  PostMessageA(p, WM_COMMAND, kConfigButton, 0);
  HWND sheet = wait_for_titled(player.id(), "Vizozir Idovuvuz Arazezoz");
  ASSERT_NE(sheet, nullptr);
  HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  ASSERT_NE(page, nullptr);
  HWND height = GetDlgItem(page, 121);
  SendMessageA(height, TBM_SETPOS, TRUE, 120);
  SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 120), reinterpret_cast<LPARAM>(height));
  EXPECT_TRUE(wait_until([&] { return rect_of(a).bottom - rect_of(a).top == 120; }));
  SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  EXPECT_TRUE(wait_until([&] { return rect_of(a).bottom - rect_of(a).top == 64; }));
  EXPECT_TRUE(wait_until([&] { return !IsWindow(sheet); }));
  EXPECT_TRUE(wait_until([&] { return read_ini(ini, "Current Settings", "Window Height") == "64"; }));

  // "&Close": the module ends through the host, the player keeps running.
  PostMessageA(a, WM_COMMAND, 11843, 0);
  EXPECT_TRUE(wait_until([&] { return !IsWindow(a); }));
  EXPECT_TRUE(player.running());
  player.close();
}
