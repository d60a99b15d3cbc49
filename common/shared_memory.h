#pragma once
// Named blocks of memory shared between processes (backed by the paging file on Windows).
#include <cstddef>
#include <string>

class SharedMemory {
 public:
  struct View {
    void* handle = nullptr;  // the mapping; null when nothing is held
    void* data = nullptr;    // the mapped bytes
    bool created = false;    // true when the mapping did not exist before
  };
  virtual ~SharedMemory() = default;
  // Creates or opens a named read/write block of `bytes` bytes (zero-filled when new) and maps
  // it. Returns a view with null `data` on failure; nothing then stays open.
  virtual View open(const std::string& name, size_t bytes) = 0;
  // Unmaps and closes; false when either step fails.
  virtual bool close(const View& view) = 0;
};
