// The stand-in player: hosts the suite's plug-ins the way the player does, for tests, benchmarks
// and headless use.
//
//   standin info PLUGIN.dll
//   standin render [--block FRAMES] [--stats] [--config] [--realtime] --dsp PLUGIN.dll [--dsp-module N]
//                  [--dsp ...] IN.wav OUT.wav
//        (with --config, "--click ID@SECONDS" presses a control of the configuration windows)
//   standin democlip OUT.wav [SECONDS]
//   standin play [--dsp PLUGIN.dll [--dsp-module N]]... [--vis PLUGIN.dll [--vis-module N]] [--version N]
//                [--clock auto|device|silent|manual] [--title name|path] [--script FILE] [--log FILE]
//                [--copydata-only] [--refuse-play] [FILE.wav...]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/demo_clip.h"
#include "common/pcm_wav.h"
#include "dsp_host.h"
#include "play_window.h"
#include "player_window.h"
#include "timed_clicks.h"
#include "win32common/scoped_handle.h"
#include "win32common/thread_id.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: standin info PLUGIN.dll\n"
               "       standin render [--block FRAMES] [--stats] [--config] [--realtime] --dsp PLUGIN.dll "
               "[--dsp-module N] [--dsp PLUGIN.dll ...] IN.wav OUT.wav\n"
               "       standin democlip OUT.wav [SECONDS]\n"
               "       standin play [--dsp PLUGIN.dll [--dsp-module N]]... [--vis PLUGIN.dll [--vis-module N]] [--version N]\n"
               "                    [--clock auto|device|silent|manual] [--title name|path] [--script FILE]\n"
               "                    [--log FILE] [--copydata-only] [--refuse-play] [FILE.wav...]\n");
  return 2;
}

// Lists a module getter's modules, as many as a plug-in could sensibly offer.
template <class GetModule>
void list_modules(GetModule get_module) {
  constexpr int kMaxListed = 256;
  for (int i = 0; get_module && i < kMaxListed; ++i) {
    auto* m = get_module(i);
    if (!m) break;
    std::printf("module %d: %s\n", i, m->description ? m->description : "");
  }
}

// Every DSP header the library exports, each with its modules.
int cmd_info(const std::string& path) {
  DspHeaders h;
  std::string error;
  HMODULE library = load_dsp_headers(path, h, error);
  if (!library) {
    std::fprintf(stderr, "standin: %s\n", error.c_str());
    return 1;
  }
  if (h.first) {
    std::printf("header version %d: %s\n", h.first->version, h.first->description ? h.first->description : "");
    if (h.first->version == kDspHeaderVersion) list_modules(h.first->get_module);
  }
  if (h.later) {
    std::printf("header version %d (0x%x): %s\n", h.later->version, static_cast<unsigned>(h.later->version),
                h.later->description ? h.later->description : "");
    if (h.later->version == kDsp2HeaderVersion) list_modules(h.later->get_module);
  }
  FreeLibrary(library);
  return 0;
}

struct RenderOptions {
  int block = 576;
  bool stats = false;
  bool config = false;
  bool realtime = false;
  std::vector<TimedClick> clicks;
  std::vector<DspChoice> plugins;
  std::string in, out;
};

DWORD WINAPI config_thread(void* param) {
  static_cast<DspPlugin*>(param)->config();
  return 0;
}

BOOL CALLBACK close_thread_window(HWND hwnd, LPARAM) {
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  return TRUE;
}

// Ends configuration windows still open on their threads once the stream is over.
// False when one of them is still running after a generous wait: its plug-in's code is then still
// in use, and the library must neither be told to quit nor be unloaded under it.
bool finish_config_threads(std::vector<HANDLE>& threads) {
  constexpr DWORD kCloseWaitMs = 120000;  // a slow (emulated) machine may take seconds to close a dialog
  bool all_ended = true;
  for (HANDLE t : threads) {
    const ScopedHandle owner(t);
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(t, 0) == WAIT_TIMEOUT && GetTickCount() - start < kCloseWaitMs) {
      EnumThreadWindows(thread_id_of(t), close_thread_window, 0);
      pump_messages();
      WaitForSingleObject(t, 100);
    }
    if (WaitForSingleObject(t, 0) == WAIT_TIMEOUT) all_ended = false;
  }
  threads.clear();
  return all_ended;
}

// Quits the plug-ins once no configuration thread runs in them any more.
void end_plugins(std::vector<HANDLE>& config_threads, std::vector<std::unique_ptr<DspPlugin>>& plugins) {
  if (finish_config_threads(config_threads)) {
    for (auto& p : plugins) p->quit();
    return;
  }
  std::fprintf(stderr, "standin: a configuration window did not close; its plug-ins stay loaded until exit\n");
  for (auto& p : plugins) p->keep_loaded();
}

