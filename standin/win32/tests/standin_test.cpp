// The stand-in player run as a program: how it calls a plug-in, and what it says about bad input.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "common/pcm_wav.h"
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
      "init parent=1 instance=1", "title agrees", "start rate=22050 channels=2",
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
      {probe, dir.file("8bit.wav"), "8-bit PCM: only 16-bit PCM is played"},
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

// A chunk size near 4 GiB, as a signed 32-bit offset, points backwards: the reader must still end.
// 48 bytes: RIFF header, a "fmt " chunk claiming 0xFFFFFFF8 bytes, its 16 bytes, a data chunk.
TEST_F(ProbeFixture, AHugeChunkSizeEndsTheReadInsteadOfLooping) {
  const std::string probe = dll("probe_dsp.dll");
  std::string wav;
  const unsigned char bytes[48] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                   0xF8, 0xFF, 0xFF, 0xFF, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0,
                                   4, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 2, 0};
  wav.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
  ASSERT_TRUE(write_file(dir.file("in.wav"), wav));
  // A bound well inside the test's own time limit, so that a loop shows as this failure.
  const ProcessResult r = run_process(standin() + " render --dsp " + quote(probe) + " " + quote(dir.file("in.wav")) +
                                          " " + quote(dir.file("out.wav")),
                                      kPatienceMs);
  ASSERT_FALSE(r.timed_out) << "the reader looped on a 48-byte file";
  EXPECT_EQ(r.exit_code, 1u) << r.output;
  EXPECT_NE(r.output.find("no data chunk"), std::string::npos) << r.output;
}

// What a user gets wrong on the command line is named, and nothing is rendered.
TEST_F(ProbeFixture, OptionMistakesAreNamed) {
  const std::string probe = dll("probe_dsp.dll");
  ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), clip_of(2, 10)));
  const std::string in = quote(dir.file("in.wav")), out = quote(dir.file("out.wav"));
  struct Case {
    std::string arguments, expected;
  } cases[] = {
      {"render " + in + " " + out + " --dsp", "missing value after --dsp"},
      {"render --block 10x --dsp " + quote(probe) + " " + in + " " + out, "--block wants 1..65536 frames, not 10x"},
      {"render --block 0 --dsp " + quote(probe) + " " + in + " " + out, "--block wants 1..65536 frames, not 0"},
      {"render --dsp " + quote(probe) + " " + in + " " + in, "IN and OUT are the same file"},
      {"render --dsp " + quote(probe) + " " + in + " " + quote(dir.file("IN.WAV")), "IN and OUT are the same file"},
      {"render --dsp " + quote(probe) + " " + in, "render wants two files"},
      {"rendr --dsp " + quote(probe) + " " + in + " " + out, "unknown command rendr"},
      {"democlip " + out + " 0", "democlip SECONDS wants a number above 0 and at most 3600, not 0"},
      {"democlip " + out + " -5", "democlip SECONDS wants a number above 0 and at most 3600, not -5"},
      {"democlip " + out + " abc", "democlip SECONDS wants a number above 0 and at most 3600, not abc"},
      {"democlip " + out + " 100000", "democlip SECONDS wants a number above 0 and at most 3600, not 100000"},
      {"play --vis", "missing value after --vis"},
  };
  const std::string original = read_file(dir.file("in.wav"));
  for (const Case& c : cases) {
    const ProcessResult r = run_process(standin() + " " + c.arguments);
    EXPECT_EQ(r.exit_code, 2u) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find("standin: " + c.expected), std::string::npos) << c.arguments << "\n" << r.output;
    EXPECT_FALSE(file_exists(dir.file("out.wav"))) << c.arguments;
  }
  EXPECT_EQ(read_file(dir.file("in.wav")), original);
}

// A later --dsp that cannot be loaded ends the render, and the plug-ins already initialised are
// told to quit first (they save their settings there).
TEST_F(ProbeFixture, AFailingLaterPluginQuitsTheOnesBeforeIt) {
  const std::string probe = dll("probe_dsp.dll");
  ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), clip_of(2, 10)));
  const ProcessResult r = render("--dsp " + quote(probe) + " --dsp " + quote(dir.file("missing.dll")));
  EXPECT_EQ(r.exit_code, 1u) << r.output;
  EXPECT_NE(r.output.find("plug-in not found"), std::string::npos) << r.output;
  const std::vector<std::string> calls = lines_of(read_file(dir.file("calls.log")));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "init parent=1 instance=1");
  EXPECT_EQ(calls.back(), "quit");
}

// Many of today's tools write 16-bit PCM in the extensible form; a file cut short plays what it
// has and says so once.
TEST_F(ProbeFixture, ReadsExtensiblePcmAndSaysWhenTheDataIsCutShort) {
  const std::string probe = dll("probe_dsp.dll");
  PcmClip clip = clip_of(2, 100);
  ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), clip));
  std::string plain = read_file(dir.file("in.wav"));
  // The same samples behind a 40-byte extensible "fmt " chunk with the PCM subformat.
  std::string ext = plain.substr(0, 16) + std::string("\x28\0\0\0\xFE\xFF", 6) + plain.substr(22, 14) +
                    std::string("\x16\0\x10\0\x03\0\0\0\x01\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 24) +
                    plain.substr(36);
  ASSERT_TRUE(write_file(dir.file("in.wav"), ext.substr(0, ext.size() - 40)));  // the last 10 frames are missing
  const ProcessResult r = render("--dsp " + quote(probe));
  ASSERT_EQ(r.exit_code, 0u) << r.output;
  const std::string note = "the file is cut short: its data chunk lacks 40 bytes; the 90 frames that are there are used";
  const size_t at = r.output.find(note);
  EXPECT_NE(at, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(note, at + 1), std::string::npos) << "said once";
  PcmClip out;
  std::string error;
  ASSERT_TRUE(read_pcm_wav_file(dir.file("out.wav"), out, error)) << error;
  ASSERT_EQ(out.frames(), 90u);
  for (size_t i = 0; i < out.samples.size(); ++i) ASSERT_EQ(out.samples[i], static_cast<int16_t>(~clip.samples[i]));
}

}  // namespace
