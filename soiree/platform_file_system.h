#pragma once
// The rules Soiree's files follow on every platform, built on a platform's few primitive calls
// (the Win32 shell's file calls, stdio for the native tools, fakes in the tests):
//  * a whole-file read takes the size of the opened file, refuses a file over the limit before
//    reading, and keeps what it got when the file shrinks meanwhile;
//  * a save writes a temporary file beside the target (temporary_for), makes it durable, and only
//    then lets it replace the target; on any failure the temporary goes and the target is as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "soiree/services.h"

class PlatformFileSystem : public FileSystem {
 public:
  ReadStatus read_all(const std::string& path, size_t max_bytes, std::string& bytes, std::string& reason) final;
  bool write_replace(const std::string& path, const std::string& bytes, std::string& reason) final;

  // The temporary file a save of `path` writes first.
  static std::string temporary_for(const std::string& path) { return path + ".new~"; }
  // Saves write at most this many bytes per call.
  static constexpr size_t kWriteChunk = 4096;

 protected:
  // An open file of the platform.
  using File = void*;
  // A name the platform cannot take: empty, or holding a NUL.
  static bool usable_name(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

  // Opens an existing file for reading (shared with writers) and tells its size. On failure
  // `missing` tells a file or folder that does not exist from one that cannot be opened.
  virtual bool open_read(const std::string& path, File& file, int64_t& size, bool& missing, std::string& error) = 0;
  // Reads up to `count` bytes; `got` 0 at the end of the file.
  virtual bool read(File file, char* into, size_t count, size_t& got, std::string& error) = 0;
  // Creates the file (or empties an existing one) for writing.
  virtual bool create(const std::string& path, File& file, std::string& error) = 0;
  // Writes all `count` bytes or fails.
  virtual bool write(File file, const char* from, size_t count, std::string& error) = 0;
  // Makes what was written durable.
  virtual bool flush(File file, std::string& error) = 0;
  virtual void close(File file) = 0;
  // Moves `from` over `to`, replacing it.
  virtual bool replace(const std::string& from, const std::string& to, std::string& error) = 0;
  // The platform's text for a name it cannot take.
  virtual std::string invalid_name_text() = 0;
};
