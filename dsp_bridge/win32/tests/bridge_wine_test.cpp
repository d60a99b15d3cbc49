// dsp_bridge.dll as a player of the later DSP interface meets it: the modules it offers for the
// plug-ins beside it (the broken ones skipped), and the sound of each of the suite's effects through
// it compared with the same effect hosted directly, with block sizes that change from call to call
// and a change of format in the middle of the stream.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/demo_clip.h"
#include "common/pcm_wav.h"
#include "dsp_bridge/bridge_core.h"
#include "player_api/player_messages.h"
#include "player_api/winamp_dsp.h"
#include "player_api/winamp_dsp2.h"
#include "tests/wine_support/wine_support.h"
#include "win32common/proc_address.h"

namespace {

using wine_test::out_path;
using wine_test::ScratchDir;

const char* const kSuitePlugins[] = {"dsp_brio.dll", "dsp_cathedra.dll", "dsp_zandor.dll"};

// The bridge and the suite's plug-ins in a folder of their own, with broken neighbours of every
// kind: not a library at all, no export, a wrong header version, no module, both exports, an
// initialisation that fails. Loaded once: the bridge keeps its plug-ins for the life of the process.
class BridgeFolder {
 public:
  BridgeFolder() {
    auto copy = [&](const std::string& from, const std::string& name) {
      ok_ = wine_test::copy_file(out_path(from), dir_.file(name)) && ok_;
    };
    copy("Plugins\\dsp_bridge.dll", "dsp_bridge.dll");
    for (const char* p : kSuitePlugins) copy(std::string("Plugins\\") + p, p);
    copy("tools\\tests\\probe_no_export.dll", "dsp_no_export.dll");
    copy("tools\\tests\\probe_v15.dll", "dsp_version15.dll");
    copy("tools\\tests\\dsp_probe_no_module.dll", "dsp_probe_no_module.dll");
    copy("tools\\tests\\dsp_probe_both_exports.dll", "dsp_probe_both_exports.dll");
    copy("tools\\tests\\dsp_probe_init_fails.dll", "dsp_probe_init_fails.dll");
    copy("tools\\tests\\probe_dsp.dll", "not_a_dsp_name.dll");  // the wrong name: never looked at
    ok_ = wine_test::write_file(dir_.file("dsp_garbage.dll"), "MZ but nothing more") && ok_;
    library_ = LoadLibraryA(dir_.file("dsp_bridge.dll").c_str());
    if (!library_) return;
    auto get_header = proc_address<Dsp2GetHeaderFn>(library_, kDsp2ExportName);
    header_ = get_header ? get_header() : nullptr;
  }
  bool ok() const { return ok_ && header_; }
  WinampDSPHeader2* header() const { return header_; }
  HMODULE library() const { return library_; }
  const ScratchDir& dir() const { return dir_; }
  // The bridged module whose name starts with `prefix`.
  WinampDSPModule2* module(const std::string& prefix) const {
    for (int i = 0; WinampDSPModule2* m = header_->get_module(i); ++i)
      if (std::string(m->description).rfind(prefix, 0) == 0) return m;
    return nullptr;
  }

