// The real dsp_cathedra.dll under Wine: loaded as the player loads it, configured through its
// dialog from a second thread while this thread plays, and run through the stand-in player.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cathedra/tests/stream_lag.h"
#include "cathedra/win32/resource.h"
#include "common/wav_file.h"
#include "player_api/winamp_dsp.h"
#include "win32common/proc_address.h"

namespace {

std::string suite_out() {
  const char* v = std::getenv("SUITE_OUT");
  return v ? v : "";
}

std::string temp_folder() {
  char buf[MAX_PATH];
  GetTempPathA(sizeof buf, buf);
  std::string dir = std::string(buf) + "cathedra_wine_test\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

void write_wav(const std::string& path, int channels, const std::vector<int16_t>& samples) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_TRUE(write_wav_header(f, channels, 44100, static_cast<uint32_t>(samples.size() * 2)));
  std::fseek(f, static_cast<long>(kWavHeaderBytes), SEEK_SET);
  for (int16_t s : samples) {
    const uint8_t b[2] = {static_cast<uint8_t>(s & 0xFF), static_cast<uint8_t>((s >> 8) & 0xFF)};
    std::fwrite(b, 1, 2, f);
  }
  std::fclose(f);
}

std::vector<int16_t> read_wav(const std::string& path) {
  std::vector<int16_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  WavFormat format{};
  uint32_t size = 0;
  if (read_wav_header(f, false, format, size) != 0) {
    std::vector<uint8_t> bytes(size);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<int16_t>(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8))));
  }
  std::fclose(f);
  return out;
}

// A 64-frame mono response with one impulse (N = 128, L = 64).
void write_impulse(const std::string& path, size_t at, int16_t value) {
  std::vector<int16_t> s(64, 0);
  s[at] = value;
  write_wav(path, 1, s);
}

std::vector<int16_t> noise(size_t frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-8000, 8000);
  std::vector<int16_t> s(frames * 2);
  for (int16_t& v : s) v = static_cast<int16_t>(d(rng));
  return s;
}

// Bounds only a fault reaches: 32-bit code may run emulated, about 20x slower.
constexpr DWORD kPatienceMs = 120000;

HWND wait_for_window(const char* caption) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < kPatienceMs;) {
    // Visible: a dialog is shown once its initialisation has filled the controls.
    HWND w = FindWindowA("#32770", caption);
    if (w && IsWindowVisible(w)) return w;
    Sleep(50);
  }
  return nullptr;
}

DWORD WINAPI config_thread(void* param) {
  auto* m = static_cast<WinampDSPModule*>(param);
  m->config(m);
  return 0;
}

