#pragma once
// A scripted player for the Wine tests of the lyrics programs: a window of class "Winamp v1.x"
// on its own thread that answers the player's messages from values the test sets (title,
// playback position, version, playlist) and records what it is asked to do (jumps, playlist
// writes, keys). It can also hang: stop serving its messages until released.
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/suite_mutex.h"
#include "window_thread.h"

namespace wine_test {

class FakePlayer {
 public:
  FakePlayer();
  ~FakePlayer();
  FakePlayer(const FakePlayer&) = delete;
  FakePlayer& operator=(const FakePlayer&) = delete;

  HWND window() const { return window_->window(); }

  void set_title(const std::string& title);
  void set_position_ms(int ms);  // -1: stopped
  void set_version(int version);
  // Written (CR LF lines) to `path` when the player is asked to write its playlist; the answer
  // is `current`.
  void set_playlist(const std::string& path, const std::vector<std::string>& lines, int current);

  int playlist_requests() const;

  // Makes the player's thread stop serving messages, as a hung player does; true once it has.
  bool hang() { return window_->hold(); }
  // Lets a hung player serve its messages again.
  void release() { window_->release(); }

 private:
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  mutable suite::Mutex lock_;
  std::string title_ = "Winamp [Stopped]";
  int position_ms_ = -1;
  int version_ = 0x2081;
  std::string playlist_path_;
  std::vector<std::string> playlist_;
  int current_entry_ = 0;
  int playlist_requests_ = 0;

  std::unique_ptr<WindowThread> window_;  // last, so ended first: its thread serves the members above
};

}  // namespace wine_test
