// vis_glaze.dll in the stand-in player (`standin play --vis`), another process, driven from
// outside as a user would: first start, docking and following, the property sheet from the
// player's "Config" button with a trackbar and Cancel, and "&Close" ending the module.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "common/demo_clip.h"
#include "common/pcm_wav.h"
#include "tests/wine_support/wine_support.h"
#include "vis_glaze/win32/tests/glaze_wine.h"

using namespace glaze_test;
using namespace wine_test;

namespace {

constexpr int kConfigButton = 111;  // the stand-in's "Config" button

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
  HWND p = wait_for_class_window("Winamp v1.x", player.id(), kPatienceMs);
  ASSERT_NE(p, nullptr);
  HWND a = wait_for_class_window("glazebarwnd", player.id(), kPatienceMs);
  ASSERT_NE(a, nullptr) << read_file(dir.file("standin.log"));

  // First start: both files, two profiles. The data file is written last (the plug-in, in the
  // other process, rewrites the settings file key by key before it).
  const std::string ini = dir.file("vis_glaze.ini");
  EXPECT_TRUE(eventually([&] { return read_file(dir.file("vis_glaze.dat")).size() == 10241u; }));
  EXPECT_TRUE(eventually([&] { return read_ini(ini, "Classic Analyzer", "2") == "Default Red & Yellow"; }));
  EXPECT_TRUE(eventually([&] { return read_ini(ini, "Classic Analyzer", "Number of Profiles") == "2"; }));

  // Docked under the player, as wide as it, 64 high; follows a move; flips near the bottom.
  auto docked_below = [&] {
    const RECT r = rect_of(a), q = rect_of(p);
    return r.left == q.left && r.right == q.right && r.top == q.bottom && r.bottom - r.top == 64;
  };
  EXPECT_TRUE(eventually(docked_below));
  SetWindowPos(p, nullptr, 333, 222, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(eventually([&] { return rect_of(p).left == 333 && docked_below(); }))
      << rect_of(a).left << "," << rect_of(a).top;
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  const int player_h = rect_of(p).bottom - rect_of(p).top;
  SetWindowPos(p, nullptr, 333, screen_h - player_h - 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(eventually([&] {
    const RECT r = rect_of(a), q = rect_of(p);
    return r.left == q.left && r.bottom == q.top;
  })) << rect_of(a).left << "," << rect_of(a).top;
  SetWindowPos(p, nullptr, 333, 222, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(eventually(docked_below));

  // The property sheet from the player's configuration; the bar width trackbar changes the
  // geometry at once (here seen through the window height trackbar, which resizes the window).
  PostMessageA(p, WM_COMMAND, kConfigButton, 0);
  HWND sheet = wait_for_titled(player.id(), {kMonoSheetTitle});
  ASSERT_NE(sheet, nullptr);
  HWND page = current_page(sheet);
  ASSERT_NE(page, nullptr);
  drag_trackbar(page, 121, 120);
  EXPECT_TRUE(eventually([&] { return height_of(a) == 120; }));
  press_sheet_button(sheet, PSBTN_CANCEL);
  EXPECT_TRUE(eventually([&] { return height_of(a) == 64; }));
  EXPECT_TRUE(eventually([&] { return !IsWindow(sheet); }));
  EXPECT_TRUE(eventually([&] { return read_ini(ini, "Current Settings", "Window Height") == "64"; }));

  // "&Close": the module ends through the host, the player keeps running.
  PostMessageA(a, WM_COMMAND, 11843, 0);
  EXPECT_TRUE(eventually([&] { return !IsWindow(a); }));
  EXPECT_TRUE(player.running());
  player.close();
}
