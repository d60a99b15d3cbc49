// What a person does with `standin play`: a WAV file through dsp_brio with a visualization.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/demo_clip.h"
#include "common/pcm_wav.h"
#include "player_driver.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;
using namespace player_driver;

namespace {

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(StandinPlay, PlaysAFileThroughBrioWithAVisualization) {
  ScratchDir dir;
  ASSERT_TRUE(copy_file(out_path("tools\\standin.exe"), dir.file("standin.exe")));
  ASSERT_TRUE(copy_file(out_path("Plugins\\dsp_brio.dll"), dir.file("dsp_brio.dll")));
  ASSERT_TRUE(copy_file(out_path("tools\\tests\\probe_vis.dll"), dir.file("probe_vis.dll")));
  ASSERT_TRUE(write_pcm_wav_file(dir.file("clip.wav"), make_demo_clip(20)));
  BackgroundProcess p;
  ASSERT_TRUE(p.start(quote(dir.file("standin.exe")) + " play --clock manual --dsp " + quote(dir.file("dsp_brio.dll")) + " --vis " +
                          quote(dir.file("probe_vis.dll")) + " " + quote(dir.file("nothing.wav")) + " " +
                          quote(dir.file("clip.wav")),
                      dir.file("out.txt")));
  const HWND w = wait_for_class_window(kPlayerWindowClass, p.id(), kWaitMs);
  ASSERT_NE(w, nullptr) << read_file(dir.file("out.txt"));
  // The unreadable first file is skipped with a message; the clip plays with spectrum data (the
  // manual clock holds it at 5 s, however slowly this machine runs).
  EXPECT_TRUE(eventually([&] { return ipc(w, 0, kIpcIsPlaying) == 1; }));
  EXPECT_EQ(ipc(w, 5000, kIpcJumpToTime), 0);
  EXPECT_TRUE(eventually([&] { return count_of(read_file(dir.file("vis.log")), "rate=44100 channels=2") >= 20; }))
      << tail_of(read_file(dir.file("vis.log"))) << tail_of(read_file(dir.file("out.txt")));
  EXPECT_EQ(ipc(w, 0, kIpcIsPlaying), 1);
  EXPECT_EQ(window_text(w), "2. clip - Winamp");
  // Once the music shows, it shows in every frame.
  bool shown = false;
  for (const std::string& line : lines_of(read_file(dir.file("vis.log")))) {
    if (line.rfind("render", 0) != 0) continue;
    const bool silent = line.find(" max0=0 ") != std::string::npos;
    EXPECT_FALSE(shown && silent) << line;
    shown = shown || !silent;
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(p.close(), 0u);
  const std::string out = read_file(dir.file("out.txt"));
  EXPECT_NE(out.find("standin: cannot play " + dir.file("nothing.wav") + ": cannot open file"), std::string::npos)
      << out;
  EXPECT_NE(read_file(dir.file("vis.log")).find("unloaded"), std::string::npos);
}

}  // namespace
