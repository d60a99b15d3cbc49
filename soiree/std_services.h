#pragma once
// Services on the C and C++ standard library: the clock of the running system and a file
// system through stdio. The native tools and benchmarks use them; the Win32 shell makes the same
// file rules' calls with the system's sharing modes and error texts.
#include "soiree/platform_file_system.h"
#include "soiree/services.h"

class SystemClock : public Clock {
 public:
  int64_t now() override;
  LocalTime local(int64_t moment) override;
  int64_t today_at(int hour, int minute, int second) override;
  void sleep_ms(int ms) override;
};

class StdFileSystem : public PlatformFileSystem {
 public:
  std::optional<int64_t> read_window(const std::string& path, int64_t offset, size_t max_bytes,
                                     std::string& bytes) override;
  bool exists(const std::string& path) override;
  bool copy(const std::string& from, const std::string& to, bool fail_if_exists, std::string& error) override;
  bool remove(const std::string& path) override;

 protected:
  bool open_read(const std::string& path, File& file, int64_t& size, bool& missing, std::string& error) override;
  bool read(File file, char* into, size_t count, size_t& got, std::string& error) override;
  bool create(const std::string& path, File& file, std::string& error) override;
  bool write(File file, const char* from, size_t count, std::string& error) override;
  bool flush(File file, std::string& error) override;
  void close(File file) override;
  bool replace(const std::string& from, const std::string& to, std::string& error) override;
  std::string invalid_name_text() override { return "invalid file name"; }
};
