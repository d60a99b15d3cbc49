// The real dsp_cathedra.dll under Wine: loaded as the player loads it, configured through its
// dialog from a second thread while this thread plays, and run through the stand-in player.
// What the settings and Apply do is the native tests' matter; these check the wiring.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cathedra/tests/stream_lag.h"
#include "cathedra/win32/resource.h"
#include "common/pcm_wav.h"
#include "common/testing/random_samples.h"
#include "player_api/winamp_dsp.h"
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
    for (size_t done = 0; done < s.size() / 2; done += 576) dll_.process(s.data() + done * 2, 576);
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

void click(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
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
}

// A fresh copy of the plug-in (not the one this process holds) rendered by the stand-in player.
TEST(CathedraStandin, RendersThroughTheStandIn) {
  ScratchDir dir;
  const std::string dll = dir.file("dsp_cathedra.dll"), ini = dir.file("plugin.ini");
  ASSERT_TRUE(copy_file(out_path("Plugins\\dsp_cathedra.dll"), dll));
  const std::string standin = quote(out_path("tools\\standin.exe"));
  ProcessResult r = run_process(standin + " info " + quote(dll));
  ASSERT_EQ(r.exit_code, 0u) << r.output;
  EXPECT_NE(r.output.find("Cathedra 1.0.0"), std::string::npos) << r.output;

  const std::string response = dir.file("unit.wav");
  write_impulse(response, 0, 32767);
  WritePrivateProfileStringA("Cathedra", "CathFile", response.c_str(), ini.c_str());
  const std::vector<int16_t> input = noise(44100, 4);
  const std::string in_path = dir.file("in.wav"), out_file = dir.file("out.wav");
  write_wav(in_path, 2, input);
  r = run_process(standin + " render --dsp " + quote(dll) + " " + quote(in_path) + " " + quote(out_file));
  ASSERT_EQ(r.exit_code, 0u) << r.output;
  PcmClip rendered;
  std::string error;
  ASSERT_TRUE(read_pcm_wav_file(out_file, rendered, error)) << error;
  const std::vector<int16_t>& output = rendered.samples;
  ASSERT_EQ(output.size(), input.size());
  for (size_t i = 0; i < 64 * 2; ++i) ASSERT_EQ(output[i], 0) << i;
  for (size_t i = 64 * 2; i < output.size(); ++i) ASSERT_NEAR(output[i], input[i - 64 * 2], 1) << i;
  // Quit wrote the settings back.
  EXPECT_EQ(GetPrivateProfileIntA("Cathedra", "CathGain", -1, ini.c_str()), 100);
}

}  // namespace
