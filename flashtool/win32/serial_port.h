#pragma once
// COM1..COM4 through the Win32 communications API: 115200 bit/s 8N1, RTS/CTS hardware flow control
// (RTS dropped when 7372 bytes wait in the 8192-byte input buffer, raised again at 818; characters
// leave only while CTS is up, which the driver enforces), no software flow control. Reads never
// block; writes wait at most a short write time-out, so a modem that holds CTS down cannot freeze
// the window.
#include <windows.h>

#include <cstddef>
#include <string>

#include "flashtool/modem_dialogue.h"
#include "win32common/scoped_handle.h"

class Win32SerialPort : public SerialLine {
 public:
  static constexpr DWORD kBufferSize = 8192;
  static constexpr WORD kBufferFull = 7372;   // RTS drops at this many bytes waiting
  static constexpr WORD kBufferResume = 818;  // and rises again at this many
  static constexpr DWORD kWriteTimeoutMs = 50;

  Win32SerialPort() = default;
  ~Win32SerialPort() override { close(); }
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  bool open(int port) override;
  void close() override;
  bool is_open() const override { return handle_.valid(); }
  void set_speed(int bits_per_second) override;
  void send(std::string_view bytes) override;
  size_t receive(char* out, size_t max) override;

  // Bytes received and not yet taken (reads what the driver holds, without blocking).
  size_t available();
  // One write of at most `size` bytes within the write time-out: the number of bytes the driver took
  // (0 while flow control holds the line), or -1 when the port failed or is closed. Queued command
  // bytes go first.
  long write_some(const char* data, size_t size);

 private:
  bool apply_settings();
  void fill_pending();
  // Hands queued command bytes to the driver, waiting at most one write time-out; false on a failure.
  bool flush_outgoing();

  ScopedHandle handle_;
  int speed_ = 115200;
  std::string pending_;   // read ahead by available(), handed out first by receive()
  std::string outgoing_;  // command bytes held back by flow control, sent before anything else
};
