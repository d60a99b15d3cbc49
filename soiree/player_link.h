#pragma once
// CPlayerLink: finds the player's main window and wraps every message Soiree sends to it.
// The messages travel through MessageTransport (window messages in the Win32 shell, a fake in
// the tests); the user is asked through PlayerLinkUi.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/suite_mutex.h"

using WindowHandle = std::uintptr_t;  // 0 = none

constexpr unsigned kWmUser = 0x400;
constexpr unsigned kWmCommand = 0x111;
// Players answering the version query below this are looked for again on every Connect.
constexpr int kMinPlayerVersion = 5807;

class MessageTransport {
 public:
  virtual ~MessageTransport() = default;
  // Sends and waits for the answer; 0 when the window does not exist.
  virtual intptr_t send(WindowHandle window, unsigned message, uintptr_t wparam, intptr_t lparam) = 0;
  // Sends and waits at most the transport's bound for the answer, so that a window that hangs
  // does not hold the caller: nothing when no answer came in time, 0 when the window does not
  // exist.
  virtual std::optional<intptr_t> send_bounded(WindowHandle window, unsigned message, uintptr_t wparam,
                                               intptr_t lparam) {
    return send(window, message, wparam, lparam);
  }
  virtual void post(WindowHandle window, unsigned message, uintptr_t wparam, intptr_t lparam) = 0;
  // Sends WM_COPYDATA with `tag` as dwData and `data` as the bytes, waiting at most the
  // transport's bound: nothing when no answer came in time, 0 when the window does not exist.
  virtual std::optional<intptr_t> send_copy_data(WindowHandle window, unsigned long tag, const std::string& data) = 0;
  // A top-level window of exactly this class, or 0.
  virtual WindowHandle find_window(const char* class_name) = 0;
  // Every top-level window, in the order of the system's walk.
  virtual std::vector<WindowHandle> top_level_windows() = 0;
  virtual std::string class_name(WindowHandle window) = 0;
  // The window title, read with room for 1023 characters.
  virtual std::string title(WindowHandle window) = 0;
  // The process that made the window, and the name of its program file (without the folder;
  // empty when unknown).
  virtual uint32_t process_id(WindowHandle window) = 0;
  virtual std::string program(WindowHandle window) = 0;
};

class PlayerLinkUi {
 public:
  virtual ~PlayerLinkUi() = default;
  // "No WinAmp found. Working offline. Start WinAmp to be able to play music!"
  virtual void no_player() = 0;
  // The selection dialog over the titles: the chosen index, or -1 for Cancel.
  virtual int choose_player(const std::vector<std::string>& titles) = 0;
};

extern const char* const kNoPlayerText;

class CPlayerLink {
 public:
  CPlayerLink(MessageTransport& transport, PlayerLinkUi& ui) : t_(transport), ui_(ui) {}

  WindowHandle Connect();
  WindowHandle player() const { return player_.load(); }

  int GetVersion();
  bool IsAlive() { return GetVersion() != 0; }
  bool IsPlaying();
  int GetPosition();  // whole seconds
  int GetLength();    // seconds
  // Hands the path over in the form the player's version takes (WM_COPYDATA from version
  // 0x2000 on, the bytes one by one before).
  void SetFile(const std::string& path);
  bool PlayFile(const std::string& path);
  void Stop();
  void FadeOut();
  void FadeOutWait();
  void Pause();
  void VolumeUp();
  void VolumeDown();

  std::vector<WindowHandle> candidates() const;
  // The line of the selection list for a player window: its title, and which program of which
  // process shows it, so that two players with one title can be told apart.
  std::string candidate_line(WindowHandle window);

 private:
  // Every sent message goes through here. A window that let a message time out counts as no
  // player (its messages read 0 at once) until a Connect finds it answering again.
  intptr_t ask(WindowHandle window, unsigned message, uintptr_t wparam, intptr_t lparam);
  intptr_t send_user(uintptr_t w, intptr_t l) { return ask(player_.load(), kWmUser, w, l); }

  MessageTransport& t_;
  PlayerLinkUi& ui_;
  // Written only by Connect, which may run on the window thread and on a worker at once.
  std::atomic<WindowHandle> player_{0};
  // The window whose last message timed out, or 0.
  std::atomic<WindowHandle> hung_{0};
  mutable suite::Mutex candidates_lock_;
  std::vector<WindowHandle> candidates_;
};