// The plug-in copied into a folder of its own, so its "plugin.ini" is the test's alone.
class CathedraDll : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_folder();
    dll_ = folder_ + "dsp_cathedra.dll";
    ini_ = folder_ + "plugin.ini";
    ASSERT_TRUE(CopyFileA((suite_out() + "\\Plugins\\dsp_cathedra.dll").c_str(), dll_.c_str(), FALSE)) << suite_out();
    DeleteFileA(ini_.c_str());
    library_ = LoadLibraryA(dll_.c_str());
    ASSERT_NE(library_, nullptr);
    auto get_header = proc_address<DspGetHeaderFn>(library_, kDspExportName);
    ASSERT_NE(get_header, nullptr);
    header_ = get_header();
    module_ = header_->get_module(0);
    module_->parent = nullptr;
    module_->instance = library_;
    module_->sample_rate = 44100;
    module_->channels = 2;
    module_->frames = 576;
  }
  void TearDown() override {
    if (library_) FreeLibrary(library_);
    DeleteFileA(ini_.c_str());
  }

  void play(std::vector<int16_t>& s) {
    for (size_t done = 0; done < s.size() / 2; done += 576) {
      module_->frames = 576;
      module_->process(module_, s.data() + done * 2);
    }
  }

  std::string folder_, dll_, ini_;
  HMODULE library_ = nullptr;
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
  HANDLE thread = CreateThread(nullptr, 0, config_thread, module_, 0, nullptr);
  const HWND box = wait_for_window("Cathedra Setup");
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
  const std::string response = folder_ + "cathedra_ir.wav";
  write_impulse(response, 0, 16384);
  WritePrivateProfileStringA("Cathedra", "CathFile", response.c_str(), ini_.c_str());
  ASSERT_EQ(module_->init(module_), 0);
  module_->start(module_);
  std::vector<int16_t> warm = noise(576 * 4, 1);
  play(warm);

  HANDLE thread = CreateThread(nullptr, 0, config_thread, module_, 0, nullptr);
  const HWND dialog = wait_for_window("Cathedra Module Setup");
  ASSERT_NE(dialog, nullptr);
  char name[100] = "";
  GetDlgItemTextA(dialog, IDC_FILE1_NAME, name, sizeof name);
  EXPECT_STREQ(name, "cathedra_ir.wav");
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_GAIN), TBM_GETRANGEMAX, 0, 0), 200);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_GAIN), TBM_GETPOS, 0, 0), 100);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOAD2)));
  CheckDlgButton(dialog, IDC_SPATIAL, BST_CHECKED);
  click(dialog, IDC_SPATIAL);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOAD2)));
  CheckDlgButton(dialog, IDC_SPATIAL, BST_UNCHECKED);
  click(dialog, IDC_SPATIAL);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_FILE2_NAME)));

  // The file changes on disk; only a rebuild would read it again.
  write_impulse(response, 10, 16384);
  set_slider(dialog, IDC_MIX, 20);
  click(dialog, IDC_APPLY);
  std::vector<int16_t> in = noise(576 * 8, 2), out = in;
  play(out);
  EXPECT_EQ(lag_of(in, out, 2 * 576), 64) << "only the mix changed: the old spectra stay";

  set_slider(dialog, IDC_MIX, 0);
  set_slider(dialog, IDC_GAIN, 120);
  click(dialog, IDC_APPLY);
  in = noise(576 * 8, 3);
  out = in;
  play(out);
  EXPECT_EQ(lag_of(in, out, 2 * 576), 74) << "the gain changed: the file is read again";

  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_HELP_ABOUT, BN_CLICKED), 0);
  const HWND about = wait_for_window("About Cathedra");
  ASSERT_NE(about, nullptr);
  PostMessageA(about, WM_COMMAND, IDOK, 0);
  for (DWORD t0 = GetTickCount(); IsWindow(about) && GetTickCount() - t0 < kPatienceMs;) Sleep(50);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(WaitForSingleObject(thread, kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(thread);

  module_->quit(module_);
  EXPECT_EQ(GetPrivateProfileIntA("Cathedra", "CathGain", -1, ini_.c_str()), 120);
  EXPECT_EQ(GetPrivateProfileIntA("Cathedra", "CathMix", -1, ini_.c_str()), 0);
  EXPECT_EQ(GetPrivateProfileIntA("Cathedra", "CathQuadMode", -1, ini_.c_str()), 0);
}

// Runs a program, its output into `log`; returns the exit code.
DWORD run(const std::string& command, const std::string& log) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi{};
  std::string line = command;
  DWORD code = 999;
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 120000);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(out);
  return code;
}

// Words of a command line, each in quotes.
std::string command_line(std::initializer_list<std::string> words) {
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty()) line += ' ';
    line += '"';
    line += w;
    line += '"';
  }
  return line;
}

std::string read_text(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

TEST_F(CathedraDll, RendersThroughTheStandIn) {
  FreeLibrary(library_);
  library_ = nullptr;
  std::string standin = suite_out();
  standin += "\\tools\\standin.exe";
  const std::string log = folder_ + "standin.log";
  ASSERT_EQ(run(command_line({standin, "info", dll_}), log), 0u);
  EXPECT_NE(read_text(log).find("Cathedra 1.0.0"), std::string::npos) << read_text(log);

  const std::string response = folder_ + "unit.wav";
  write_impulse(response, 0, 32767);
  WritePrivateProfileStringA("Cathedra", "CathFile", response.c_str(), ini_.c_str());
  const std::vector<int16_t> input = noise(44100, 4);
  const std::string in_path = folder_ + "in.wav", out_path = folder_ + "out.wav";
  write_wav(in_path, 2, input);
  ASSERT_EQ(run(command_line({standin, "render", "--dsp", dll_, in_path, out_path}), log), 0u)
      << read_text(log);
  const std::vector<int16_t> output = read_wav(out_path);
  ASSERT_EQ(output.size(), input.size());
  for (size_t i = 0; i < 64 * 2; ++i) ASSERT_EQ(output[i], 0) << i;
  for (size_t i = 64 * 2; i < output.size(); ++i) ASSERT_NEAR(output[i], input[i - 64 * 2], 1) << i;
  // Quit wrote the settings back.
  EXPECT_EQ(GetPrivateProfileIntA("Cathedra", "CathGain", -1, ini_.c_str()), 100);
}

}  // namespace
