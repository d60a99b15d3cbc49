// dsp_brio.dll loaded the way the player loads it: export, records, settings file, the shared
// block, the About dialog, and rendering through the stand-in.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/pcm_wav.h"
#include "dsp_brio/parameter_block.h"
#include "player_api/winamp_dsp.h"
#include "tests/wine_support/layout_check.h"
#include "tests/wine_support/loaded_dsp.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;

namespace {

// The order counts: for a new settings file the keys are compared with this list unsorted, so it
// must match the order in which they are written.
const char* const kKeys[12] = {"SEAmount", "PSSemitones", "PSCents", "PSSweep", "RVBAmount", "RVBLength",
                               "RVB3D",    "RVBInv",      "QGain",   "QDither", "Bypass",    "Speed"};

// A private copy of the DLL, so its plugin.ini is the test's own.
struct LoadedBrio : LoadedDsp {
  explicit LoadedBrio(const ScratchDir& dir) : LoadedDsp(dir, "dsp_brio.dll") { load(); }
};

// The block as another process sees it.
class BlockView {
 public:
  // Opens the named mapping, or with `create` makes it (or opens one that already has the name). A
  // failure shows as block == nullptr. The view keeps the mapping alive just as the plug-in's own
  // does, so a test must let its view go before it checks that a block has vanished.
  explicit BlockView(char channel, bool create = false) {
    const std::string name = std::string("Brio parameters ") + channel;
    handle_ = create ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 52, name.c_str())
                     : OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (handle_) block = static_cast<ParameterBlock*>(MapViewOfFile(handle_, FILE_MAP_ALL_ACCESS, 0, 0, 52));
  }
  ~BlockView() {
    // The mapping's name disappears once the last view and handle are gone, so both are given up
    // here.
    if (block) UnmapViewOfFile(block);
    if (handle_) CloseHandle(handle_);
  }
  ParameterBlock* block = nullptr;

 private:
  HANDLE handle_ = nullptr;
};

// The keys of the "Brio" section in the order they stand in the file.
std::vector<std::string> section_keys(const std::string& ini) {
  char section[4096];
  // The result is a run of "key=value" strings, each ending in a zero, with an empty string after
  // the last; n leaves out that final zero.
  const DWORD n = GetPrivateProfileSectionA("Brio", section, sizeof section, ini.c_str());
  std::vector<std::string> keys;
  for (const char* p = section; p < section + n && *p; p += std::strlen(p) + 1) {
    const std::string line = p;
    keys.push_back(line.substr(0, line.find('=')));
  }
  return keys;
}

// The temporary view is destroyed before the function returns, so the probe does not itself keep
// the block alive for the next call.
bool block_exists(char channel) { return BlockView(channel).block != nullptr; }

TEST(BrioPlugin, ExportsTheHeaderAndOneModule) {
  ScratchDir dir;
  LoadedBrio brio(dir);
  ASSERT_NE(brio.header, nullptr);
  EXPECT_EQ(brio.header->version, 16);
  EXPECT_STREQ(brio.header->description, "Brio v1.5");
  ASSERT_NE(brio.module, nullptr);
  EXPECT_STREQ(brio.module->description, "Brio");
  for (int index : {1, 2, -1, 1000}) EXPECT_EQ(brio.header->get_module(index), nullptr) << index;
  EXPECT_TRUE(brio.module->config && brio.module->init && brio.module->start && brio.module->process &&
              brio.module->spectrum1 && brio.module->spectrum2 && brio.module->quit);
  EXPECT_EQ(brio.module->user_data, nullptr);
}

TEST(BrioPlugin, InitPutsTheSettingsFileIntoTheBlockAndQuitWritesTheTwelveKeys) {
  ScratchDir dir;
  LoadedBrio brio(dir);
  // The file sets two keys and leaves ten out: the checks below want these two values from the
  // file, and defaults for SEAmount and Speed.
  ASSERT_TRUE(write_file(brio.ini(), "[Brio]\r\nRVBLength=1234\r\nPSCents=150\r\n"));
  ASSERT_EQ(brio.module->init(brio.module), 0);
  {
    // The inner scope closes this view before quit; left open, it would keep the block alive and
    // the block_exists check would fail.
    BlockView view('A');
    ASSERT_NE(view.block, nullptr);
    EXPECT_EQ(view.block->RVBLength, 1234);
    EXPECT_EQ(view.block->PSCents, 150);
    EXPECT_EQ(view.block->SEAmount, 1024);
    EXPECT_EQ(view.block->Speed, 16777216);
    EXPECT_EQ(view.block->ClipCount, 0);
    view.block->QGain = 9999;  // as the remote would
    short samples[4] = {0, 0, 0, 0};
    // Two stereo frames pass through after the write, so the plug-in has a processing call in
    // which to meet the new QGain before quit.
    brio.process(samples, 2);
  }
  brio.module->quit(brio.module);
  EXPECT_FALSE(block_exists('A')) << "quit releases the block";

  std::vector<std::string> keys = section_keys(brio.ini());
  // RVBLength and PSCents stood in the file first, so its order need not be that of kKeys; sorting
  // both sides compares the names alone.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> expected(std::begin(kKeys), std::end(kKeys));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(GetPrivateProfileIntA("Brio", "QGain", 0, brio.ini().c_str()), 9999u);
  EXPECT_EQ(GetPrivateProfileIntA("Brio", "RVBLength", 0, brio.ini().c_str()), 1234u);
}

