// dsp_zandor.dll loaded the way the player loads it: export and records, the message before
// Init, the setup dialog driven by its controls and keys while blocks are processed on another
// thread, the settings file, and rendering through the stand-in player.
#include "zandor_wine_harness.h"

namespace {

TEST(ZandorDll, ExportAndRecords) {
  ScratchDir dir;
  LoadedZandor z(dir);
  ASSERT_NO_FATAL_FAILURE(z.load());
  EXPECT_EQ(z.header->version, 16);
  EXPECT_STREQ(z.header->description, "Zandor 1.01");
  EXPECT_STREQ(z.module->description, "Zandor FX Module 1.01");
  EXPECT_EQ(z.header->get_module(1), nullptr);
  EXPECT_NE(z.module->spectrum1, nullptr);
  EXPECT_NE(z.module->spectrum2, nullptr);
}

TEST(ZandorDll, ConfigBeforeInitShowsTheMessage) {
  ScratchDir dir;
  LoadedZandor z(dir);
  ASSERT_NO_FATAL_FAILURE(z.load());
  ConfigThread config(z.module);
  HWND box = wait_for_window(config.id(), kDialogTitle);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(has_child_text(box, "FX Module must be loaded to be configured."));
  EXPECT_EQ(GetDlgItem(box, IDC_START), nullptr) << "the message, not the dialog";
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(config.finished(kPatienceMs));
}

TEST(ZandorDll, DialogPadsKeysAndSlidersDriveTheEngine) {
  ScratchDir dir;
  LoadedZandor z(dir);
  ASSERT_NO_FATAL_FAILURE(write_level_sound(dir.file("pad1.wav"), 5000, SoundForm::extensible));
  ASSERT_NO_FATAL_FAILURE(write_level_sound(dir.file("pad2.wav"), 7000, SoundForm::odd_list_chunk));
  ASSERT_NO_FATAL_FAILURE(write_level_sound(dir.file("padA.wav"), 9000));
  WritePrivateProfileStringA("Zandor", "FX01", dir.file("pad1.wav").c_str(), z.ini().c_str());
  WritePrivateProfileStringA("Zandor", "FX02", dir.file("pad2.wav").c_str(), z.ini().c_str());
  WritePrivateProfileStringA("Zandor", "FX11", dir.file("padA.wav").c_str(), z.ini().c_str());
  WritePrivateProfileStringA("Zandor", "FXDelay", "25000,1", z.ini().c_str());
  ASSERT_NO_FATAL_FAILURE(z.load());
  ASSERT_EQ(z.module->init(z.module), 0);
  z.module->start(z.module);
  EXPECT_EQ(z.wait_for_level(-1, 100), 0) << "nothing plays before a trigger";

  ConfigThread config(z.module);
  HWND dialog = wait_for_window(config.id(), kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(GetDlgItem(dialog, IDC_START), nullptr);

  // Loaded values are brought into range and shown: 25000 -> 20000, in bpm.
  EXPECT_EQ(window_text(GetDlgItem(dialog, IDC_DELAY_READOUT)), "  6bpm");
  EXPECT_EQ(window_text(GetDlgItem(dialog, IDC_START_READOUT)), "0.0%");
  EXPECT_EQ(window_text(GetDlgItem(dialog, IDC_FALLOFF_READOUT)), "100%");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_DELAY))) << "repeat controls need Multiple";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PINGPONG)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PLAY))) << "no recording yet";
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FROM_STREAM), BST_CHECKED);

  // Left press on pad button 1.
  HWND pad1 = GetDlgItem(dialog, IDC_PAD_BASE + 1);
  ASSERT_NE(pad1, nullptr);
  post_mouse(pad1, WM_LBUTTONDOWN, MK_LBUTTON);
  post_mouse(pad1, WM_LBUTTONUP, 0);
  EXPECT_EQ(z.wait_for_level(5000), 5000);

  // The keyboard table: "2" and "A".
  post_key(dialog, '2');
  EXPECT_EQ(z.wait_for_level(7000), 7000);
  post_key(dialog, 'A');
  EXPECT_EQ(z.wait_for_level(9000), 9000);

  // X pauses the pad.
  post_key(dialog, 'X');
  EXPECT_TRUE(eventually([&] { return z.process_silence()[0] == 0; }));

  // U toggles Reverse, Y toggles Multiple and the controls that depend on it.
  post_key(dialog, 'U');
  EXPECT_TRUE(eventually([&] { return IsDlgButtonChecked(dialog, IDC_REVERSE) == BST_CHECKED; }));
  post_key(dialog, 'Y');
  EXPECT_TRUE(eventually([&] { return IsDlgButtonChecked(dialog, IDC_MULTIPLE) == BST_CHECKED; }));
  EXPECT_TRUE(eventually([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_DELAY)) != FALSE; }));

  // Sliders and readouts.
  HWND delay = GetDlgItem(dialog, IDC_DELAY);
  SendMessageA(delay, TBM_SETPOS, TRUE, 7386);
  SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(delay));
  EXPECT_EQ(window_text(GetDlgItem(dialog, IDC_DELAY_READOUT)), "^^^bpm");
  HWND readout = GetDlgItem(dialog, IDC_DELAY_READOUT);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_DELAY_READOUT, STN_CLICKED), reinterpret_cast<LPARAM>(readout));
  EXPECT_EQ(window_text(readout), "  30ms");
  HWND start = GetDlgItem(dialog, IDC_START);
  SendMessageA(start, TBM_SETPOS, TRUE, 505);
  SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(start));
  EXPECT_EQ(window_text(GetDlgItem(dialog, IDC_START_READOUT)), "50.5%");
  HWND falloff = GetDlgItem(dialog, IDC_FALLOFF);
  SendMessageA(falloff, TBM_SETPOS, TRUE, 5);
  SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(falloff));
  EXPECT_EQ(window_text(GetDlgItem(dialog, IDC_FALLOFF_READOUT)), "  5%");

  // Right-click on pad "S" opens the chooser of slot 29; cancelling it changes nothing.
  HWND pad_s = GetDlgItem(dialog, IDC_PAD_BASE + 29);
  post_mouse(pad_s, WM_RBUTTONDOWN, MK_RBUTTON);
  post_mouse(pad_s, WM_RBUTTONUP, 0);
  HWND chooser = wait_for_window(config.id(), "Choose sample S");
  ASSERT_NE(chooser, nullptr);
  PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(eventually([&] { return !IsWindow(chooser); }));
  // Ctrl with the left button does the same: pad "E" is slot 15.
  HWND pad_e = GetDlgItem(dialog, IDC_PAD_BASE + 15);
  post_mouse(pad_e, WM_LBUTTONUP, MK_CONTROL);
  chooser = wait_for_window(config.id(), "Choose sample E");
  ASSERT_NE(chooser, nullptr);
  PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(eventually([&] { return !IsWindow(chooser); }));

  // Record a few blocks with W, stop with W: the quick sampler buttons come alive.
  post_key(dialog, 'W');
  EXPECT_TRUE(eventually([&] { return !IsWindowEnabled(GetDlgItem(dialog, IDC_FROM_STREAM)); }));
  for (int i = 0; i < 10; ++i) z.process_silence();
  post_key(dialog, 'W');
  EXPECT_TRUE(eventually([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_PLAY)) != FALSE; }));
  z.process_silence();
  EXPECT_TRUE(file_exists(dir.file("fxrecord.wav")));

  // The close box ends Config.
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(config.finished(kPatienceMs));
  EXPECT_FALSE(IsWindow(dialog));

  z.module->quit(z.module);
  EXPECT_EQ(ini_value(z.ini(), "FXDelay"), "7386,0");
  EXPECT_EQ(ini_value(z.ini(), "FXStart"), "505");
  EXPECT_EQ(ini_value(z.ini(), "FXFalloff"), "5");
  EXPECT_EQ(ini_value(z.ini(), "FXReverse"), "1");
  EXPECT_EQ(ini_value(z.ini(), "FXMultiple"), "1");
  EXPECT_EQ(ini_value(z.ini(), "FX01"), dir.file("pad1.wav"));
  EXPECT_EQ(ini_value(z.ini(), "FX03"), "");
  EXPECT_EQ(ini_value(z.ini(), "FXSampMax"), "300");
}