 private:
  ScratchDir dir_;
  bool ok_ = true;
  HMODULE library_ = nullptr;
  WinampDSPHeader2* header_ = nullptr;
};

BridgeFolder& bridge() {
  static BridgeFolder* folder = new BridgeFolder;  // outlives the tests; the process ends with it loaded
  return *folder;
}

TEST(Bridge, OffersTheModulesOfTheWorkingPluginsBesideIt) {
  ASSERT_TRUE(bridge().ok());
  WinampDSPHeader2* h = bridge().header();
  EXPECT_EQ(h->version, kDsp2HeaderVersion);
  ASSERT_NE(h->description, nullptr);
  EXPECT_EQ(h->host_hook, nullptr);
  std::vector<std::string> names;
  for (int i = 0; WinampDSPModule2* m = h->get_module(i); ++i) {
    ASSERT_LT(i, 64);
    names.push_back(m->description);
    EXPECT_NE(m->config, nullptr);
    EXPECT_NE(m->init, nullptr);
    EXPECT_NE(m->process, nullptr);
    EXPECT_NE(m->quit, nullptr);
  }
  const std::vector<std::string> expected = {
      "Brio v1.5 - Brio (bridged)",
      "Cathedra 1.0.0 (bridged)",
      "Broken probe - Broken probe module (bridged)",
      "Zandor 1.01 - Zandor FX Module 1.01 (bridged)",
  };
  EXPECT_EQ(names, expected);
  EXPECT_EQ(h->get_module(-1), nullptr);
  EXPECT_EQ(h->get_module(static_cast<int>(expected.size())), nullptr);
  EXPECT_EQ(h->get_module(1 << 30), nullptr);
  // Asking again gives the same records: the folder is looked at once.
  auto get_header = proc_address<Dsp2GetHeaderFn>(bridge().library(), kDsp2ExportName);
  EXPECT_EQ(get_header(), h);
  EXPECT_EQ(h->get_module(0), bridge().module("Brio"));
}

// The probe's view of how the bridge treated it (see broken_plugin.cpp).
long probe_seen(int what) {
  using SeenFn = long(__cdecl*)(int);
  HMODULE probe = GetModuleHandleA(bridge().dir().file("dsp_probe_init_fails.dll").c_str());
  auto seen = proc_address<SeenFn>(probe, "probe_seen");
  return seen ? seen(what) : -2;
}

// A player may configure a module before initialising it (or after a failed init): the module
// record carries the plug-in's own library either way.
TEST(Bridge, ConfigurationFindsThePluginsOwnInstance) {
  ASSERT_TRUE(bridge().ok());
  WinampDSPModule2* m = bridge().module("Broken probe");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->config, nullptr);
  m->config(m);
  EXPECT_EQ(probe_seen(1), 1);
}

// The neighbours are loaded with the system's error boxes off (a corrupt file beside the bridge
// must not stop the player with a box), and the caller's own error mode is left as it was.
TEST(Bridge, LoadsNeighboursWithoutErrorBoxes) {
  ASSERT_TRUE(bridge().ok());
  const long mode = probe_seen(0);
  ASSERT_GE(mode, 0) << "the probe could not read the thread's error mode";
  EXPECT_EQ(mode & SEM_FAILCRITICALERRORS, SEM_FAILCRITICALERRORS);
  using GetThreadErrorModeFn = DWORD(WINAPI*)();
  auto get_mode = proc_address<GetThreadErrorModeFn>(GetModuleHandleA("kernel32.dll"), "GetThreadErrorMode");
  ASSERT_NE(get_mode, nullptr);
  EXPECT_EQ(get_mode() & SEM_FAILCRITICALERRORS, 0u) << "the test thread's mode was changed";
}

TEST(Bridge, ReportsAFailedInitialisation) {
  ASSERT_TRUE(bridge().ok());
  WinampDSPModule2* m = bridge().module("Broken probe");
  ASSERT_NE(m, nullptr);
  m->instance = bridge().library();
  EXPECT_NE(m->init(m), 0);
}

// The probe negates what it is given: every piece of a long block reaches it, other formats do not.
TEST(Bridge, FeedsEveryFrameOfSixteenBitBlocksAndPassesOthers) {
  ASSERT_TRUE(bridge().ok());
  WinampDSPModule2* m = bridge().module("Broken probe");
  ASSERT_NE(m, nullptr);
  struct Case {
    int frames, bits, channels, rate;
    bool changed;
  };
  const Case cases[] = {
      {1500, 16, 2, 44100, true}, {1, 16, 1, 8000, true},    {576, 16, 2, 48000, true},
      {577, 16, 1, 48000, true},  {700, 8, 2, 44100, false}, {700, 24, 2, 44100, false},
      {700, 16, 6, 44100, false}, {0, 16, 2, 44100, false},
  };
  for (const Case& c : cases) {
    const int count = std::max(c.frames, 1) * c.channels * 2;  // the buffer holds twice the frames
    std::vector<short> samples(count), original;
    for (int i = 0; i < count; ++i) samples[i] = static_cast<short>(i * 37 - 1000);
    original = samples;
    EXPECT_EQ(m->process(m, samples.data(), c.frames, c.bits, c.channels, c.rate), c.frames);
    const int used = c.frames * c.channels;
    for (int i = 0; i < count; ++i) {
      const short want = c.changed && i < used ? static_cast<short>(~original[i]) : original[i];
      if (samples[i] != want) {
        ADD_FAILURE() << "frames " << c.frames << " bits " << c.bits << ": sample " << i;
        break;
      }
    }
  }
}

