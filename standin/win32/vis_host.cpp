#include "vis_host.h"

#include <vector>

#include "audio_engine.h"
#include "win32common/message_pump.h"
#include "win32common/proc_address.h"

VisHost::VisHost(AudioEngine& audio, HWND player, std::function<void(const std::string&)> log)
    : audio_(audio), player_(player), log_(std::move(log)) {
  stop_event_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
}

VisHost::~VisHost() {
  stop(INFINITE);  // (callers give up on a stuck thread before: they keep the host)
  unload();
}

bool VisHost::load(const std::string& path, int index, std::string& error) {
  path_ = path;
  index_ = index;
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    error = "visualization plug-in not found: " + path;
    return false;
  }
  library_ = LoadLibraryA(path.c_str());
  if (!library_) {
    error = "cannot load visualization plug-in library: " + path;
    return false;
  }
  auto get_header = proc_address<VisGetHeaderFn>(library_, kVisExportName);
  WinampVisHeader* header = get_header ? get_header() : nullptr;
  if (!header) {
    error = std::string("not a visualization plug-in (no ") + kVisExportName + " export or no header): " + path;
    unload();
    return false;
  }
  if (header->version != kVisHeaderVersion) {
    error = "unsupported visualization header version " + std::to_string(header->version) + ": " + path;
    unload();
    return false;
  }
  module_ = header->get_module ? header->get_module(index) : nullptr;
  if (!module_ || !module_->init || !module_->render || !module_->quit) {
    error = "visualization plug-in has no usable module " + std::to_string(index) + ": " + path;
    unload();
    return false;
  }
  module_->parent = player_;
  module_->instance = library_;
  module_->sample_rate = 44100;
  module_->channels = 2;
  return true;
}

void VisHost::unload() {
  module_ = nullptr;
  if (library_) FreeLibrary(library_);
  library_ = nullptr;
}

bool VisHost::start(std::string& error) {
  if (thread_) return true;
  if (!module_ && !load(path_, index_, error)) return false;
  if (abandoned_) {
    error = "the visualization plug-in still runs from before";
    return false;
  }
  stop_requested_ = false;
  thread_done_ = false;
  ResetEvent(stop_event_.get());
  ++generation_;
  thread_ = CreateThread(nullptr, 0, thread_main, this, 0, nullptr);
  if (!thread_) {
    error = "cannot start the visualization thread";
    return false;
  }
  return true;
}

DWORD WINAPI VisHost::thread_main(void* self) {
  static_cast<VisHost*>(self)->run();
  return 0;
}

void VisHost::fill_module_data(float* left, float* right) {
  int rate = 44100, channels = 2;
  audio_.playing_now(left, right, rate, channels);
  analyzer_.analyze(left, right, module_->spectrum_data, module_->waveform_data);
  module_->sample_rate = rate;
  module_->channels = channels;
}

// The visualization thread: initialisation, then render calls at a steady rate while this
// thread's messages are handled; it ends when asked or when the module's loop receives its quit
// message (the plug-in closed its window), and calls the quit entry on the way out.
void VisHost::run() {
  std::vector<float> left(kVisFftSize), right(kVisFftSize);
  fill_module_data(left.data(), right.data());
  if (module_->init(module_) != 0) {
    log_("vis init failed");
    thread_done_ = true;
    PostMessageA(player_, kVisEndedMessage, generation_, 0);
    return;
  }
  log_("vis started");
  LARGE_INTEGER freq, now;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&now);
  const LONGLONG period = freq.QuadPart / kVisFramesPerSecond;
  LONGLONG due = now.QuadPart;
  bool module_quit = false;
  HANDLE stop_event = stop_event_.get();
  while (!stop_requested_) {
    module_quit = !dispatch_waiting_messages();
    if (module_quit || stop_requested_) break;
    QueryPerformanceCounter(&now);
    if (now.QuadPart >= due) {
      fill_module_data(left.data(), right.data());
      module_->render(module_);
      due += period;
      // Behind by more than a frame (a slow machine): drop the lost frames instead of rendering
      // them in a burst, so the rate stays steady.
      QueryPerformanceCounter(&now);
      if (now.QuadPart > due + period) due = now.QuadPart + period;
      continue;
    }
    const DWORD wait_ms = static_cast<DWORD>((due - now.QuadPart) * 1000 / freq.QuadPart);
    MsgWaitForMultipleObjects(1, &stop_event, FALSE, wait_ms, QS_ALLINPUT);
  }
  module_->quit(module_);
  log_(module_quit ? "vis ended by the plug-in" : "vis stopped");
  thread_done_ = true;
  PostMessageA(player_, kVisEndedMessage, generation_, 0);
}

bool VisHost::finish_thread(DWORD limit_ms) {
  // Messages handled while waiting may include this host's own "ended" notice: the wait is not
  // entered twice.
  if (!thread_) return true;
  if (finishing_ || abandoned_) return false;
  finishing_ = true;
  // The module's quit may talk to the player window (this thread): keep handling messages.
  bool quit_seen = false, ended = false;
  int quit_code = 0;
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD spent = GetTickCount() - start;
    const DWORD left = limit_ms == INFINITE ? INFINITE : (spent >= limit_ms ? 0 : limit_ms - spent);
    const DWORD woke = MsgWaitForMultipleObjects(1, &thread_, FALSE, left, QS_ALLINPUT);
    ended = woke == WAIT_OBJECT_0 || woke == WAIT_FAILED;
    if (ended || woke == WAIT_TIMEOUT) break;
    if (!quit_seen && !dispatch_waiting_messages(&quit_code)) quit_seen = true;
  }
  if (quit_seen) PostQuitMessage(quit_code);
  finishing_ = false;
  if (!ended) {
    abandoned_ = true;
    return false;
  }
  CloseHandle(thread_);
  thread_ = nullptr;
  return true;
}

bool VisHost::stop(DWORD limit_ms) {
  if (!thread_) return true;
  if (finishing_ || abandoned_) return false;
  stop_requested_ = true;
  SetEvent(stop_event_.get());
  if (!finish_thread(limit_ms)) return false;
  unload();
  return true;
}

void VisHost::config() {
  if (!module_) {
    std::string error;
    if (!load(path_, index_, error)) {
      log_(error);
      return;
    }
  }
  if (module_->config) module_->config(module_);
}

void VisHost::on_thread_ended(WPARAM generation, DWORD limit_ms) {
  // A thread stopped already, or the notice does not come from the thread.
  if (!thread_ || finishing_ || generation != generation_ || !thread_done_) return;
  if (finish_thread(limit_ms)) unload();
}