int cmd_render(const RenderOptions& o) {
  PcmClip clip;
  std::string error;
  if (!read_pcm_wav_file(o.in, clip, error)) {
    std::fprintf(stderr, "standin: cannot read %s: %s\n", o.in.c_str(), error.c_str());
    return 1;
  }
  if (const std::string note = shortfall_note(clip); !note.empty())
    std::fprintf(stderr, "standin: %s: %s\n", o.in.c_str(), note.c_str());
  const HWND player = create_player_window(GetModuleHandleA(nullptr));
  if (!player) {
    std::fprintf(stderr, "standin: cannot create the player window (is there a display?)\n");
    return 1;
  }
  std::vector<std::unique_ptr<DspPlugin>> plugins;
  for (const DspChoice& choice : o.plugins) {
    auto p = std::make_unique<DspPlugin>();
    const bool loaded = p->load(choice.path, error, choice.module);
    if (!loaded || !p->init(player)) {
      std::fprintf(stderr, "standin: %s\n", loaded ? (choice.path + ": initialisation failed").c_str() : error.c_str());
      // The plug-ins already initialised save their settings and let go of what they hold.
      for (auto& done : plugins) done->quit();
      DestroyWindow(player);
      return 1;
    }
    plugins.push_back(std::move(p));
  }
  for (auto& p : plugins) p->start(clip.sample_rate, clip.channels, o.block);
  std::vector<HANDLE> config_threads;
  if (o.config) {
    for (auto& p : plugins) {
      if (!p->has_config()) continue;
      HANDLE t = CreateThread(nullptr, 0, config_thread, p.get(), 0, nullptr);
      if (!t) {
        std::fprintf(stderr, "standin: cannot start a configuration thread (error %lu)\n", GetLastError());
        end_plugins(config_threads, plugins);
        DestroyWindow(player);
        return 1;
      }
      config_threads.push_back(t);
    }
  }

  std::vector<TimedClick> clicks = o.clicks;
  error.clear();
  const size_t frames = clip.frames();
  const int ch = clip.channels;
  std::vector<unsigned char> spectrum1(static_cast<size_t>(kDspSpectrum1Bytes) * ch);
  std::vector<unsigned char> spectrum2(static_cast<size_t>(kDspSpectrum2Bytes) * ch);
  // A plug-in of the later interface may hand back up to twice the frames it was given, and the
  // next one in the chain again: the block grows as the chain needs, and the output is collected
  // apart from the input.
  std::vector<short> work(static_cast<size_t>(o.block) * ch * 2);
  PcmClip rendered;
  rendered.sample_rate = clip.sample_rate;
  rendered.channels = ch;
  rendered.samples.reserve(clip.samples.size());
  LARGE_INTEGER freq, t0, t1, wall0, now;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&wall0);
  LONGLONG inside = 0;
  for (size_t done = 0; done < frames; done += o.block) {
    const int given = static_cast<int>(std::min<size_t>(o.block, frames - done));
    int n = given;
    const short* block = clip.samples.data() + done * ch;
    std::copy(block, block + static_cast<size_t>(n) * ch, work.begin());
    if (!clicks.empty() && !press_due_clicks(clicks, static_cast<double>(done) / clip.sample_rate, config_threads, error))
      break;
    for (auto& p : plugins) {
      if (work.size() < static_cast<size_t>(n) * ch * 2) work.resize(static_cast<size_t>(n) * ch * 2);
      QueryPerformanceCounter(&t0);
      n = p->process(work.data(), n, ch, clip.sample_rate, static_cast<int>(work.size() / ch));
      QueryPerformanceCounter(&t1);
      inside += t1.QuadPart - t0.QuadPart;
      p->spectrum(spectrum1.data(), spectrum2.data(), ch);
    }
    rendered.samples.insert(rendered.samples.end(), work.begin(), work.begin() + static_cast<size_t>(n) * ch);
    pump_messages();
    if (o.realtime) {
      const double due = static_cast<double>(done + given) / clip.sample_rate;
      for (;;) {
        QueryPerformanceCounter(&now);
        const double elapsed = static_cast<double>(now.QuadPart - wall0.QuadPart) / freq.QuadPart;
        if (elapsed >= due) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>((due - elapsed) * 1000) + 1, QS_ALLINPUT);
        pump_messages();
      }
    }
  }
  const bool clicks_made = error.empty() && all_clicks_pressed(clicks, error);
  end_plugins(config_threads, plugins);
  DestroyWindow(player);
  // A demo or test that asked for a press must not pass without it.
  if (!clicks_made) {
    std::fprintf(stderr, "standin: %s\n", error.c_str());
    return 1;
  }

  if (!write_pcm_wav_file(o.out, rendered)) {
    std::fprintf(stderr, "standin: cannot write %s\n", o.out.c_str());
    return 1;
  }
  const double audio_s = static_cast<double>(frames) / clip.sample_rate;
  if (rendered.frames() != frames) std::printf("the plug-ins made %zu frames of them\n", rendered.frames());
  std::printf("rendered %zu frames (%d Hz, %d channel%s, %.2f s) through %zu plug-in%s into %s\n", frames,
              clip.sample_rate, ch, ch == 1 ? "" : "s", audio_s, plugins.size(), plugins.size() == 1 ? "" : "s",
              o.out.c_str());
  if (o.stats) {
    const double secs = static_cast<double>(inside) / freq.QuadPart;
    std::printf("processing time %.6f s inside the processing entries\n", secs);
    std::printf("realtime x%.1f\n", secs > 0 ? audio_s / secs : 0.0);
  }
  return 0;
}

