// Loads and frees each plug-in many times in a row, as the player does on every change of DSP in
// its preferences and every start and stop of a visualization, and checks that nothing stays
// behind: no thread, no mapping of the library, no thread-local storage slot, no memory.
//
// One cycle: load the library, take its header and first module, init (DSP: start and a few
// blocks; visualization: a few frames on a thread of its own that serves the messages of the
// plug-in's windows, as the player's visualization thread does), quit, free. The cycle count is
// SUITE_CYCLES (default kDefaultCycles); `./run leaks [CYCLES]` runs this program with more.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "player_api/winamp_vis.h"
#include "standin/win32/dsp_host.h"
#include "tests/wine_support/wine_support.h"
#include "tests/wine_support/fake_player.h"
#include "win32common/proc_address.h"

namespace {

using wine_test::ScratchDir;

constexpr int kDefaultCycles = 6;
// Cycles before the first measurement: what a first load sets up once (the heap's first growth,
// a class of the system's) is not a leak.
constexpr int kWarmupCycles = 2;
// What the counts may grow by from the first measurement to the last: a few slots; a few blocks
// of the heaps plus a little per cycle (the heaps are counted to the byte, and a leak of one small
// block per cycle soon exceeds it); a step or two of committed memory plus a little per cycle.
constexpr int kTlsSlack = 2;
constexpr long long kHeapSlack = 16 * 1024;
constexpr long long kHeapPerCycle = 1024;
constexpr long long kMemorySlack = 128 * 1024;
constexpr long long kMemoryPerCycle = 2 * 1024;
constexpr int kBlocksPerCycle = 4;
constexpr int kFramesPerCycle = 3;
constexpr int kBlockFrames = 576;

int cycle_count() {
  const char* text = std::getenv("SUITE_CYCLES");
  const int n = text ? std::atoi(text) : 0;
  return n > kWarmupCycles ? n : kDefaultCycles;
}

int thread_count() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int n = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++n;
  }
  CloseHandle(snapshot);
  return n;
}

// The index a fresh slot gets: it grows by one for every slot left allocated.
DWORD next_tls_slot() {
  const DWORD slot = TlsAlloc();
  if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
  return slot;
}

