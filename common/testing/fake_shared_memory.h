/*
 * Imitates named shared memory with counted byte blocks: the space owns the blocks by name, and
 * each object on it remembers the name behind each handle so that closing can find the block. The
 * first open makes a zeroed block, later ones raise its holder count, and the last close erases
 * it. The space must outlive the objects that refer to it.
 */
#pragma once
// Named blocks living as long as someone holds them, like the system's paging-file mappings.
// Several SharedMemory objects on one FakeSharedMemorySpace act as several processes.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/shared_memory.h"

struct FakeSharedMemorySpace {
  struct Block {
    std::vector<unsigned char> bytes;
    int holders = 0;
  };
  std::map<std::string, std::shared_ptr<Block>> blocks;
  bool fail_open = false;
  bool fail_close = false;
  int opens = 0;

  unsigned char* find(const std::string& name) {
    auto it = blocks.find(name);
    return it == blocks.end() ? nullptr : it->second->bytes.data();
  }
};

class FakeSharedMemory : public SharedMemory {
 public:
  explicit FakeSharedMemory(FakeSharedMemorySpace& space) : space_(space) {}

  View open(const std::string& name, size_t bytes) override {
    ++space_.opens;
    if (space_.fail_open) return {};
    // Indexing inserts a null pointer for a new name, which marks the first open; an existing
    // block keeps its size whatever `bytes` says.
    auto& block = space_.blocks[name];
    View v;
    v.created = !block;
    if (!block) {
      block = std::make_shared<FakeSharedMemorySpace::Block>();
      block->bytes.assign(bytes, 0);
    }
    ++block->holders;
    v.handle = block.get();
    v.data = block->bytes.data();
    names_[v.handle] = name;
    return v;
  }

  bool close(const View& v) override {
    auto it = names_.find(v.handle);
    if (it == names_.end()) return false;
    auto& block = space_.blocks[it->second];
    if (--block->holders == 0) space_.blocks.erase(it->second);
    names_.erase(it);
    // A simulated failure changes only the answer; the holder has already been released.
    return !space_.fail_close;
  }

 private:
  FakeSharedMemorySpace& space_;
  std::map<void*, std::string> names_;
};
