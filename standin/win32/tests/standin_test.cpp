// The stand-in player run as a program: how it calls a plug-in, and what it says about bad input.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "standin/pcm_wav.h"
#include "standin/win32/tests/player_driver.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;

namespace {

std::string standin() { return quote(out_path("tools\\standin.exe")); }

PcmClip clip_of(int channels, int frames) {
  PcmClip c;
  c.channels = channels;
  c.sample_rate = 22050;
  for (int i = 0; i < frames * channels; ++i) c.samples.push_back(static_cast<int16_t>(i * 13 - 5000));
  return c;
}

using player_driver::lines_of;

struct ProbeFixture : ::testing::Test {
  ScratchDir dir;
  std::string dll(const char* name) {
    const std::string to = dir.file(name);
    EXPECT_TRUE(copy_file(out_path(std::string("tools\\tests\\") + name), to)) << name;
    return to;
  }
  // `standin render OPTIONS in.wav out.wav`, both files in the scratch folder.
  ProcessResult render(const std::string& options) {
    return run_process(standin() + " render " + options + " " + quote(dir.file("in.wav")) + " " +
                       quote(dir.file("out.wav")));
  }
  // A short stereo clip rendered through the test plug-in `name`, its configuration entry first;
  // the render must succeed.
  void render_after_config(const char* name) {
    const std::string plugin = dll(name);
    ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), clip_of(2, 10)));
    const ProcessResult r = render("--config --dsp " + quote(plugin));
    ASSERT_EQ(r.exit_code, 0u) << r.output;
  }
};

TEST_F(ProbeFixture, RendersBlockByBlockInThePlayersOrder) {
  const std::string probe = dll("probe_dsp.dll");
  ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), clip_of(2, 1300)));
  const ProcessResult r = render("--dsp " + quote(probe));
  ASSERT_EQ(r.exit_code, 0u) << r.output;
  const std::vector<std::string> expected = {
      "init parent=1 instance=1", "start rate=22050 channels=2",
      "process frames=576 channels=2", "spectrum1 nonzero=0", "spectrum2 nonzero=0",
      "process frames=576 channels=2", "spectrum1 nonzero=0", "spectrum2 nonzero=0",
      "process frames=148 channels=2", "spectrum1 nonzero=0", "spectrum2 nonzero=0",
      "quit"};
  EXPECT_EQ(lines_of(read_file(dir.file("calls.log"))), expected);
  PcmClip out;
  std::string error;
  ASSERT_TRUE(read_pcm_wav_file(dir.file("out.wav"), out, error)) << error;
  const PcmClip in = clip_of(2, 1300);
  ASSERT_EQ(out.samples.size(), in.samples.size());
  for (size_t i = 0; i < in.samples.size(); ++i) ASSERT_EQ(out.samples[i], static_cast<int16_t>(~in.samples[i]));
}

TEST_F(ProbeFixture, ChainsPluginsAndHonoursTheBlockSize) {
  const std::string probe = dll("probe_dsp.dll");
  ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), clip_of(1, 100)));
  // The same plug-in twice inverts twice: the output is the input again.
  const ProcessResult r = render("--block 64 --dsp " + quote(probe) + " --dsp " + quote(probe));
  ASSERT_EQ(r.exit_code, 0u) << r.output;
  PcmClip out;
  std::string error;
  ASSERT_TRUE(read_pcm_wav_file(dir.file("out.wav"), out, error)) << error;
  EXPECT_EQ(out.samples, clip_of(1, 100).samples);
  EXPECT_NE(read_file(dir.file("calls.log")).find("process frames=36 channels=1"), std::string::npos);
}

TEST_F(ProbeFixture, ConfigOptionRunsTheConfigurationEntry) {
  ASSERT_NO_FATAL_FAILURE(render_after_config("probe_dsp.dll"));
  EXPECT_NE(read_file(dir.file("calls.log")).find("config"), std::string::npos);
}

