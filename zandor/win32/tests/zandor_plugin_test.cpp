// dsp_zandor.dll loaded the way the player loads it: export and records, the message before
// Init, the setup dialog driven by its controls and keys while blocks are processed on another
// thread, the settings file, and rendering through the stand-in player.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "player_api/winamp_dsp.h"
#include "standin/pcm_wav.h"
#include "tests/wine_support/wine_support.h"
#include "win32common/proc_address.h"
#include "zandor/win32/resource.h"

using namespace wine_test;

namespace {

constexpr const char* kDialogTitle = "FX Module Setup";

// A pad sound of one constant level, so the rendered output tells which pad sounded.
void write_level_sound(const std::string& path, int16_t level, int frames = 44100) {
  PcmClip clip;
  clip.sample_rate = 44100;
  clip.channels = 1;
  clip.samples.assign(frames, level);
  ASSERT_TRUE(write_pcm_wav_file(path, clip));
}

// A private copy of the DLL in a scratch folder: its plugin.ini, fxrecord.wav and pad files are
// the test's own.
class LoadedZandor {
 public:
  explicit LoadedZandor(const ScratchDir& dir) : dll_(dir.file("dsp_zandor.dll")), ini_(dir.file("plugin.ini")) {
    EXPECT_TRUE(copy_file(out_path("Plugins\\dsp_zandor.dll"), dll_));
  }
  ~LoadedZandor() {
    if (library_) FreeLibrary(library_);
  }
  void load() {
    library_ = LoadLibraryA(dll_.c_str());
    ASSERT_NE(library_, nullptr);
    auto get_header = proc_address<DspGetHeaderFn>(library_, kDspExportName);
    ASSERT_NE(get_header, nullptr);
    header = get_header();
    ASSERT_NE(header, nullptr);
    module = header->get_module(0);
    ASSERT_NE(module, nullptr);
    module->parent = nullptr;
    module->instance = library_;
    module->sample_rate = 44100;
    module->channels = 2;
    module->frames = 576;
  }
  std::vector<short> process_silence(int frames = 576) {
    std::vector<short> block(static_cast<size_t>(frames) * 2, 0);
    module->frames = frames;
    module->channels = 2;
    module->process(module, block.data());
    return block;
  }
  // Processes blocks of silence until the last frame of one carries `level` (the request from
  // the dialog thread arrives a little later); returns the level last heard.
  int wait_for_level(int level, DWORD timeout_ms = kPatienceMs) {
    const DWORD start = GetTickCount();
    int heard = 0;
    do {
      heard = process_silence().end()[-2];
      if (heard == level) break;
      Sleep(10);
    } while (GetTickCount() - start < timeout_ms);
    return heard;
  }
  const std::string& ini() const { return ini_; }
  std::string folder() const { return dll_.substr(0, dll_.rfind('\\')); }

  WinampDSPHeader* header = nullptr;
  WinampDSPModule* module = nullptr;

 private:
  std::string dll_, ini_;
  HMODULE library_ = nullptr;
};

// The configuration entry on a thread of its own, as the player's window thread would run it.
// With `player_window`, the thread first makes a window of its own that stands for the player's
// main window (the dialog's owner).
class ConfigThread {
 public:
  explicit ConfigThread(WinampDSPModule* m, bool player_window = false) : module_(m), player_window_(player_window) {
    thread_ = CreateThread(nullptr, 0, run, this, 0, &id_);
  }
  ~ConfigThread() {
    if (thread_) {
      finished(kPatienceMs);
      CloseHandle(thread_);
    }
  }
  DWORD id() const { return id_; }
  bool finished(DWORD timeout_ms) { return WaitForSingleObject(thread_, timeout_ms) == WAIT_OBJECT_0; }
  HWND player() const { return player_.load(); }

 private:
  static DWORD WINAPI run(void* param) {
    auto* self = static_cast<ConfigThread*>(param);
    WinampDSPModule* m = self->module_;
    if (self->player_window_) {
      HWND w = CreateWindowExA(0, "STATIC", "Player", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
      m->parent = w;
      self->player_.store(w);
    }
    m->config(m);
    if (HWND w = self->player_.load()) DestroyWindow(w);
    return 0;
  }
  WinampDSPModule* module_;
  bool player_window_;
  std::atomic<HWND> player_{nullptr};
  HANDLE thread_ = nullptr;
  DWORD id_ = 0;
};

struct BoxSearch {
  HWND besides;
  const std::string* text;
  HWND found;
};

BOOL CALLBACK find_box(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<BoxSearch*>(p);
  if (w == s->besides) return TRUE;
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (window_text(c) == *s->text) {
      s->found = w;
      return FALSE;
    }
  }
  return TRUE;
}

// A window of `thread_id` other than `besides` with a control showing `text`, or null.
HWND box_with_text(DWORD thread_id, HWND besides, const std::string& text) {
  BoxSearch search{besides, &text, nullptr};
  EnumThreadWindows(thread_id, find_box, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool has_child_text(HWND parent, const std::string& text) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (window_text(child) == text) return true;
  return false;
}

void post_mouse(HWND control, UINT message, WPARAM keys) { PostMessageA(control, message, keys, MAKELPARAM(5, 5)); }

void post_key(HWND dialog, UINT vk) {
  PostMessageA(dialog, WM_KEYDOWN, vk, 1);
  PostMessageA(dialog, WM_KEYUP, vk, 0xC0000001);
}

bool eventually(const std::function<bool()>& condition, DWORD timeout_ms = kPatienceMs) {
  const DWORD start = GetTickCount();
  do {
    if (condition()) return true;
    Sleep(20);
  } while (GetTickCount() - start < timeout_ms);
  return condition();
}

std::string ini_value(const std::string& ini, const char* key) {
  char value[512];
  GetPrivateProfileStringA("Zandor", key, "<absent>", value, sizeof value, ini.c_str());
  return value;
}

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
  ASSERT_NO_FATAL_FAILURE(write_level_sound(dir.file("pad1.wav"), 5000));
  ASSERT_NO_FATAL_FAILURE(write_level_sound(dir.file("pad2.wav"), 7000));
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
  Sleep(600);  // two ticks of the dialog's state timer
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
