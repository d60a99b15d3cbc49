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

  // map() in three steps, for a holder whose readers must not wait while the system creates,
  // maps, unmaps or closes: open the new block first (touches nothing held here), exchange it in
  // under the readers' lock (no system call), close the old one after the lock is left.
  // The opened view has null data on failure; a new block receives `initial`.
  SharedMemory::View open_view(int channel, const ParameterBlock& initial);
  // Holds `view` as `channel` (kNoChannel for an empty view) and returns the view held before.
  SharedMemory::View exchange(const SharedMemory::View& view, int channel);
  // Closes a view taken out by exchange(); an empty view is nothing to close.
  bool close_view(const SharedMemory::View& view);

  int channel() const { return channel_; }
  ParameterBlock* block() const { return static_cast<ParameterBlock*>(view_.data); }

 private:
  SharedMemory& memory_;
  SharedMemory::View view_;
  int channel_ = kNoChannel;
};
