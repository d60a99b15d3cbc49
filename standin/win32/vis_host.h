#pragma once
// A visualization plug-in hosted the way the player hosts one: the library's header and module
// record, the module running on its own thread (initialisation, one render call per frame at a
// steady rate, quit), and that thread running the message loop of the plug-in's windows.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "player_api/winamp_vis.h"
#include "standin/vis_analyzer.h"
#include "win32common/scoped_handle.h"

class AudioEngine;

// Render calls per second.
constexpr int kVisFramesPerSecond = 30;
// Posted to the player window when the visualization thread has ended (wParam: its generation).
constexpr UINT kVisEndedMessage = WM_APP + 1;

class VisHost {
 public:
  VisHost(AudioEngine& audio, HWND player, std::function<void(const std::string&)> log);
  ~VisHost();
  VisHost(const VisHost&) = delete;
  VisHost& operator=(const VisHost&) = delete;

  // Loads the library and takes module `index`; false with a reason.
  bool load(const std::string& path, int index, std::string& error);
  bool loaded() const { return module_ != nullptr; }
  bool running() const { return thread_ != nullptr; }
  // Starts the module on its own thread (loading the library again if it was unloaded).
  bool start(std::string& error);
  // Asks the module's thread to end and waits for it up to `limit_ms`, while this (window) thread
  // keeps handling its messages; then unloads the library. False when the thread did not end (a
  // module stuck in render or quit): it is left running with its library, and this host must stay
  // alive until the process ends.
  bool stop(DWORD limit_ms);
  // The configuration entry, on the calling (window) thread.
  void config();
  // The player window got kVisEndedMessage: the thread says it ended by itself (the module
  // asked). Anyone can post that message: it counts only when the thread has really finished.
  void on_thread_ended(WPARAM generation, DWORD limit_ms);

 private:
  static DWORD WINAPI thread_main(void* self);
  void run();
  void fill_module_data(float* left, float* right);
  bool finish_thread(DWORD limit_ms);
  void unload();

  AudioEngine& audio_;
  HWND player_;
  std::function<void(const std::string&)> log_;
  std::string path_;
  int index_ = 0;
  HMODULE library_ = nullptr;
  WinampVisModule* module_ = nullptr;
  HANDLE thread_ = nullptr;
  ScopedHandle stop_event_;
  std::atomic<bool> stop_requested_{false};
  WPARAM generation_ = 0;  // counts the threads started
  bool finishing_ = false;  // waiting for the thread to end
  bool abandoned_ = false;  // the thread did not end when asked: never waited for again
  std::atomic<bool> thread_done_{false};  // set by the thread as it leaves
  VisAnalyzer analyzer_;
};
