#include "serial_port.h"

#include <algorithm>

bool Win32SerialPort::open(int port) {
  close();
  if (port < 1 || port > 9) return false;
  const std::string name = "\\\\.\\COM" + std::to_string(port);
  handle_.reset(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!handle_) return false;
  // A port whose settings are refused is as unusable as a missing one.
  if (!apply_settings()) {
    close();
    return false;
  }
  PurgeComm(handle_.get(), PURGE_RXCLEAR | PURGE_TXCLEAR);
  return true;
}

bool Win32SerialPort::apply_settings() {
  SetupComm(handle_.get(), kBufferSize, kBufferSize);  // advisory: some drivers keep their own sizes
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle_.get(), &dcb)) return false;
  dcb.BaudRate = static_cast<DWORD>(speed_);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = TRUE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  // The limits count bytes in use (resume) and bytes free (full) in the input buffer.
  dcb.XonLim = kBufferResume;
  dcb.XoffLim = static_cast<WORD>(kBufferSize - kBufferFull);
  if (!SetCommState(handle_.get(), &dcb)) return false;
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;  // reads return at once with what is there
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
  return SetCommTimeouts(handle_.get(), &timeouts) != 0;
}

void Win32SerialPort::close() {
  handle_.reset();
  pending_.clear();
  outgoing_.clear();
}

void Win32SerialPort::set_speed(int bits_per_second) {
  speed_ = bits_per_second;
  if (is_open()) apply_settings();
}

long Win32SerialPort::write_some(const char* data, size_t size) {
  if (!is_open() || !flush_outgoing()) return -1;
  if (!outgoing_.empty()) return 0;
  DWORD written = 0;
  if (!WriteFile(handle_.get(), data, static_cast<DWORD>(size), &written, nullptr)) return -1;
  return static_cast<long>(written);
}

bool Win32SerialPort::flush_outgoing() {
  if (outgoing_.empty()) return true;
  DWORD written = 0;
  if (!WriteFile(handle_.get(), outgoing_.data(), static_cast<DWORD>(outgoing_.size()), &written, nullptr)) {
    outgoing_.clear();
    return false;
  }
  outgoing_.erase(0, written);
  return true;
}

void Win32SerialPort::send(std::string_view bytes) {
  // Like a driver's output buffer: what flow control holds back leaves later, from the reads of the
  // waiting side, so the window never stalls on a modem that keeps CTS down.
  if (!is_open()) return;
  if (outgoing_.size() + bytes.size() > kBufferSize) return;  // a full output buffer drops the command
  outgoing_.append(bytes);
  flush_outgoing();
}

void Win32SerialPort::fill_pending() {
  if (!is_open()) return;
  char buffer[1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle_.get(), buffer, sizeof buffer, &got, nullptr) || got == 0) return;
    pending_.append(buffer, got);
    if (got < sizeof buffer || pending_.size() >= kBufferSize) return;
  }
}

size_t Win32SerialPort::available() {
  if (is_open()) flush_outgoing();
  if (pending_.size() < kBufferSize) fill_pending();
  return pending_.size();
}

size_t Win32SerialPort::receive(char* out, size_t max) {
  if (is_open()) flush_outgoing();
  if (max == 0) return 0;
  size_t taken = std::min(max, pending_.size());
  if (taken > 0) {
    pending_.copy(out, taken);
    pending_.erase(0, taken);
  }
  if (taken < max && is_open()) {
    DWORD got = 0;
    if (ReadFile(handle_.get(), out + taken, static_cast<DWORD>(max - taken), &got, nullptr)) taken += got;
  }
  return taken;
}
