/*
 * Builds whole-file reads and replacing saves from the platform's primitive calls. Each opened
 * file is closed on the single path out, whether or not the steps between succeeded. Saves chain
 * their steps through one flag, so the first failure skips the rest and its reason is kept.
 */
#include "soiree/platform_file_system.h"

#include <algorithm>

ReadStatus PlatformFileSystem::read_all(const std::string& path, size_t max_bytes, std::string& bytes,
                                        std::string& reason) {
  bytes.clear();
  if (!usable_name(path)) return ReadStatus::Missing;
  File file = nullptr;
  int64_t size = 0;
  bool missing = false;
  if (!open_read(path, file, size, missing, reason)) return missing ? ReadStatus::Missing : ReadStatus::Unreadable;
  ReadStatus status = ReadStatus::Ok;
  if (size < 0 || static_cast<uint64_t>(size) > max_bytes) {
    status = ReadStatus::TooLarge;
  } else {
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    // A read may deliver less than asked, so the loop continues behind what has arrived.
    while (done < bytes.size()) {
      size_t got = 0;
      if (!read(file, bytes.data() + done, bytes.size() - done, got, reason)) {
        status = ReadStatus::Unreadable;
        break;
      }
      if (got == 0) break;  // shrank meanwhile
      done += got;
    }
    bytes.resize(status == ReadStatus::Ok ? done : 0);
  }
  close(file);
  return status;
}

bool PlatformFileSystem::write_replace(const std::string& path, const std::string& bytes, std::string& reason) {
  if (!usable_name(path)) {
    reason = invalid_name_text();
    return false;
  }
  const std::string tmp = temporary_for(path);
  File file = nullptr;
  if (!create(tmp, file, reason)) return false;
  bool ok = true;
  // 10000 bytes go out as 4096, 4096 and 1808; empty content writes nothing but still replaces the
  // target.
  for (size_t done = 0; ok && done < bytes.size(); done += kWriteChunk)
    ok = write(file, bytes.data() + done, std::min(bytes.size() - done, kWriteChunk), reason);
  ok = ok && flush(file, reason);
  // Closed before the replace, since Windows can refuse to move an open file.
  close(file);
  ok = ok && replace(tmp, path, reason);
  if (!ok) remove(tmp);
  return ok;
}
