#pragma once
// Stdio streams over bytes held in memory, which is how the readers take their files and the
// writers give theirs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// A new temporary file open for reading and writing, removed when closed.
inline std::FILE* temporary_file() {
#ifdef _WIN32
  // The Windows C library's tmpfile() makes it at the root of the drive, where a user may not write.
  char* name = _tempnam(nullptr, "suite");
  std::FILE* f = name ? std::fopen(name, "w+bTD") : nullptr;
  std::free(name);
  return f;
#else
  return std::tmpfile();
#endif
}

// A read stream over `bytes` (which must outlive it); empty bytes give an empty stream.
inline std::FILE* open_bytes(const std::string& bytes) {
  if (bytes.empty()) return temporary_file();  // some C libraries refuse an empty memory stream
#ifdef _WIN32
  // No memory streams in the Windows C library: a temporary file holding the bytes.
  std::FILE* f = temporary_file();
  if (f && (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fseek(f, 0, SEEK_SET) != 0)) {
    std::fclose(f);
    f = nullptr;
  }
  return f;
#else
  return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
#endif
}

// Owns a stream over a copy of the bytes. `null_when_empty`: no stream at all for empty bytes,
// where a temporary file will not do.
class MemoryStream {
 public:
  explicit MemoryStream(std::string bytes, bool null_when_empty = false)
      : bytes_(std::move(bytes)), file_(bytes_.empty() && null_when_empty ? nullptr : open_bytes(bytes_)) {}
  explicit MemoryStream(const std::vector<uint8_t>& bytes) : MemoryStream(std::string(bytes.begin(), bytes.end())) {}
  ~MemoryStream() {
    if (file_) std::fclose(file_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::string bytes_;
  std::FILE* file_;
};

// A write stream whose bytes are collected in memory (a temporary file where the C library has
// no memory streams).
class MemorySink {
 public:
#ifdef _WIN32
  MemorySink() : file_(temporary_file()) {}
#else
  MemorySink() : file_(open_memstream(&data_, &size_)) {}
#endif
  ~MemorySink() {
    if (file_) std::fclose(file_);
    std::free(data_);
  }
  MemorySink(const MemorySink&) = delete;
  MemorySink& operator=(const MemorySink&) = delete;
  std::FILE* get() const { return file_; }
  // Everything written so far; the stream stays open for more.
  std::string bytes() {
    if (!file_ || std::fflush(file_) != 0) return std::string();
#ifdef _WIN32
    const long end = std::ftell(file_);
    std::string out(end > 0 ? static_cast<size_t>(end) : 0, '\0');
    std::rewind(file_);
    out.resize(std::fread(out.data(), 1, out.size(), file_));
    std::fseek(file_, 0, SEEK_END);
    return out;
#else
    return std::string(data_, size_);
#endif
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};
