// Visualization hosting in `standin play`, seen through a probe plug-in: module fields, its own
// thread, a steady frame rate, the spectrum of the music playing now (after the DSP chain), key
// forwarding, configuration from the window thread, quit and unloading.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/pcm_wav.h"
#include "player_driver.h"
#include "standin/player_model.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;
using namespace player_driver;

namespace {

constexpr int kConfigButton = 111;  // the stand-in's own "Config" and "Vis" buttons
constexpr int kVisButton = 110;
constexpr double kPi = 3.14159265358979323846;

// Left: a sine centred on spectrum bin 100 over a small positive offset; right: bin 200.
PcmClip sine_clip(int seconds) {
  PcmClip c;
  c.sample_rate = 44100;
  c.channels = 2;
  const double step = 22050.0 / 575;
  for (int i = 0; i < seconds * c.sample_rate; ++i) {
    const double t = static_cast<double>(i) / c.sample_rate;
    c.samples.push_back(static_cast<int16_t>(0.02 * 32767 + 0.15 * 32767 * std::sin(2 * kPi * 100 * step * t)));
    c.samples.push_back(static_cast<int16_t>(0.15 * 32767 * std::sin(2 * kPi * 200 * step * t)));
  }
  return c;
}

// "word k=v k=v ..." into a map (the first word under "").
std::map<std::string, std::string> fields(const std::string& line) {
  std::map<std::string, std::string> out;
  std::istringstream in(line);
  std::string word;
  in >> out[""];
  while (in >> word) {
    const size_t eq = word.find('=');
    if (eq != std::string::npos) out[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return out;
}

std::vector<std::map<std::string, std::string>> records(const std::string& text, const std::string& kind) {
  std::vector<std::map<std::string, std::string>> out;
  for (const std::string& l : lines_of(text)) {
    auto f = fields(l);
    if (f[""] == kind) out.push_back(f);
  }
  return out;
}

struct VisFixture : ::testing::Test {
  ScratchDir dir;
  std::string exe = dir.file("Winamp.exe");
  BackgroundProcess process;
  HWND player = nullptr;
  void SetUp() override {
    ASSERT_TRUE(copy_file(out_path("tools\\standin.exe"), exe));
    for (const char* dll : {"probe_vis.dll", "probe_vis_quits.dll", "probe_vis_stuck.dll", "probe_dsp.dll"})
      ASSERT_TRUE(copy_file(out_path(std::string("tools\\tests\\") + dll), dir.file(dll)));
  }
  void start(const std::string& args) {
    ASSERT_TRUE(process.start(quote(exe) + " play --log " + quote(dir.file("log.txt")) + " " + args, dir.file("out.txt")));
    player = wait_for_class_window(kPlayerWindowClass, process.id(), kWaitMs);
    ASSERT_NE(player, nullptr) << read_file(dir.file("out.txt"));
  }
  std::string vis_log() { return read_file(dir.file("vis.log")); }
  size_t playing_renders() {
    size_t n = 0;
    for (auto& r : records(vis_log(), "render")) n += r["rate"] == "44100" && r["max0"] != "0";
    return n;
  }
};

TEST_F(VisFixture, RunsTheModuleOnItsThreadWithTheMusicPlayingNow) {
  ASSERT_TRUE(write_pcm_wav_file(dir.file("sine.wav"), sine_clip(3)));
  // The manual clock holds the song at one moment, however slowly this machine runs.
  start("--clock manual --dsp " + quote(dir.file("probe_dsp.dll")) + " --vis " + quote(dir.file("probe_vis.dll")) +
        " " + quote(dir.file("sine.wav")));
  EXPECT_EQ(ipc(player, 1500, kIpcJumpToTime), 0);
  EXPECT_TRUE(eventually([&] { return playing_renders() >= 30; })) << tail_of(vis_log());

  // Configuration (of the visualization and the DSP modules) runs on the player's window thread.
  PostMessageA(player, WM_COMMAND, kConfigButton, 0);
  EXPECT_TRUE(eventually([&] { return !records(vis_log(), "config").empty(); }));
  EXPECT_TRUE(eventually([&] {
    const auto calls = lines_of(read_file(dir.file("calls.log")));
    return std::find(calls.begin(), calls.end(), "config") != calls.end();
  }));

  // A key pressed in the plug-in's window reaches the player: C pauses.
  const HWND vis_window = wait_for_class_window("ProbeVisWnd", process.id(), kWaitMs);
  ASSERT_NE(vis_window, nullptr);
  PostMessageA(vis_window, WM_KEYDOWN, 'C', 1);
  EXPECT_TRUE(eventually([&] { return ipc(player, 0, kIpcIsPlaying) == 3; }));
  EXPECT_NE(read_file(dir.file("log.txt")).find("key down 0x43"), std::string::npos);

  const DWORD window_thread = GetWindowThreadProcessId(player, nullptr);
  EXPECT_EQ(process.close(), 0u);

  const std::string text = vis_log();
  auto inits = records(text, "init");
  ASSERT_EQ(inits.size(), 1u) << tail_of(text);
  EXPECT_EQ(text.substr(0, text.find('\n')).find("init parent=Winamp v1.x instance=1"), 0u) << tail_of(text);
  const std::string vis_thread = inits[0]["thread"];
  EXPECT_NE(vis_thread, std::to_string(window_thread));
  auto configs = records(text, "config");
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_EQ(configs[0]["thread"], std::to_string(window_thread));

  auto renders = records(text, "render");
  size_t playing = 0, right_bins = 0, after_dsp = 0;
  for (auto r : renders) {
    EXPECT_EQ(r["thread"], vis_thread);
    if (r["rate"] != "44100" || r["channels"] != "2" || r["max0"] == "0") continue;
    ++playing;
    right_bins += r["peak0"] == "100" && r["peak1"] == "200";
    after_dsp += std::stoi(r["mean0"]) < 0;  // the probe DSP inverts: the offset turns negative
  }
  EXPECT_GE(playing, 30u);
  // A frame may straddle the start or a jump; nearly all see the sines in their bins.
  EXPECT_GE(right_bins * 10, playing * 9) << tail_of(text);
  EXPECT_GE(after_dsp * 10, playing * 9) << tail_of(text);

  // A steady rate: never faster than 30 frames per second on average, and no bursts.
  ASSERT_GE(renders.size(), 2u);
  std::vector<long long> gaps;
  for (size_t i = 1; i < renders.size(); ++i)
    gaps.push_back(std::stoll(renders[i]["ms"]) - std::stoll(renders[i - 1]["ms"]));
  const long long span = std::stoll(renders.back()["ms"]) - std::stoll(renders.front()["ms"]);
  std::sort(gaps.begin(), gaps.end());
  const double fps = span > 0 ? 1000.0 * static_cast<double>(gaps.size()) / static_cast<double>(span) : 0;
  std::printf("visualization: %zu render calls, %.1f per second, median gap %lld ms\n", renders.size(), fps,
              gaps[gaps.size() / 2]);
  RecordProperty("render_fps", std::to_string(fps));
  // The span is measured from when the probe ran, not from when the frames were due: a late first frame
  // shortens it by up to a period, so the bound allows that much over 30 (a free-running loop is far above).
  EXPECT_LE(fps, 32.0);
  EXPECT_GE(gaps[gaps.size() / 2], 28);

  // Quit on the module's thread when the player closes, then the library is unloaded.
  const auto all = lines_of(text);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], "quit thread=" + vis_thread);
  EXPECT_EQ(all.back(), "unloaded");

  // The DSP module ran in the same playback.
  const std::string calls = read_file(dir.file("calls.log"));
  EXPECT_NE(calls.find("start rate=44100 channels=2"), std::string::npos);
  EXPECT_NE(calls.find("process frames=576 channels=2"), std::string::npos);
}

TEST_F(VisFixture, AModuleThatAsksToQuitIsUnloadedAndCanStartAgain) {
  start("--clock manual --vis " + quote(dir.file("probe_vis_quits.dll")));
  EXPECT_TRUE(eventually([&] { return vis_log().find("unloaded") != std::string::npos; })) << tail_of(vis_log());
  EXPECT_TRUE(eventually([&] {
    return read_file(dir.file("log.txt")).find("vis ended by the plug-in") != std::string::npos;
  }));
  EXPECT_EQ(records(vis_log(), "render").size(), 10u);
  EXPECT_EQ(ipc(player, 0, kIpcGetVersion), kDefaultPlayerVersion);  // the player goes on

  // The "Vis" button starts it again.
  PostMessageA(player, WM_COMMAND, kVisButton, 0);
  EXPECT_TRUE(eventually([&] { return records(vis_log(), "init").size() == 2 && records(vis_log(), "unloaded").size() == 2; }))
      << tail_of(vis_log());
  EXPECT_EQ(process.close(), 0u);
  const auto all = lines_of(vis_log());
  // init, 10 renders, quit, unloaded; twice.
  ASSERT_EQ(all.size(), 26u) << tail_of(vis_log());
  EXPECT_EQ(all[11].rfind("quit", 0), 0u);
  EXPECT_EQ(all[12], "unloaded");
  EXPECT_EQ(all[24].rfind("quit", 0), 0u);
}

// The "ended" notice is a window message any process can post: one that does not come from the
// thread changes nothing, and the Vis button and closing still stop the module.
TEST_F(VisFixture, AForgedEndedNoticeLeavesTheModuleRunningAndStoppable) {
  start("--clock manual --vis " + quote(dir.file("probe_vis.dll")));
  EXPECT_TRUE(eventually([&] { return records(vis_log(), "render").size() >= 3; })) << tail_of(vis_log());
  PostMessageA(player, WM_APP + 1, 1, 0);  // the first thread's generation
  PostMessageA(player, WM_COMMAND, kVisButton, 0);
  EXPECT_TRUE(eventually([&] { return vis_log().find("unloaded") != std::string::npos; })) << tail_of(vis_log());
  EXPECT_EQ(process.close(), 0u);
}

// A module stuck in its render call is reported and left behind; the player still closes.
TEST_F(VisFixture, AModuleStuckInRenderDoesNotKeepThePlayerFromClosing) {
  start("--clock manual --vis " + quote(dir.file("probe_vis_stuck.dll")));
  EXPECT_TRUE(eventually([&] { return vis_log().find("stuck") != std::string::npos; })) << tail_of(vis_log());
  PostMessageA(player, WM_CLOSE, 0, 0);
  DWORD code = 1;
  EXPECT_TRUE(process.wait(kWaitMs, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_NE(read_file(dir.file("log.txt")).find("the visualization plug-in did not stop in time: left running"),
            std::string::npos)
      << read_file(dir.file("log.txt"));
}

}  // namespace