// A configuration window that is slow to close (seconds, as under emulation) is waited for: the
// plug-in quits only after its configuration entry has returned, and is not unloaded under it.
TEST_F(ProbeFixture, WaitsForASlowConfigurationWindowBeforeQuitting) {
  ASSERT_NO_FATAL_FAILURE(render_after_config("probe_slow_close.dll"));
  const std::vector<std::string> calls = lines_of(read_file(dir.file("calls.log")));
  const auto ended = std::find(calls.begin(), calls.end(), "config ended");
  const auto quit = std::find(calls.begin(), calls.end(), "quit");
  ASSERT_NE(ended, calls.end()) << read_file(dir.file("calls.log"));
  ASSERT_NE(quit, calls.end()) << read_file(dir.file("calls.log"));
  EXPECT_LT(ended - calls.begin(), quit - calls.begin()) << "quit while the configuration entry still ran";
}

// A scripted press that cannot be made is a failed render: the probe's configuration entry opens no
// window, and a press due after the stream has ended is never made either.
TEST_F(ProbeFixture, AClickThatCannotBeDeliveredFailsTheRender) {
  const std::string probe = dll("probe_dsp.dll");
  ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), clip_of(2, 2000)));
  struct Case {
    std::string options, expected;
    unsigned exit_code;
  } cases[] = {
      {"--config --click 1101@0", "--click 1101@0: no control 1101 in the configuration windows", 1},
      {"--config --click 1101@50", "--click 1101@50: the stream ended before", 1},
      {"--click 1101@0", "--click needs --config", 2},
  };
  for (const Case& c : cases) {
    DeleteFileA(dir.file("out.wav").c_str());
    const ProcessResult r = render(c.options + " --dsp " + quote(probe));
    EXPECT_EQ(r.exit_code, c.exit_code) << c.options << "\n" << r.output;
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    EXPECT_EQ(GetFileAttributesA(dir.file("out.wav").c_str()), INVALID_FILE_ATTRIBUTES) << "no output after a failure";
  }
}

TEST_F(ProbeFixture, InfoListsHeaderAndModules) {
  const ProcessResult r = run_process(standin() + " info " + quote(dll("probe_dsp.dll")));
  ASSERT_EQ(r.exit_code, 0u) << r.output;
  EXPECT_NE(r.output.find("header version 16: Probe DSP"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("module 0: Probe module"), std::string::npos) << r.output;
}

TEST_F(ProbeFixture, ReportsBadInputClearly) {
  const std::string probe = dll("probe_dsp.dll");
  const std::string no_export = dll("probe_no_export.dll");
  const std::string wrong_version = dll("probe_v15.dll");
  ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), clip_of(2, 10)));
  std::string eight_bit = read_file(dir.file("in.wav"));
  eight_bit[34] = 8;
  ASSERT_TRUE(write_file(dir.file("8bit.wav"), eight_bit));
  ASSERT_TRUE(write_file(dir.file("text.wav"), "hello, this is not audio"));
  struct Case {
    std::string dll, in, expected;
  } cases[] = {
      {dir.file("missing.dll"), dir.file("in.wav"), "plug-in not found"},
      {no_export, dir.file("in.wav"), "no winampDSPGetHeader or winampDSPGetHeader2 export"},
      {wrong_version, dir.file("in.wav"), "unsupported DSP header version 15 (expected 16)"},
      {probe, dir.file("missing.wav"), "cannot open file"},
      {probe, dir.file("8bit.wav"), "only 16-bit samples are read"},
      {probe, dir.file("text.wav"), "not a WAV file"},
  };
  for (const Case& c : cases) {
    const ProcessResult r =
        run_process(standin() + " render --dsp " + quote(c.dll) + " " + quote(c.in) + " " + quote(dir.file("o.wav")));
    EXPECT_EQ(r.exit_code, 1u) << r.output;
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
  }
  const ProcessResult usage = run_process(standin() + " render " + quote(dir.file("in.wav")));
  EXPECT_EQ(usage.exit_code, 2u);
  EXPECT_NE(usage.output.find("usage:"), std::string::npos);
}

}  // namespace