// The bytes of the blocks in use in every heap of the process (malloc and new take theirs from
// one of them).
long long heap_bytes() {
  std::vector<HANDLE> heaps(64);
  DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (n > heaps.size()) {
    heaps.resize(n);
    n = GetProcessHeaps(n, heaps.data());
  }
  long long total = 0;
  for (DWORD i = 0; i < n && i < heaps.size(); ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

// Committed private memory of the process (heaps, stacks, VirtualAlloc).
size_t private_bytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION info{};
  for (const char* at = nullptr; VirtualQuery(at, &info, sizeof(info)) == sizeof(info);
       at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    if (static_cast<const char*>(info.BaseAddress) + info.RegionSize < at) break;  // wrapped
  }
  return total;
}

// One plug-in of a cycle: loaded, run, quit and freed by the steps below, in this order.
class CycledPlugin {
 public:
  virtual ~CycledPlugin() = default;
  virtual void load(const std::string& path) = 0;
  virtual void start(HWND player) = 0;
  virtual void run() = 0;  // a step of work; called several times, beside the other plug-ins'
  virtual void stop() = 0;
  virtual void free() = 0;
};

class CycledDsp : public CycledPlugin {
 public:
  void load(const std::string& path) override {
    plugin_ = std::make_unique<DspPlugin>();
    std::string error;
    ASSERT_TRUE(plugin_->load(path, error)) << error;
  }
  void start(HWND player) override {
    ASSERT_TRUE(plugin_->init(player)) << plugin_->path();
    plugin_->start(44100, 2, kBlockFrames);
  }
  void run() override {
    std::vector<short> block(2 * 2 * kBlockFrames);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<short>((i * 977) % 20000 - 10000);
    plugin_->process(block.data(), kBlockFrames, 2, 44100, 2 * kBlockFrames);
  }
  void stop() override { plugin_->quit(); }
  void free() override { plugin_.reset(); }

 private:
  std::unique_ptr<DspPlugin> plugin_;
};

// A visualization module run by a thread of its own: init, a frame per run() (the thread renders
// it and then serves its messages), quit once stop() asks, and the thread ends.
class CycledVis : public CycledPlugin {
 public:
  void load(const std::string& path) override {
    library_ = LoadLibraryA(path.c_str());
    ASSERT_TRUE(library_) << path << ": error " << GetLastError();
    auto get_header = proc_address<VisGetHeaderFn>(library_, kVisExportName);
    ASSERT_TRUE(get_header) << path;
    WinampVisHeader* header = get_header();
    ASSERT_TRUE(header && header->get_module) << path;
    module_ = header->get_module(0);
    ASSERT_TRUE(module_) << path;
  }
  void start(HWND player) override {
    module_->parent = player;
    module_->instance = library_;
    module_->sample_rate = 44100;
    module_->channels = 2;
    module_->spectrum_channels = 2;
    module_->waveform_channels = 2;
    frame_asked_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    frame_done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, thread_main, this, 0, nullptr);
    ASSERT_TRUE(thread_);
    ASSERT_EQ(WaitForSingleObject(frame_done_, wine_test::kPatienceMs), WAIT_OBJECT_0) << "init did not return";
    ASSERT_EQ(init_result_, 0) << "init failed";
  }
  void run() override {
    SetEvent(frame_asked_);
    ASSERT_EQ(WaitForSingleObject(frame_done_, wine_test::kPatienceMs), WAIT_OBJECT_0) << "no frame rendered";
  }
  void stop() override {
    quit_ = true;
    SetEvent(frame_asked_);
    ASSERT_EQ(WaitForSingleObject(thread_, wine_test::kPatienceMs), WAIT_OBJECT_0) << "the thread did not end";
  }
  void free() override {
    for (HANDLE h : {thread_, frame_asked_, frame_done_}) {
      if (h) CloseHandle(h);
    }
    thread_ = frame_asked_ = frame_done_ = nullptr;
    quit_ = false;
    if (library_) FreeLibrary(library_);
    library_ = nullptr;
    module_ = nullptr;
  }

 private:
  static DWORD WINAPI thread_main(void* self) {
    static_cast<CycledVis*>(self)->serve();
    return 0;
  }
  void serve() {
    init_result_ = module_->init(module_);
    SetEvent(frame_done_);
    if (init_result_ != 0) return;
    for (int frame = 0;; ++frame) {
      // Serve the plug-in's windows until the next frame or the end is asked for.
      while (MsgWaitForMultipleObjects(1, &frame_asked_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      }
      if (quit_) break;
      for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < 576; ++i) {
          module_->spectrum_data[ch][i] = static_cast<unsigned char>((i * 7 + frame * 13 + ch * 50) & 0xFF);
          module_->waveform_data[ch][i] = static_cast<unsigned char>((i * 3 + frame) & 0xFF);
        }
      }
      module_->render(module_);
      SetEvent(frame_done_);
    }
    module_->quit(module_);
  }

  HMODULE library_ = nullptr;
  WinampVisModule* module_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE frame_asked_ = nullptr, frame_done_ = nullptr;
  volatile bool quit_ = false;
  int init_result_ = -1;
};

struct Scenario {
  const char* name;
  std::vector<const char*> plugins;  // under Plugins\ of the build: copied together into one folder
  std::vector<const char*> beside;   // copied beside them, not loaded by the host
};

struct Counts {
  DWORD tls_slot = 0;
  long long heap_bytes = 0;
  long long private_bytes = 0;
};
Counts measure() { return {next_tls_slot(), heap_bytes(), static_cast<long long>(private_bytes())}; }

bool is_dsp(const std::string& name) { return name.rfind("dsp_", 0) == 0; }

class PluginCycles : public ::testing::TestWithParam<Scenario> {};