TEST(BrioPlugin, AdoptsABlockCreatedFirstByAnotherProgram) {
  ScratchDir dir;
  LoadedBrio brio(dir);
  // Created before init, so that init finds the name taken. The view stays open past quit, until
  // the test ends.
  BlockView remote('A', true);
  ASSERT_NE(remote.block, nullptr);
  *remote.block = remote_default_block();
  remote.block->SEAmount = 2000;
  remote.block->RVBInv = 1;
  ASSERT_EQ(brio.module->init(brio.module), 0);
  EXPECT_EQ(remote.block->SEAmount, 2000) << "an existing block is not overwritten";
  short samples[8] = {};
  brio.process(samples, 4);
  brio.module->quit(brio.module);
  EXPECT_EQ(section_keys(brio.ini()), std::vector<std::string>(std::begin(kKeys), std::end(kKeys)))
      << "a new settings file gets the twelve keys in order";
  EXPECT_EQ(GetPrivateProfileIntA("Brio", "SEAmount", 0, brio.ini().c_str()), 2000u);
  EXPECT_EQ(GetPrivateProfileIntA("Brio", "RVBInv", 0, brio.ini().c_str()), 1u);
}

TEST(BrioPlugin, BypassWrittenIntoTheBlockLeavesTheSamplesAndClipCountAlone) {
  ScratchDir dir;
  LoadedBrio brio(dir);
  ASSERT_TRUE(write_file(brio.ini(), "[Brio]\r\nQGain=16384\r\n"));  // +12 dB: these samples would clip
  ASSERT_EQ(brio.module->init(brio.module), 0);
  brio.module->start(brio.module);
  BlockView view('A');
  ASSERT_NE(view.block, nullptr);
  view.block->Bypass = 1;
  // At +12 dB, a factor of about 3.98, 30000 would become about 119000 and 20000 about 79600, both
  // past 32767, so four of the six samples would count as clips; even 1 would turn into 4.
  short samples[6] = {30000, -30000, 20000, -20000, 1, -1};
  const short before[6] = {30000, -30000, 20000, -20000, 1, -1};
  brio.process(samples, 3);
  EXPECT_EQ(std::memcmp(samples, before, sizeof samples), 0);
  EXPECT_EQ(view.block->ClipCount, 0);
  brio.module->quit(brio.module);
}

// Runs config on a thread of its own, because it does not return until the dialog is closed and
// the test has to click meanwhile.
struct DialogRun {
  WinampDSPModule* module;
  static DWORD WINAPI run(void* p) {
    auto* m = static_cast<WinampDSPModule*>(p);
    m->config(m);
    return 0;
  }
};

