// The real dsp_cathedra.dll under Wine: loaded as the player loads it, configured through its
// dialog from a second thread while this thread plays, and run through the stand-in player.
// What the settings and Apply do is the native tests' matter; these check the wiring.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "cathedra/tests/stream_lag.h"
#include "cathedra/win32/resource.h"
#include "common/pcm_wav.h"
#include "common/testing/random_samples.h"
#include "common/testing/wav_builder.h"
#include "player_api/winamp_dsp.h"
#include "tests/wine_support/layout_check.h"
#include "tests/wine_support/loaded_dsp.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;

namespace {

void write_wav(const std::string& path, int channels, const std::vector<int16_t>& samples) {
  ASSERT_TRUE(write_pcm_wav_file(path, PcmClip{44100, channels, samples})) << path;
}

// A 64-frame mono response with one impulse (N = 128, L = 64).
void write_impulse(const std::string& path, size_t at, int16_t value) {
  std::vector<int16_t> s(64, 0);
  s[at] = value;
  write_wav(path, 1, s);
}

std::vector<int16_t> noise(size_t frames, unsigned seed) { return random_samples(frames * 2, seed, -8000, 8000); }

DWORD WINAPI config_thread(void* param) {
  auto* m = static_cast<WinampDSPModule*>(param);
  m->config(m);
  return 0;
}

// The plug-in copied into a scratch folder of its own, so its "plugin.ini" is the test's alone.
class CathedraDll : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dll_.load());
    header_ = dll_.header;
    module_ = dll_.module;
    ini_ = dll_.ini();
  }

  void play(std::vector<int16_t>& s) {
    const size_t frames = s.size() / 2;
    for (size_t done = 0; done < frames; done += 576)
      dll_.process(s.data() + done * 2, static_cast<int>(std::min<size_t>(576, frames - done)));
  }
  // The configuration entry on a thread of its own, as the player runs it.
  HANDLE start_config() { return CreateThread(nullptr, 0, config_thread, module_, 0, nullptr); }

  ScratchDir dir_;
  LoadedDsp dll_{dir_, "dsp_cathedra.dll"};
  std::string ini_;
  WinampDSPHeader* header_ = nullptr;
  WinampDSPModule* module_ = nullptr;
};

TEST_F(CathedraDll, HeaderAndModuleRecords) {
  EXPECT_EQ(header_->version, 16);
  EXPECT_STREQ(header_->description, "Cathedra 1.0.0");
  EXPECT_STREQ(module_->description, "Cathedra 1.0.0");
  EXPECT_EQ(header_->get_module(1), nullptr);
}

TEST_F(CathedraDll, ConfigBeforeInitShowsTheMessage) {
  HANDLE thread = start_config();
  const HWND box = wait_for_window(GetThreadId(thread), "Cathedra Setup");
  ASSERT_NE(box, nullptr);
  char text[200] = "";
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  EXPECT_STREQ(text, "Cathedra must be loaded to be configured.");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(WaitForSingleObject(thread, kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(thread);
}

void set_slider(HWND dialog, int id, int position) {
  const HWND slider = GetDlgItem(dialog, id);
  SendMessageA(slider, TBM_SETPOS, TRUE, position);
  SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(slider));
}

// Whether `control` lies inside the group box captioned `group`, clear of its frame.
bool inside_group(HWND dialog, HWND control, const char* group) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (window_text(child) != group) continue;
    RECT g, c;
    GetWindowRect(child, &g);
    GetWindowRect(control, &c);
    return c.left > g.left && c.right < g.right && c.top > g.top && c.bottom < g.bottom;
  }
  return false;
}

