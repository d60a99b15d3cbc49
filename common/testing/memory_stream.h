#pragma once
// A read-only stdio stream over bytes held in memory, which is how the readers take their files.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// A read stream over `bytes` (which must outlive it); empty bytes give an empty stream.
inline std::FILE* open_bytes(const std::string& bytes) {
  if (bytes.empty()) return std::tmpfile();  // some C libraries refuse an empty memory stream
  return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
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
