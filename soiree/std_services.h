#pragma once
// Services on the C and C++ standard library: the clock of the running system and a file
// system through stdio. The native tools and benchmarks use them; the Win32 shell has its own
// file system with the system's sharing modes and error texts.
#include "soiree/services.h"

class SystemClock : public Clock {
 public:
  int64_t now() override;
  LocalTime local(int64_t moment) override;
  int64_t today_at(int hour, int minute, int second) override;
  void sleep_ms(int ms) override;
};

class StdFileSystem : public FileSystem {
 public:
  std::optional<int64_t> file_size(const std::string& path) override;
  bool exists(const std::string& path) override;
  ReadStatus read_all(const std::string& path, size_t max_bytes, std::string& bytes, std::string& reason) override;
  bool write_replace(const std::string& path, const std::string& bytes, std::string& reason) override;
  bool copy(const std::string& from, const std::string& to, bool fail_if_exists, std::string& error) override;
  bool remove(const std::string& path) override;
};