TEST_P(PluginCycles, LeaveNothingBehind) {
  const Scenario& s = GetParam();
  ScratchDir dir;
  std::vector<std::string> paths;
  std::vector<std::unique_ptr<CycledPlugin>> plugins;
  for (const char* name : s.plugins) {
    paths.push_back(dir.file(name));
    ASSERT_TRUE(wine_test::copy_file(wine_test::out_path(std::string("Plugins\\") + name), paths.back())) << name;
    if (is_dsp(name)) plugins.push_back(std::make_unique<CycledDsp>());
    else plugins.push_back(std::make_unique<CycledVis>());
  }
  std::vector<std::string> mapped_by_them;  // loaded by the plug-ins themselves
  for (const char* name : s.beside) {
    mapped_by_them.push_back(dir.file(name));
    ASSERT_TRUE(wine_test::copy_file(wine_test::out_path(std::string("Plugins\\") + name), mapped_by_them.back()))
        << name;
  }
  // The player's window, on a thread of its own, playing a song with lyrics beside it (for
  // vis_lumen, which asks the player for the song's path and shows them).
  ASSERT_TRUE(wine_test::write_file(dir.file("song.TXT"), "[00:01]hello world\r\n[00:02]second line"));
  wine_test::FakePlayer player;
  player.set_position_ms(1500);
  player.set_title("1. " + dir.file("song.mp3") + " - Winamp");

  const int cycles = cycle_count();
  // Threads the system starts for the first plug-in and keeps (a service thread of its own) are
  // not the plug-in's: threads are counted from the end of the first cycle on.
  int threads_before = thread_count();
  Counts first{}, last{};
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (cycle == kWarmupCycles) first = measure();
    for (size_t i = 0; i < plugins.size(); ++i) ASSERT_NO_FATAL_FAILURE(plugins[i]->load(paths[i]));
    for (auto& p : plugins) ASSERT_NO_FATAL_FAILURE(p->start(player.window()));
    for (int step = 0; step < std::max(kBlocksPerCycle, kFramesPerCycle); ++step) {
      for (auto& p : plugins) ASSERT_NO_FATAL_FAILURE(p->run());
    }
    for (auto& p : plugins) ASSERT_NO_FATAL_FAILURE(p->stop());
    for (auto& p : plugins) p->free();
    for (const auto& list : {paths, mapped_by_them}) {
      for (const std::string& path : list) {
        ASSERT_EQ(GetModuleHandleA(path.c_str()), nullptr) << path << " is still mapped after cycle " << cycle;
      }
    }
    if (cycle == 0) {
      std::printf("%s: %+d thread(s) after the first cycle\n", s.name, thread_count() - threads_before);
      threads_before = thread_count();
      continue;
    }
    // A thread of the plug-in may still be on its way out of the system's exit path.
    ASSERT_TRUE(wine_test::eventually([&] { return thread_count() <= threads_before; }))
        << thread_count() - threads_before << " thread(s) left after cycle " << cycle;
  }
  last = measure();
  const int measured = cycles - kWarmupCycles;
  const long long heap_growth = last.heap_bytes - first.heap_bytes;
  const long long memory_growth = last.private_bytes - first.private_bytes;
  std::printf("%s: %d cycles; over the last %d: TLS slot %lu -> %lu, heap blocks %+lld bytes (%+.1f KB per cycle), "
              "committed private memory %+lld KB\n",
              s.name, cycles, measured, static_cast<unsigned long>(first.tls_slot),
              static_cast<unsigned long>(last.tls_slot), heap_growth, heap_growth / 1024.0 / measured,
              memory_growth / 1024);
  EXPECT_LE(last.tls_slot, first.tls_slot + kTlsSlack) << "thread-local storage slots leak";
  EXPECT_LE(heap_growth, kHeapSlack + kHeapPerCycle * measured) << "heap memory leaks";
  EXPECT_LE(memory_growth, kMemorySlack + kMemoryPerCycle * measured) << "memory leaks";
}

INSTANTIATE_TEST_SUITE_P(
    EachAloneAndAllAtOnce, PluginCycles,
    ::testing::Values(Scenario{"dsp_brio", {"dsp_brio.dll"}, {}}, Scenario{"dsp_zandor", {"dsp_zandor.dll"}, {}},
                      Scenario{"dsp_cathedra", {"dsp_cathedra.dll"}, {}},
                      Scenario{"vis_glaze", {"vis_glaze.dll"}, {}}, Scenario{"vis_lumen", {"vis_lumen.dll"}, {}},
                      // The bridge offers the modules of the first-interface plug-ins beside it.
                      Scenario{"dsp_bridge", {"dsp_bridge.dll"}, {"dsp_brio.dll"}},
                      Scenario{"all_five",
                               {"dsp_brio.dll", "dsp_zandor.dll", "dsp_cathedra.dll", "vis_glaze.dll", "vis_lumen.dll"},
                               {}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