// The stand-in player as the host: the plug-in loads, processes a file, and a press of pad
// button 1 in its dialog is heard in the rendered output.
TEST(ZandorStandin, RendersAndHearsAPadPressedInTheDialog) {
  ScratchDir dir;
  LoadedZandor z(dir);
  const std::string dll = dir.file("dsp_zandor.dll");
  ASSERT_NO_FATAL_FAILURE(write_level_sound(dir.file("fx01.wav"), 4000, 4410));
  WritePrivateProfileStringA("Zandor", "FX01", dir.file("fx01.wav").c_str(), z.ini().c_str());
  WritePrivateProfileStringA("Zandor", "FXMixVolume", "50", z.ini().c_str());

  PcmClip music;
  music.sample_rate = 44100;
  music.channels = 2;
  // Three seconds: the press is due at 0.5 s, and where 32-bit code runs emulated the dialog
  // thread may act on it a second or more later.
  music.samples.assign(3 * 44100 * 2, 1000);
  ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), music));

  const std::string standin = quote(out_path("tools\\standin.exe"));
  const ProcessResult info = run_process(standin + " info " + quote(dll));
  EXPECT_EQ(info.exit_code, 0u) << info.output;
  EXPECT_NE(info.output.find("Zandor 1.01"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Zandor FX Module 1.01"), std::string::npos) << info.output;

  // In real time, as a player plays: the dialog thread has the time to act on the press.
  const ProcessResult render = run_process(standin + " render --realtime --config --click 1101@0.5 --dsp " + quote(dll) + " " +
                                           quote(dir.file("in.wav")) + " " + quote(dir.file("out.wav")));
  ASSERT_EQ(render.exit_code, 0u) << render.output;
  PcmClip out;
  std::string error;
  ASSERT_TRUE(read_pcm_wav_file(dir.file("out.wav"), out, error)) << error;
  ASSERT_EQ(out.samples.size(), music.samples.size());
  // Music at half level before the press; music plus the pad from the press on.
  EXPECT_EQ(out.samples[0], 500);
  EXPECT_EQ(out.samples[2 * 22049], 500);
  const auto first_pad = std::find(out.samples.begin(), out.samples.end(), 4500);
  ASSERT_NE(first_pad, out.samples.end()) << "the pad press was not heard: " << out.samples[2 * 22464] << " "
                                           << out.samples[2 * 23000] << "\n" << render.output;
  const size_t frame = static_cast<size_t>(first_pad - out.samples.begin()) / 2;
  EXPECT_GE(frame, 22050u);
  EXPECT_EQ(frame % 576, 0u) << "a trigger starts with a block";
  ASSERT_LT(frame + 4410, out.frames()) << "pressed too late to check the whole sound";
  EXPECT_EQ(out.samples[2 * (frame + 4409) + 1], 4500);
  EXPECT_EQ(out.samples[2 * (frame + 4410)], 500) << "a one-shot pad ends with its sound";
  // The settings were saved at Quit, beside the plug-in.
  EXPECT_EQ(ini_value(z.ini(), "FXMixVolume"), "50");
}

}  // namespace
