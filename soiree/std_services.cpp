#include "soiree/std_services.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

std::tm local_tm(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

}  // namespace

int64_t SystemClock::now() { return static_cast<int64_t>(std::time(nullptr)); }

LocalTime SystemClock::local(int64_t moment) {
  const std::tm tm = local_tm(static_cast<std::time_t>(moment));
  return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t SystemClock::today_at(int hour, int minute, int second) {
  std::tm tm = local_tm(std::time(nullptr));
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

void SystemClock::sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::optional<int64_t> StdFileSystem::file_size(const std::string& path) {
  if (path.empty() || has_nul(path)) return std::nullopt;
  // One open and one status query of the open file: the size of what was opened.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::optional<int64_t> size;
#ifdef _WIN32
  struct _stat64 st;
  if (_fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFREG)) size = static_cast<int64_t>(st.st_size);
#else
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<int64_t>(st.st_size);
#endif
  std::fclose(f);
  return size;
}

bool StdFileSystem::exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && !has_nul(path) && std::filesystem::is_regular_file(path, ec);
}

ReadStatus StdFileSystem::read_all(const std::string& path, size_t max_bytes, std::string& bytes, std::string& reason) {
  bytes.clear();
  if (has_nul(path)) return ReadStatus::Missing;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    reason = std::strerror(errno);
    return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable;
  }
  char buf[65536];
  size_t n;
  ReadStatus st = ReadStatus::Ok;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (bytes.size() + n > max_bytes) {
      st = ReadStatus::TooLarge;
      break;
    }
    bytes.append(buf, n);
  }
  if (st == ReadStatus::Ok && std::ferror(f)) {
    reason = "read error";
    st = ReadStatus::Unreadable;
  }
  std::fclose(f);
  if (st != ReadStatus::Ok) bytes.clear();
  return st;
}

bool StdFileSystem::write_replace(const std::string& path, const std::string& bytes, std::string& reason) {
  if (path.empty() || has_nul(path)) {
    reason = "invalid file name";
    return false;
  }
  const std::string tmp = path + ".tmp~";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (!ok) reason = std::strerror(errno);
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
      ok = false;
      reason = ec.message();
    }
  }
  if (!ok) std::filesystem::remove(tmp, ec);
  return ok;
}

bool StdFileSystem::copy(const std::string& from, const std::string& to, bool fail_if_exists, std::string& error) {
  std::error_code ec;
  const auto opt = fail_if_exists ? std::filesystem::copy_options::none : std::filesystem::copy_options::overwrite_existing;
  if (!std::filesystem::copy_file(from, to, opt, ec)) {
    error = ec ? ec.message() : "copy failed";
    return false;
  }
  return true;
}

bool StdFileSystem::remove(const std::string& path) {
  std::error_code ec;
  return std::filesystem::remove(path, ec);
}
