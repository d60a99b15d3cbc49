// The setup dialog's recorder and keyboard table with dsp_zandor.dll loaded as the player loads
// it. (A program of its own: a process that has loaded and freed the DLL three times fails to
// load a fourth copy under Wine.)
#include "zandor_wine_harness.h"

namespace {

// "S&ave..." copies only a closed, complete recording. Stopping a recording while no blocks
// arrive leaves the file open (its header is written by the next block): Save is then disabled,
// and a click that still gets through says why instead of copying a file without its header.
TEST(ZandorDll, SaveWaitsUntilTheRecordingIsFinished) {
  ScratchDir dir;
  LoadedZandor z(dir);
  ASSERT_NO_FATAL_FAILURE(z.load());
  ASSERT_EQ(z.module->init(z.module), 0);
  z.module->start(z.module);
  ConfigThread config(z.module);
  HWND dialog = wait_for_window(config.id(), kDialogTitle, 60000);
  ASSERT_NE(dialog, nullptr);
  post_click(dialog, IDC_REC);
  EXPECT_TRUE(eventually([&] { return !IsWindowEnabled(GetDlgItem(dialog, IDC_FROM_STREAM)); }, 60000));
  for (int i = 0; i < 5; ++i) z.process_silence();
  post_click(dialog, IDC_REC);  // stopped, and no block follows
  EXPECT_TRUE(eventually([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_PLAY)) != FALSE; }, 60000));
  {
    // Two more ticks of the dialog's state timer, which would have enabled Save by then.
    QueueWatch ticks(config.id(), dialog, WM_TIMER);
    ASSERT_TRUE(ticks.wait_for_more(2, 60000));
  }
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SAVE))) << "the recording is still open";

  post_click(dialog, IDC_SAVE);
  const std::string why = "The recording is still being written. Let the music play for a moment, then save it.";
  HWND box = nullptr;
  EXPECT_TRUE(eventually([&] { return (box = box_with_text(config.id(), dialog, why)) != nullptr; }, 60000));
  EXPECT_EQ(FindWindowA(nullptr, "Save as"), nullptr) << "no copy of an unfinished file is offered";
  if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
  if (HWND save_as = FindWindowA(nullptr, "Save as")) PostMessageA(save_as, WM_COMMAND, IDCANCEL, 0);

  // The next block finishes the file; Save comes alive and offers the copy.
  z.process_silence();
  EXPECT_TRUE(eventually([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_SAVE)) != FALSE; }, 60000));
  EXPECT_TRUE(eventually([&] { return box == nullptr || !IsWindow(box); }, 60000));
  post_click(dialog, IDC_SAVE);
  HWND save_as = wait_for_window(config.id(), "Save as", 60000);
  ASSERT_NE(save_as, nullptr);
  PostMessageA(save_as, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(eventually([&] { return !IsWindow(save_as); }, 60000));
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(config.finished(60000));
  z.module->quit(z.module);
}

// The keyboard table serves every message of Config's loop: a key typed into the player's own
// window while the dialog is open plays the pad too.
TEST(ZandorDll, LayoutOfTheSetupDialogFits) {
  ScratchDir dir;
  LoadedZandor z(dir);
  ASSERT_NO_FATAL_FAILURE(z.load());
  ASSERT_EQ(z.module->init(z.module), 0);
  ConfigThread config(z.module);
  HWND dialog = wait_for_window(config.id(), kDialogTitle, 60000);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(layout_faults(dialog), std::vector<std::string>{});
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(config.finished(60000));
  z.module->quit(z.module);
}

TEST(ZandorDll, KeysTypedIntoThePlayerWindowPlayThePads) {
  ScratchDir dir;
  LoadedZandor z(dir);
  ASSERT_NO_FATAL_FAILURE(write_level_sound(dir.file("pad2.wav"), 7000));
  WritePrivateProfileStringA("Zandor", "FX02", dir.file("pad2.wav").c_str(), z.ini().c_str());
  ASSERT_NO_FATAL_FAILURE(z.load());
  ASSERT_EQ(z.module->init(z.module), 0);
  z.module->start(z.module);
  ConfigThread config(z.module, true);
  HWND dialog = wait_for_window(config.id(), kDialogTitle, 60000);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(config.player(), nullptr);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), config.player());
  post_key(config.player(), '2');
  EXPECT_EQ(z.wait_for_level(7000, 60000), 7000);
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(config.finished(60000));
  z.module->quit(z.module);
}

}  // namespace
