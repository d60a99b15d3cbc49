#pragma once
// Listening to what the stand-in plays: `parec` records the monitor of the private sound
// server's sink (started by the test bench, found through PULSE_SERVER) into a raw file, 16-bit
// stereo at 44.1 kHz, as the sink runs. Wine starts the Linux program; a shell around it leaves
// its process id and, once it has ended, a "done" file, so nothing waits on a Linux process.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/wine_support/wine_support.h"

namespace sound_test {

constexpr int kSinkRate = 44100;

// The Linux path of a Windows path (Wine's own export).
inline std::string unix_path(const std::string& windows_path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix) return "";
  char* u = to_unix(widen_ansi(windows_path).c_str());
  if (!u) return "";
  std::string out = u;
  HeapFree(GetProcessHeap(), 0, u);
  return out;
}

// Starts a Linux command line through /bin/sh (no waiting: Wine cannot wait for it).
inline bool start_linux(const std::string& shell_command) {
  std::string line = "/bin/sh -c \"" + shell_command + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

inline int64_t file_size(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return -1;
  return (static_cast<int64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

inline bool sound_server_present() { return std::getenv("PULSE_SERVER") != nullptr; }

class SinkRecorder {
 public:
  // `dir` is a scratch folder of the test; the recording goes to dir\sink.raw.
  explicit SinkRecorder(const wine_test::ScratchDir& dir)
      : raw_(dir.file("sink.raw")), pid_(dir.file("parec.pid")), done_(dir.file("parec.done")) {}
  ~SinkRecorder() { stop(); }

  // Starts recording and returns once the first bytes are written (the stream runs).
  bool start() {
    const char* sink = std::getenv("SUITE_SOUND_SINK");
    const std::string monitor = std::string(sink ? sink : "suite") + ".monitor";
    const std::string cmd = "parec -d " + monitor + " --raw --format=s16le --rate=44100 --channels=2 --latency-msec=10 '" +
                            unix_path(raw_) + "' & echo $! >'" + unix_path(pid_) + "'; wait; touch '" +
                            unix_path(done_) + "'";
    if (!start_linux(cmd)) return false;
    started_ = true;
    return wine_test::eventually([&] { return file_size(raw_) > 0; });
  }
  // Bytes recorded so far (for timing marks).
  int64_t frames_so_far() const { return std::max<int64_t>(0, file_size(raw_)) / 4; }
  // Ends the recording and waits until parec has closed its file.
  bool stop() {
    if (!started_) return true;
    started_ = false;
    if (!wine_test::eventually([&] { return !wine_test::read_file(pid_).empty(); })) return false;
    std::string pid = wine_test::read_file(pid_);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r')) pid.pop_back();
    if (!start_linux("kill -INT " + pid)) return false;
    return wine_test::eventually([&] { return wine_test::file_exists(done_); });
  }
  // The recording, interleaved left/right.
  std::vector<int16_t> samples() const {
    const std::string bytes = wine_test::read_file(raw_);
    std::vector<int16_t> out(bytes.size() / 4 * 2);
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return out;
  }

 private:
  std::string raw_, pid_, done_;
  bool started_ = false;
};

}  // namespace sound_test