TEST(BrioPlugin, AboutDialogStartsOnAAndItsBButtonRemaps) {
  ScratchDir dir;
  LoadedBrio brio(dir);
  ASSERT_EQ(brio.module->init(brio.module), 0);
  ASSERT_TRUE(block_exists('A'));
  DWORD thread_id = 0;
  HANDLE thread = CreateThread(nullptr, 0, DialogRun::run, brio.module, 0, &thread_id);
  HWND dialog = wait_for_window(thread_id, "About Brio");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, 1014), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, 1015), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(window_text(GetDlgItem(dialog, 1013)), "&Start RC");

  post_click(dialog, 1015);
  // The click is posted, so the remap happens later on the dialog's thread and has to be polled
  // for. The unsigned tick difference stays right when GetTickCount wraps.
  for (DWORD t0 = GetTickCount(); block_exists('A') && GetTickCount() - t0 < kPatienceMs;) Sleep(20);
  EXPECT_FALSE(block_exists('A'));
  EXPECT_TRUE(block_exists('B'));

  post_click(dialog, IDOK);
  // The thread ends when config returns, so this wait shows that OK closed the dialog.
  EXPECT_EQ(WaitForSingleObject(thread, kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(thread);

  // Reopened while on B: "A" is shown selected, and clicking "B" again keeps B.
  thread = CreateThread(nullptr, 0, DialogRun::run, brio.module, 0, &thread_id);
  dialog = wait_for_window(thread_id, "About Brio");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, 1014), BM_GETCHECK, 0, 0), BST_CHECKED);
  {
    BlockView b('B');
    ASSERT_NE(b.block, nullptr);
    // A marker value: it would be lost if the click filled the block afresh.
    b.block->PSSweep = 4321;
    ASSERT_TRUE(send_click(dialog, 1015));  // handled by the time it returns
    EXPECT_EQ(b.block->PSSweep, 4321) << "the held channel is not remapped";
  }
  post_click(dialog, IDCANCEL);
  EXPECT_EQ(WaitForSingleObject(thread, kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(thread);
  brio.module->quit(brio.module);
  // Quit has to release the channel held at that moment, B. The test's own view of B closed with
  // the scope above.
  EXPECT_FALSE(block_exists('B'));
}

TEST(BrioPlugin, LayoutOfTheAboutBoxFits) {
  ScratchDir dir;
  LoadedBrio brio(dir);
  ASSERT_EQ(brio.module->init(brio.module), 0);
  DWORD thread_id = 0;
  HANDLE thread = CreateThread(nullptr, 0, DialogRun::run, brio.module, 0, &thread_id);
  HWND dialog = wait_for_window(thread_id, "About Brio");
  ASSERT_NE(dialog, nullptr);
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // faults found.
  EXPECT_EQ(layout_faults(dialog), std::vector<std::string>{});
  post_click(dialog, IDOK);
  EXPECT_EQ(WaitForSingleObject(thread, kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(thread);
  brio.module->quit(brio.module);
}

TEST(BrioPlugin, StartRcWithoutTheRemoteShowsTheFullPath) {
  ScratchDir dir;
  LoadedBrio brio(dir);
  ASSERT_EQ(brio.module->init(brio.module), 0);
  DWORD thread_id = 0;
  HANDLE thread = CreateThread(nullptr, 0, DialogRun::run, brio.module, 0, &thread_id);
  HWND dialog = wait_for_window(thread_id, "About Brio");
  ASSERT_NE(dialog, nullptr);
  post_click(dialog, 1013);
  // The message box runs on the dialog's thread, so the same thread id finds it, by its title
  // "Brio".
  HWND box = wait_for_window(thread_id, "Brio");
  ASSERT_NE(box, nullptr);
  // 0xFFFF is the id of the text control in a Windows message box.
  EXPECT_EQ(window_text(GetDlgItem(box, 0xFFFF)), "Can't execute '" + dir.file("briorc.exe") + "'");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  // The box has its own message loop on the dialog's thread, so it must be gone before OK is
  // posted to the dialog.
  for (DWORD t0 = GetTickCount(); IsWindow(box) && GetTickCount() - t0 < kPatienceMs;) Sleep(20);
  post_click(dialog, IDOK);
  EXPECT_EQ(WaitForSingleObject(thread, kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(thread);
  brio.module->quit(brio.module);
}

PcmClip test_clip(int channels) {
  PcmClip clip;
  clip.channels = channels;
  clip.sample_rate = 44100;
  // Stays within -30000 to 29999, so the cast loses nothing: i = 0 gives -30000, i = 1 gives
  // -22081, and i = 8 wraps to 3352 - 30000 = -26648.
  for (int i = 0; i < 3000 * channels; ++i) clip.samples.push_back(static_cast<int16_t>((i * 7919) % 60000 - 30000));
  return clip;
}

TEST(BrioThroughStandin, NeutralSettingsRenderBitForBit) {
  ScratchDir dir;
  ASSERT_TRUE(copy_file(out_path("Plugins\\dsp_brio.dll"), dir.file("dsp_brio.dll")));
  // SEAmount 1024 gives a stereo coefficient of 0, so neither channel is mixed into the other, and
  // QGain 12288 is unity gain (14336 is +6 dB, 16384 is +12 dB).
  ASSERT_TRUE(write_file(dir.file("plugin.ini"),
                         "[Brio]\r\nSEAmount=1024\r\nPSSemitones=12\r\nPSCents=100\r\nRVBAmount=0\r\n"
                         "QGain=12288\r\nQDither=0\r\nSpeed=16777216\r\n"));
  const PcmClip clip = test_clip(2);
  ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), clip));
  const ProcessResult r = run_process(quote(out_path("tools\\standin.exe")) + " render --stats --block 500 --dsp " +
                                      quote(dir.file("dsp_brio.dll")) + " " + quote(dir.file("in.wav")) + " " +
                                      quote(dir.file("out.wav")));
  ASSERT_EQ(r.exit_code, 0u) << r.output;
  EXPECT_NE(r.output.find("realtime x"), std::string::npos) << r.output;
  PcmClip out;
  std::string error;
  ASSERT_TRUE(read_pcm_wav_file(dir.file("out.wav"), out, error)) << error;
  // No tolerance: a rounding difference of one unit in one sample fails the test.
  EXPECT_EQ(out.samples, clip.samples);
  EXPECT_EQ(out.sample_rate, 44100);
}

}  // namespace
