#pragma once
// The ASCII file transfer of a HEX file: the file's bytes go out unchanged (no block check, no
// end-of-file character, no character or line delays), block by block from a window timer, so the
// window stays responsive and the flow control of the port paces the transfer. Each block that has
// left reports a status event with its size; the end of the file a finish event; a file that cannot
// be read, a failing port or a line held by flow control for the handshake wait, an error event.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "flashtool/flash_machine.h"
#include "serial_port.h"
#include "win32common/scoped_handle.h"

struct UploadEvents {
  std::function<void(int64_t)> status;  // bytes of the block just sent
  std::function<void()> finish;
  std::function<void()> error;
};

class AsciiUpload : public Uploader {
 public:
  static constexpr size_t kBlockSize = 256;
  static constexpr UINT kTickMs = 10;
  static constexpr DWORD kBudgetMs = 40;                  // sending time per timer tick
  static constexpr DWORD kHandshakeWaitMs = 1092 * 10000 / 182;  // 1092 ticks of 1/18.2 s

  AsciiUpload(Win32SerialPort& port, UINT_PTR timer_id, UploadEvents events)
      : port_(port), timer_id_(timer_id), events_(std::move(events)) {}
  ~AsciiUpload() override { cancel(); }
  AsciiUpload(const AsciiUpload&) = delete;
  AsciiUpload& operator=(const AsciiUpload&) = delete;

  // The window whose timer drives the transfer (set once it exists).
  void attach(HWND timer_window) { window_ = timer_window; }

  void start(const std::string& name) override;
  // The window timer `timer_id` fired.
  void on_timer();
  // Stops a running transfer without an event (the program is closing).
  void cancel();
  bool running() const { return running_; }

 private:
  void stop();
  void fail();

  Win32SerialPort& port_;
  HWND window_ = nullptr;
  UINT_PTR timer_id_;
  UploadEvents events_;
  ScopedHandle file_;
  bool running_ = false;
  bool open_failed_ = false;
  char block_[kBlockSize];
  size_t block_size_ = 0;
  size_t block_sent_ = 0;
  DWORD last_progress_ms_ = 0;
};