// Whether a check box's text fits beside its box in the dialog's font, with room to spare.
bool text_fits(HWND check_box) {
  const std::string text = window_text(check_box);
  HDC dc = GetDC(check_box);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(check_box, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(check_box, dc);
  RECT r;
  GetClientRect(check_box, &r);
  const int box = GetSystemMetrics(SM_CXMENUCHECK) + 6;
  return extent.cx + box + extent.cy <= r.right;  // a line's height of margin
}

void click(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TEST_F(CathedraDll, LayoutOfTheSetupDialogFits) {
  ASSERT_EQ(module_->init(module_), 0);
  HANDLE thread = start_config();
  const HWND dialog = wait_for_window(GetThreadId(thread), "Cathedra Module Setup");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(layout_faults(dialog), std::vector<std::string>{});
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(WaitForSingleObject(thread, kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(thread);
  module_->quit(module_);
}

TEST_F(CathedraDll, DialogAppliesWhileThePlayerPlays) {
  const std::string response = dir_.file("cathedra_ir.wav");
  write_impulse(response, 0, 16384);
  WritePrivateProfileStringA("Cathedra", "CathFile", response.c_str(), ini_.c_str());
  ASSERT_EQ(module_->init(module_), 0);
  module_->start(module_);
  std::vector<int16_t> warm = noise(576 * 4, 1);
  play(warm);

  HANDLE thread = start_config();
  const HWND dialog = wait_for_window(GetThreadId(thread), "Cathedra Module Setup");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(window_text(GetDlgItem(dialog, IDC_FILE1_NAME)), "cathedra_ir.wav");
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_GAIN), TBM_GETRANGEMAX, 0, 0), 200);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_GAIN), TBM_GETPOS, 0, 0), 100);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOAD2)));
  CheckDlgButton(dialog, IDC_SPATIAL, BST_CHECKED);
  click(dialog, IDC_SPATIAL);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOAD2)));
  CheckDlgButton(dialog, IDC_SPATIAL, BST_UNCHECKED);
  click(dialog, IDC_SPATIAL);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_FILE2_NAME)));

  // The file changes on disk; the sliders move; Apply hands the new settings to the playing
  // plug-in, which reads the file again (the gain changed).
  write_impulse(response, 10, 16384);
  set_slider(dialog, IDC_MIX, 20);
  set_slider(dialog, IDC_GAIN, 120);
  click(dialog, IDC_APPLY);
  std::vector<int16_t> in = noise(576 * 8, 3), out = in;
  play(out);
  EXPECT_EQ(lag_of(in, out, 2 * 576), 74) << "Apply reached the plug-in";

  // Low latency: the impulse at frame 10 is heard 10 frames late, no longer 64 + 10.
  const HWND low_latency = GetDlgItem(dialog, IDC_LOW_LATENCY);
  EXPECT_EQ(window_text(low_latency), "Low latency");
  EXPECT_TRUE(inside_group(dialog, low_latency, "Parameters"));
  EXPECT_TRUE(text_fits(low_latency));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOW_LATENCY), BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_LOW_LATENCY, BST_CHECKED);
  click(dialog, IDC_LOW_LATENCY);
  click(dialog, IDC_APPLY);
  play(out = in);  // the first call arms the check, the second rebuilds
  out = in;
  play(out);
  EXPECT_EQ(lag_of(in, out, 576), 10) << "the low-latency engine runs";

  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_HELP_ABOUT, BN_CLICKED), 0);
  const HWND about = wait_for_window(GetThreadId(thread), "About Cathedra");
  ASSERT_NE(about, nullptr);
  PostMessageA(about, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(eventually([&] { return !IsWindow(about); }));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(WaitForSingleObject(thread, kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(thread);

  module_->quit(module_);
  EXPECT_EQ(GetPrivateProfileIntA("Cathedra", "CathGain", -1, ini_.c_str()), 120);
  EXPECT_EQ(GetPrivateProfileIntA("Cathedra", "CathMix", -1, ini_.c_str()), 20);
  EXPECT_EQ(GetPrivateProfileIntA("Cathedra", "CathQuadMode", -1, ini_.c_str()), 0);
  EXPECT_EQ(GetPrivateProfileIntA("Cathedra", "CathLowLatency", -1, ini_.c_str()), 1);
}

// The response forms a user's files come in: a 64-frame mono impulse response.
std::vector<uint8_t> response_bytes(const std::vector<int16_t>& samples, const char* form) {
  wavtest::FmtFields f;
  f.channels = 1;
  const std::vector<uint8_t> data = wavtest::pcm16_bytes(samples);
  if (std::string(form) == "extensible") {
    f.tag = 0xFFFE;
    return wavtest::WavBuilder().fmt(f).data(data).bytes();
  }
  if (std::string(form) == "odd LIST chunk") {
    const std::vector<uint8_t> info = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0, 't', 'o', 'o', 'l', 0};
    return wavtest::WavBuilder().padded_chunk("LIST", info).fmt(f).data(data).bytes();
  }
  return wavtest::WavBuilder().fmt(f).data(data).bytes();
}

// A fresh copy of the plug-in (not the one this process holds) in a folder of its own, rendering
// files through the stand-in player.
class StandinRender {
 public:
  StandinRender() : dll_(dir_.file("dsp_cathedra.dll")), ini_(dir_.file("plugin.ini")) {
    EXPECT_TRUE(copy_file(out_path("Plugins\\dsp_cathedra.dll"), dll_));
  }
  const ScratchDir& dir() const { return dir_; }
  void set(const char* key, const std::string& value) { WritePrivateProfileStringA("Cathedra", key, value.c_str(), ini_.c_str()); }
  int saved(const char* key) const { return static_cast<int>(GetPrivateProfileIntA("Cathedra", key, -1, ini_.c_str())); }
  std::string info() const { return run_process(standin() + " info " + quote(dll_)).output; }
  // The stream through the plug-in, as the stand-in renders it.
  PcmClip render(const PcmClip& input) {
    const std::string in_path = dir_.file("in.wav"), out_file = dir_.file("out.wav");
    EXPECT_TRUE(write_pcm_wav_file(in_path, input));
    const ProcessResult r = run_process(standin() + " render --dsp " + quote(dll_) + " " + quote(in_path) + " " + quote(out_file));
    EXPECT_EQ(r.exit_code, 0u) << r.output;
    PcmClip rendered;
    std::string error;
    EXPECT_TRUE(read_pcm_wav_file(out_file, rendered, error)) << error;
    return rendered;
  }

 private:
  static std::string standin() { return quote(out_path("tools\\standin.exe")); }
  ScratchDir dir_;
  std::string dll_, ini_;
};

TEST(CathedraStandin, RendersEveryFileFormWithEitherEngine) {
  struct {
    const char* form;
    int low_latency;
    size_t delay;
  } cases[] = {{"plain", 0, 64}, {"extensible", 1, 0}, {"odd LIST chunk", 0, 64}};
  StandinRender standin;
  EXPECT_NE(standin.info().find("Cathedra 1.0.0"), std::string::npos);
  std::vector<int16_t> impulse(64, 0);
  impulse[0] = 32767;
  const std::vector<int16_t> input = noise(44100, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string response = standin.dir().file("unit.wav");
    ASSERT_TRUE(wavtest::write_file(response, response_bytes(impulse, c.form)));
    standin.set("CathFile", response);
    standin.set("CathLowLatency", std::to_string(c.low_latency));
    const std::vector<int16_t> output = standin.render(PcmClip{44100, 2, input}).samples;
    ASSERT_EQ(output.size(), input.size());
    for (size_t i = 0; i < c.delay * 2; ++i) ASSERT_EQ(output[i], 0) << i;
    for (size_t i = c.delay * 2; i < output.size(); ++i) ASSERT_NEAR(output[i], input[i - c.delay * 2], 1) << i;
    // Quit wrote the settings back.
    EXPECT_EQ(standin.saved("CathGain"), 100);
    EXPECT_EQ(standin.saved("CathLowLatency"), c.low_latency);
  }
}

// A -6 dB 440 Hz tone of half a second, then silence, at `rate`.
std::vector<int16_t> tone(int rate) {
  std::vector<int16_t> s(static_cast<size_t>(rate) * 2 * 2, 0);
  for (int i = 0; i < rate / 2; ++i)
    s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(16384 * std::sin(2 * std::numbers::pi * 440 * i / rate));
  return s;
}

struct Loudness {
  int clipped = 0, peak = 0;
  double tail_seconds = 0;  // after the tone, until the output stays 40 dB below its peak
};

Loudness loudness(const std::vector<int16_t>& out, int rate) {
  Loudness l;
  for (int16_t v : out) {
    l.clipped += v == 32767 || v == -32768;
    l.peak = std::max(l.peak, std::abs(static_cast<int>(v)));
  }
  size_t last_loud = 0;
  for (size_t i = 0; i < out.size(); ++i)
    if (std::abs(static_cast<int>(out[i])) * 100 > l.peak) last_loud = i / 2;
  l.tail_seconds = static_cast<double>(last_loud) / rate - 0.5;
  return l;
}

// A song at 48 or 96 kHz through a 44.1 kHz response sounds as it does at 44.1 kHz.
TEST_F(CathedraDll, FasterStreamsSoundAsAt44100) {
  const size_t frames = 19845;  // 0.45 s, dying away by 60 dB
  std::vector<int16_t> room = random_samples(frames * 2, 8, -20000, 20000);
  for (size_t i = 0; i < room.size(); ++i)
    room[i] = static_cast<int16_t>(room[i] * 0.085 * std::exp(-6.9 * static_cast<double>(i / 2) / frames));
  const std::string response = dir_.file("room.wav");
  write_wav(response, 2, room);
  WritePrivateProfileStringA("Cathedra", "CathFile", response.c_str(), ini_.c_str());
  WritePrivateProfileStringA("Cathedra", "CathMix", "70", ini_.c_str());
  WritePrivateProfileStringA("Cathedra", "CathLowLatency", "1", ini_.c_str());
  ASSERT_EQ(module_->init(module_), 0);
  auto render = [&](int rate) {
    module_->sample_rate = rate;
    module_->start(module_);
    std::vector<int16_t> s = tone(rate);
    play(s);
    return loudness(s, rate);
  };
  const Loudness reference = render(44100);
  ASSERT_EQ(reference.clipped, 0);
  ASSERT_GT(reference.peak, 20000);
  for (int rate : {48000, 96000}) {
    SCOPED_TRACE(rate);
    const Loudness l = render(rate);
    EXPECT_EQ(l.clipped, 0);
    EXPECT_NEAR(l.peak, reference.peak, reference.peak * 0.05);
    EXPECT_NEAR(l.tail_seconds, reference.tail_seconds, reference.tail_seconds * 0.04);
  }
  module_->quit(module_);
}

}  // namespace
