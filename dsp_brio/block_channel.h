#pragma once
// Holding one named parameter block (channel A or B) at a time; the same logic serves the
// plug-in and the remote control. The system's named mappings sit behind SharedMemory.
#include <string>

#include "common/shared_memory.h"
#include "parameter_block.h"


constexpr int kNoChannel = -1;

// "Brio parameters A" for channel 0, "... B" for channel 1.
std::string block_name(int channel);

class BlockChannel {
 public:
  explicit BlockChannel(SharedMemory& memory) : memory_(memory) {}
  BlockChannel(const BlockChannel&) = delete;
  BlockChannel& operator=(const BlockChannel&) = delete;

  // Holds the block of `channel`: nothing happens when it is the one held; otherwise the held
  // one is released, then the channel's block is created or opened, and a block that did not
  // exist yet receives `initial` (all 52 bytes).
  bool map(int channel, const ParameterBlock& initial);
  // Releases the held block, if any. False when unmapping or closing failed.
  bool release();

  int channel() const { return channel_; }
  ParameterBlock* block() const { return static_cast<ParameterBlock*>(view_.data); }

 private:
  SharedMemory& memory_;
  SharedMemory::View view_;
  int channel_ = kNoChannel;
};
