#pragma once
#include "common/shared_memory.h"

// Named file mappings backed by the paging file, default security.
class Win32SharedMemory : public SharedMemory {
 public:
  View open(const std::string& name, size_t bytes) override;
  bool close(const View& view) override;
};