// One stream: a stereo clip at 44.1 kHz, then a mono one at 22.05 kHz.
std::vector<PcmClip> stream_parts() {
  PcmClip stereo = make_demo_clip(1.0);
  PcmClip mono;
  mono.sample_rate = 22050;
  mono.channels = 1;
  const PcmClip second = make_demo_clip(0.8);
  for (size_t f = 0; f < second.frames(); f += 2) mono.samples.push_back(second.samples[f * 2]);
  return {stereo, mono};
}

// Block sizes as a later player hands them out: anything from one frame to several blocks.
const int kBlockSizes[] = {576, 1000, 37, 1152, 300, 1500, 1, 2049, 576, 575};

// The clip through the plug-in hosted directly, fed as the bridge feeds it: started with the
// format of each part, each block in pieces of at most 576 frames.
bool render_direct(const std::string& path, HWND parent, std::vector<PcmClip>& parts) {
  HMODULE lib = LoadLibraryA(path.c_str());
  if (!lib) return false;
  auto get_header = proc_address<DspGetHeaderFn>(lib, kDspExportName);
  WinampDSPModule* m = get_header ? get_header()->get_module(0) : nullptr;
  bool ok = m != nullptr;
  if (ok) {
    m->parent = parent;
    m->instance = lib;
    m->sample_rate = 44100;
    m->channels = 2;
    m->frames = 576;
    ok = m->init(m) == 0;
  }
  if (ok) {
    size_t call = 0;
    for (PcmClip& part : parts) {
      m->sample_rate = part.sample_rate;
      m->channels = part.channels;
      m->frames = 576;
      m->start(m);
      for (size_t done = 0; done < part.frames(); ++call) {
        const int n = static_cast<int>(std::min<size_t>(kBlockSizes[call % std::size(kBlockSizes)], part.frames() - done));
        dsp_bridge::for_each_piece(n, 576, [&](int first, int count) {
          m->sample_rate = part.sample_rate;
          m->channels = part.channels;
          m->frames = count;
          m->process(m, part.samples.data() + (done + first) * part.channels);
        });
        done += n;
      }
    }
    m->quit(m);
  }
  FreeLibrary(lib);
  return ok;
}

// The same stream through the bridged module, one call per block, with a buffer of twice the block.
// As in a player, initialisation and quit run on the window thread (this one), the processing on a
// playback thread of its own.
struct PlaybackJob {
  WinampDSPModule2* module;
  std::vector<PcmClip>* parts;
  bool counts_kept = true;
};
DWORD WINAPI playback_thread(void* param);