bool parse_module_number(const char* text, int& module) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 0 || v > 255) return false;
  module = static_cast<int>(v);
  return true;
}

// A whole decimal number within [min, max]; "10x" and "" are none.
bool parse_whole(const char* text, long min, long max, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < min || v > max) return false;
  value = static_cast<int>(v);
  return true;
}

// Whether two names lead to one file (the second need not exist yet).
bool same_file(const std::string& a, const std::string& b) {
  char full_a[MAX_PATH * 2], full_b[MAX_PATH * 2];
  if (!GetFullPathNameA(a.c_str(), sizeof full_a, full_a, nullptr) ||
      !GetFullPathNameA(b.c_str(), sizeof full_b, full_b, nullptr))
    return false;
  return lstrcmpiA(full_a, full_b) == 0;
}

int parse_render(int argc, char** argv, RenderOptions& o) {
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool takes_value = a == "--block" || a == "--dsp" || a == "--dsp-module" || a == "--click";
    if (takes_value && i + 1 >= argc) {
      std::fprintf(stderr, "standin: missing value after %s\n", a.c_str());
      return 2;
    }
    if (a == "--block") {
      if (!parse_whole(argv[++i], 1, 65536, o.block)) {
        std::fprintf(stderr, "standin: --block wants 1..65536 frames, not %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--dsp") {
      o.plugins.push_back({argv[++i], 0});
    } else if (a == "--dsp-module") {
      if (o.plugins.empty() || !parse_module_number(argv[++i], o.plugins.back().module)) {
        std::fprintf(stderr, "standin: --dsp-module wants a module number after a --dsp\n");
        return 2;
      }
    } else if (a == "--stats") {
      o.stats = true;
    } else if (a == "--config") {
      o.config = true;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--click") {
      TimedClick click;
      if (!parse_timed_click(argv[++i], click)) {
        std::fprintf(stderr, "standin: --click wants ID@SECONDS\n");
        return 2;
      }
      o.clicks.push_back(click);
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "standin: unknown option %s\n", a.c_str());
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (o.plugins.empty()) {
    std::fprintf(stderr, "standin: render wants at least one --dsp PLUGIN.dll\n");
    return usage();
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "standin: render wants two files, IN.wav and OUT.wav (%zu given)\n", files.size());
    return usage();
  }
  if (!o.clicks.empty() && !o.config) {
    std::fprintf(stderr, "standin: --click needs --config (the presses go to the configuration windows)\n");
    return 2;
  }
  o.in = files[0];
  o.out = files[1];
  if (same_file(o.in, o.out)) {
    std::fprintf(stderr, "standin: IN and OUT are the same file (%s): the render would overwrite its input\n",
                 o.in.c_str());
    return 2;
  }
  return 0;
}

int cmd_democlip(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "standin: democlip wants OUT.wav and optionally SECONDS\n");
    return usage();
  }
  char* end = nullptr;
  const double seconds = argc == 4 ? std::strtod(argv[3], &end) : 8.0;
  if ((argc == 4 && (end == argv[3] || *end)) || !(seconds > 0 && seconds <= 3600)) {
    std::fprintf(stderr, "standin: democlip SECONDS wants a number above 0 and at most 3600, not %s\n", argv[3]);
    return 2;
  }
  if (!write_pcm_wav_file(argv[2], make_demo_clip(seconds))) {
    std::fprintf(stderr, "standin: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("wrote %.1f s demo clip to %s\n", seconds, argv[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string cmd = argv[1];
  if (cmd == "info") {
    if (argc == 3) return cmd_info(argv[2]);
    std::fprintf(stderr, "standin: info wants one PLUGIN.dll\n");
    return usage();
  }
  if (cmd == "render") {
    RenderOptions o;
    if (int rc = parse_render(argc, argv, o)) return rc;
    return cmd_render(o);
  }
  if (cmd == "play") {
    PlayOptions o;
    if (int rc = parse_play_options(argc, argv, 2, o)) return rc;
    return run_play(o);
  }
  if (cmd == "democlip") return cmd_democlip(argc, argv);
  std::fprintf(stderr, "standin: unknown command %s (info, render, democlip or play)\n", cmd.c_str());
  return usage();
}
