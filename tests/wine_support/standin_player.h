#pragma once
// The stand-in player started for a test, as the player the plug-ins and tools meet: copied as
// <scratch>\Winamp.exe (the tools look for the player's files beside it), run as
// `Winamp.exe play --log <scratch>\log.txt ARGS`, closed at the end.
#include <windows.h>

#include <string>

#include "common/pcm_wav.h"
#include "player_api/player_messages.h"
#include "tests/wine_support/wine_support.h"

namespace wine_test {

// A silent clip of `seconds` for the player (small: 8 kHz mono).
inline bool write_silent_clip(const std::string& path, int seconds) {
  PcmClip clip;
  clip.sample_rate = 8000;
  clip.channels = 1;
  clip.samples.assign(static_cast<size_t>(seconds) * 8000, 0);
  return write_pcm_wav_file(path, clip);
}

class StandinPlayer {
 public:
  explicit StandinPlayer(const ScratchDir& dir) : dir_(dir), exe_(dir.file("Winamp.exe")) {}
  ~StandinPlayer() { close(); }
  StandinPlayer(const StandinPlayer&) = delete;
  StandinPlayer& operator=(const StandinPlayer&) = delete;

  // Starts it and waits for its window; false (with its output in `output()`) when none came.
  // With a Unix `locale` (e.g. "zh_TW.UTF-8") it runs under that system language: Wine takes the
  // language from the locale a process starts with, so it is started through a Unix program that
  // sets it (and is then a process of its own, found by its window).
  bool start(const std::string& args, const std::string& locale = "") {
    if (!copy_file(out_path("tools\\standin.exe"), exe_)) return false;
    std::string command = quote(exe_) + " play --log " + quote(log_path()) + " " + args;
    if (!locale.empty()) command = "Z:\\usr\\bin\\env LANG=" + locale + " LC_ALL=" + locale + " wine " + command;
    if (!process_.start(command, dir_.file("player.txt"))) return false;
    window_ = wait_for_class_window(kPlayerWindowClass, locale.empty() ? process_.id() : 0, kPatienceMs);
    if (window_) GetWindowThreadProcessId(window_, &process_id_);
    return window_ != nullptr;
  }

  HWND window() const { return window_; }
  DWORD process_id() const { return process_id_; }
  std::string log() const { return read_file(log_path()); }
  std::string output() const { return read_file(dir_.file("player.txt")); }
  // Whether a line of the log starts with `start`.
  bool logged(const std::string& start) const {
    const std::string text = log();
    for (size_t at = 0; at < text.size();) {
      if (text.compare(at, start.size(), start) == 0) return true;
      const size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return false;
  }

  // A WM_USER request, answered by the player's window thread (0x7EADBEEF when it did not answer).
  LRESULT ipc(WPARAM wparam, LPARAM lparam) const {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window_, WM_USER, wparam, lparam, SMTO_NORMAL, kPatienceMs, &result)) return 0x7EADBEEF;
    return static_cast<LRESULT>(result);
  }
  LRESULT position_ms() const { return ipc(0, kIpcGetOutputTime); }
  // Under the manual clock the position then stays where it was put.
  bool jump(int ms) const { return ipc(static_cast<WPARAM>(ms), kIpcJumpToTime) == 0; }
  void command(int id) const { PostMessageA(window_, WM_COMMAND, static_cast<WPARAM>(id), 0); }

  // Closes its window (its visualization quits first) and waits for the end; the exit code.
  DWORD close() {
    if (window_ && IsWindow(window_)) {
      PostMessageA(window_, WM_CLOSE, 0, 0);
      eventually([&] { return !IsWindow(window_); });
    }
    return process_.close();
  }

 private:
  std::string log_path() const { return dir_.file("log.txt"); }

  const ScratchDir& dir_;
  std::string exe_;
  BackgroundProcess process_;
  HWND window_ = nullptr;
  DWORD process_id_ = 0;
};

}  // namespace wine_test
