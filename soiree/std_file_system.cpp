// The file system of the standard library. Apart from the clock in std_services.cpp, so that a
// program that takes only the clock links none of it: on Windows, std::filesystem calls functions
// of msvcrt.dll that Windows 2000 lacks (_wstat64).
#include "soiree/std_services.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

std::FILE* stream(void* file) { return static_cast<std::FILE*>(file); }

// The size of an open regular file; nothing for anything else.
std::optional<int64_t> open_file_size(std::FILE* f) {
#ifdef _WIN32
  struct _stat64 st;
  if (_fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFREG)) return static_cast<int64_t>(st.st_size);
#else
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) return static_cast<int64_t>(st.st_size);
#endif
  return std::nullopt;
}

}  // namespace

// The size comes back even when no byte is read: an offset that is negative or at or past the end,
// or a max_bytes of 0, leaves `bytes` empty beside a valid size. Nothing is returned for an
// unusable name, a file that does not open, or something that is no regular file.
std::optional<int64_t> StdFileSystem::read_window(const std::string& path, int64_t offset, size_t max_bytes,
                                                  std::string& bytes) {
  bytes.clear();
  if (!usable_name(path)) return std::nullopt;
  // One open and one status query of the open file: the size of what was opened.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  const std::optional<int64_t> size = open_file_size(f);
  // The test of `size` comes first because *size needs a value. The offset must also fit in a
  // long, the type fseek takes, which has 32 bits on Windows.
  if (size && max_bytes > 0 && offset >= 0 && offset < *size && offset <= std::numeric_limits<long>::max() &&
      std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0) {
    // Grown to the full window, then cut to what fread delivered: a window of 4096 bytes that
    // starts 100 bytes before the end leaves 100.
    bytes.resize(max_bytes);
    bytes.resize(std::fread(bytes.data(), 1, max_bytes, f));
  }
  std::fclose(f);
  return size;
}

bool StdFileSystem::exists(const std::string& path) {
  std::error_code ec;
  // A folder gives false, and so does a failed query: with the error code passed in, the failure
  // does not throw.
  return usable_name(path) && std::filesystem::is_regular_file(path, ec);
}

bool StdFileSystem::open_read(const std::string& path, File& file, int64_t& size, bool& missing, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    // errno is read here before a later call can change it. ENOENT alone counts as missing, so a
    // file that is there but denied is an error.
    missing = errno == ENOENT;
    error = std::strerror(errno);
    return false;
  }
  const std::optional<int64_t> known = open_file_size(f);
  if (!known) {
    std::fclose(f);
    error = "not a regular file";
    return false;
  }
  file = f;
  size = *known;
  return true;
}

bool StdFileSystem::read(File file, char* into, size_t count, size_t& got, std::string& error) {
  got = std::fread(into, 1, count, stream(file));
  // No bytes without a stream error means the end of the file: true with `got` at 0.
  if (got == 0 && std::ferror(stream(file))) {
    error = "read error";
    return false;
  }
  return true;
}

bool StdFileSystem::create(const std::string& path, File& file, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  file = f;
  return true;
}

bool StdFileSystem::write(File file, const char* from, size_t count, std::string& error) {
  if (std::fwrite(from, 1, count, stream(file)) == count) return true;
  error = std::strerror(errno);
  return false;
}

// fwrite may leave bytes in the stream's buffer, so an error such as a full disk can surface here
// first. Flush belongs before close, which reports nothing.
bool StdFileSystem::flush(File file, std::string& error) {
  if (std::fflush(stream(file)) == 0) return true;
  error = std::strerror(errno);
  return false;
}

void StdFileSystem::close(File file) { std::fclose(stream(file)); }

bool StdFileSystem::replace(const std::string& from, const std::string& to, std::string& error) {
  std::error_code ec;
  // An existing `to` is replaced by the rename.
  std::filesystem::rename(from, to, ec);
  if (ec) error = ec.message();
  return !ec;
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
  // False also when there was nothing to remove.
  return std::filesystem::remove(path, ec);
}
