#pragma once
// Helpers of the zandor Wine tests: the DLL loaded from a private folder as the player loads it,
// the configuration entry on a thread of its own, keys, clicks and windows of the dialog.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/pcm_wav.h"
#include "common/testing/wav_builder.h"
#include "player_api/winamp_dsp.h"
#include "tests/wine_support/layout_check.h"
#include "tests/wine_support/loaded_dsp.h"
#include "tests/wine_support/wine_support.h"
#include "zandor/win32/resource.h"

using namespace wine_test;

namespace {

constexpr const char* kDialogTitle = "FX Module Setup";

// A pad sound of one constant level, so the rendered output tells which pad sounded.
inline void write_level_sound(const std::string& path, int16_t level, int frames = 44100) {
  PcmClip clip;
  clip.sample_rate = 44100;
  clip.channels = 1;
  clip.samples.assign(frames, level);
  ASSERT_TRUE(write_pcm_wav_file(path, clip));
}

// The same in the forms today's tools write: the extensible form of plain PCM, or with a tag
// editor's odd-sized LIST chunk (and its pad byte) before the data.
enum class SoundForm { extensible, odd_list_chunk };
inline void write_level_sound(const std::string& path, int16_t level, SoundForm form) {
  wavtest::FmtFields f;
  f.channels = 1;
  const std::vector<uint8_t> data = wavtest::pcm16_bytes(std::vector<int16_t>(44100, level));
  wavtest::WavBuilder b;
  if (form == SoundForm::extensible) f.tag = 0xFFFE;
  if (form == SoundForm::odd_list_chunk)
    b.padded_chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0, 't', 'o', 'o', 'l', 0});
  ASSERT_TRUE(wavtest::write_file(path, b.fmt(f).data(data).bytes()));
}

// A private copy of the DLL in a scratch folder: its plugin.ini, fxrecord.wav and pad files are
// the test's own.
class LoadedZandor : public LoadedDsp {
 public:
  explicit LoadedZandor(const ScratchDir& dir) : LoadedDsp(dir, "dsp_zandor.dll") {}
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

inline BOOL CALLBACK find_box(HWND w, LPARAM p) {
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
inline HWND box_with_text(DWORD thread_id, HWND besides, const std::string& text) {
  BoxSearch search{besides, &text, nullptr};
  EnumThreadWindows(thread_id, find_box, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline bool has_child_text(HWND parent, const std::string& text) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (window_text(child) == text) return true;
  return false;
}

inline void post_mouse(HWND control, UINT message, WPARAM keys) { PostMessageA(control, message, keys, MAKELPARAM(5, 5)); }

inline void post_key(HWND dialog, UINT vk) {
  PostMessageA(dialog, WM_KEYDOWN, vk, 1);
  PostMessageA(dialog, WM_KEYUP, vk, 0xC0000001);
}

inline std::string ini_value(const std::string& ini, const char* key) {
  char value[512];
  GetPrivateProfileStringA("Zandor", key, "<absent>", value, sizeof value, ini.c_str());
  return value;
}

}  // namespace