bool render_bridged(WinampDSPModule2* m, HWND parent, std::vector<PcmClip>& parts) {
  m->parent = parent;
  m->instance = bridge().library();
  if (m->init(m) != 0) return false;
  PlaybackJob job{m, &parts};
  HANDLE thread = CreateThread(nullptr, 0, playback_thread, &job, 0, nullptr);
  if (!thread) return false;
  const bool ended = WaitForSingleObject(thread, 10 * wine_test::kPatienceMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  if (!ended) return false;  // the module is still in use: no quit under it
  m->quit(m);
  return job.counts_kept;
}

DWORD WINAPI playback_thread(void* param) {
  auto& job = *static_cast<PlaybackJob*>(param);
  WinampDSPModule2* m = job.module;
  std::vector<PcmClip>& parts = *job.parts;
  size_t call = 0;
  std::vector<short> buffer;
  for (PcmClip& part : parts) {
    for (size_t done = 0; done < part.frames(); ++call) {
      const int n = static_cast<int>(std::min<size_t>(kBlockSizes[call % std::size(kBlockSizes)], part.frames() - done));
      short* at = part.samples.data() + done * part.channels;
      buffer.assign(at, at + n * part.channels);
      buffer.resize(buffer.size() * 2);
      const int kept = m->process(m, buffer.data(), n, 16, part.channels, part.sample_rate);
      if (kept != n) job.counts_kept = false;
      std::copy(buffer.begin(), buffer.begin() + n * part.channels, at);
      done += n;
    }
  }
  return 0;
}

class SoundsAsHostedDirectly : public ::testing::TestWithParam<const char*> {};

TEST_P(SoundsAsHostedDirectly, ThroughTheBridge) {
  ASSERT_TRUE(bridge().ok());
  const std::string file = GetParam();
  ScratchDir direct_dir;
  ASSERT_TRUE(wine_test::copy_file(out_path("Plugins\\" + file), direct_dir.file(file)));
  HWND parent = CreateWindowA("STATIC", "player", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);

  const std::vector<PcmClip> dry = stream_parts();
  std::vector<PcmClip> direct = dry, bridged = dry;
  ASSERT_TRUE(render_direct(direct_dir.file(file), parent, direct));
  // The module the bridge made of this file: its name begins with the plug-in's description.
  const char* prefix = file == "dsp_brio.dll" ? "Brio" : file == "dsp_cathedra.dll" ? "Cathedra" : "Zandor";
  WinampDSPModule2* m = bridge().module(prefix);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(render_bridged(m, parent, bridged));
  for (size_t p = 0; p < dry.size(); ++p) {
    ASSERT_EQ(bridged[p].samples.size(), direct[p].samples.size());
    const auto diff = std::mismatch(bridged[p].samples.begin(), bridged[p].samples.end(), direct[p].samples.begin());
    EXPECT_TRUE(diff.first == bridged[p].samples.end())
        << file << " part " << p << " differs from sample " << (diff.first - bridged[p].samples.begin());
  }
  if (file == "dsp_brio.dll") {
    // Its defaults reverberate: the comparison above saw an effect at work, not two copies of the input.
    EXPECT_NE(bridged[0].samples, dry[0].samples);
  }
  DestroyWindow(parent);
}

INSTANTIATE_TEST_SUITE_P(SuitePlugins, SoundsAsHostedDirectly, ::testing::ValuesIn(kSuitePlugins));

std::string standin() { return wine_test::quote(out_path("tools\\standin.exe")); }

// The stand-in given nothing but the bridge lists its header and the bridged modules by name.
TEST(BridgeInStandin, InfoListsTheBridgedModules) {
  ASSERT_TRUE(bridge().ok());
  const wine_test::ProcessResult r =
      wine_test::run_process(standin() + " info " + wine_test::quote(bridge().dir().file("dsp_bridge.dll")));
  ASSERT_EQ(r.exit_code, 0u) << r.output;
  const char* const lines[] = {
      "header version 32 (0x20): ",
      "module 0: Brio v1.5 - Brio (bridged)",
      "module 1: Cathedra 1.0.0 (bridged)",
      "module 2: Broken probe - Broken probe module (bridged)",
      "module 3: Zandor 1.01 - Zandor FX Module 1.01 (bridged)",
  };
  for (const char* line : lines) EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  EXPECT_EQ(r.output.find("module 4:"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("header version 16"), std::string::npos) << r.output;
}

// A render through the bridge in blocks of 1152 frames, which it hands on in two pieces, is the
// render of the plug-in in a first-generation player's blocks of 576.
TEST(BridgeInStandin, RendersAsThePluginInAFirstGenerationPlayer) {
  ScratchDir bridged, direct;
  ASSERT_TRUE(wine_test::copy_file(out_path("Plugins\\dsp_bridge.dll"), bridged.file("dsp_bridge.dll")));
  ASSERT_TRUE(wine_test::copy_file(out_path("Plugins\\dsp_brio.dll"), bridged.file("dsp_brio.dll")));
  ASSERT_TRUE(wine_test::copy_file(out_path("Plugins\\dsp_brio.dll"), direct.file("dsp_brio.dll")));
  ASSERT_TRUE(write_pcm_wav_file(direct.file("in.wav"), make_demo_clip(1.5)));
  using wine_test::quote;
  const wine_test::ProcessResult a =
      wine_test::run_process(standin() + " render --block 576 --dsp " + quote(direct.file("dsp_brio.dll")) + " " +
                             quote(direct.file("in.wav")) + " " + quote(direct.file("out.wav")));
  ASSERT_EQ(a.exit_code, 0u) << a.output;
  const wine_test::ProcessResult b = wine_test::run_process(
      standin() + " render --block 1152 --dsp " + quote(bridged.file("dsp_bridge.dll")) + " --dsp-module 0 " +
      quote(direct.file("in.wav")) + " " + quote(bridged.file("out.wav")));
  ASSERT_EQ(b.exit_code, 0u) << b.output;
  const std::string want = wine_test::read_file(direct.file("out.wav"));
  ASSERT_GT(want.size(), 44u);
  EXPECT_TRUE(wine_test::read_file(bridged.file("out.wav")) == want);
  EXPECT_FALSE(wine_test::read_file(direct.file("in.wav")) == want);  // the effect did something
}

// The stand-in as a player plays a song through a bridged module: the probe behind the bridge is
// initialised with its own library instance, started with the song's format and fed 576-frame blocks
// on the playback thread, and quit when the player closes.
TEST(BridgeInStandin, PlaysASongThroughABridgedModule) {
  ScratchDir dir;
  ASSERT_TRUE(wine_test::copy_file(out_path("Plugins\\dsp_bridge.dll"), dir.file("dsp_bridge.dll")));
  ASSERT_TRUE(wine_test::copy_file(out_path("tools\\tests\\probe_dsp.dll"), dir.file("dsp_probe.dll")));
  ASSERT_TRUE(write_pcm_wav_file(dir.file("clip.wav"), make_demo_clip(10)));
  using wine_test::quote;
  wine_test::BackgroundProcess p;
  ASSERT_TRUE(p.start(standin() + " play --clock manual --dsp " + quote(dir.file("dsp_bridge.dll")) +
                          " --dsp-module 0 " + quote(dir.file("clip.wav")),
                      dir.file("out.txt")));
  const HWND w = wine_test::wait_for_class_window(kPlayerWindowClass, p.id(), wine_test::kPatienceMs);
  ASSERT_NE(w, nullptr) << wine_test::read_file(dir.file("out.txt"));
  EXPECT_TRUE(wine_test::eventually([&] { return SendMessageA(w, WM_USER, 0, kIpcIsPlaying) == 1; }));
  SendMessageA(w, WM_USER, 2000, kIpcJumpToTime);
  const auto log_has = [&](const char* text) {
    return wine_test::read_file(dir.file("calls.log")).find(text) != std::string::npos;
  };
  EXPECT_TRUE(wine_test::eventually([&] { return log_has("process frames=576 channels=2"); }))
      << wine_test::read_file(dir.file("calls.log")) << wine_test::read_file(dir.file("out.txt"));
  EXPECT_EQ(p.close(), 0u) << wine_test::read_file(dir.file("out.txt"));
  EXPECT_TRUE(log_has("init parent=1 instance=1"));
  EXPECT_TRUE(log_has("start rate=44100 channels=2"));
  EXPECT_TRUE(log_has("quit"));
  EXPECT_FALSE(log_has("spectrum"));  // the later interface has no spectrum hooks
}

}  // namespace
