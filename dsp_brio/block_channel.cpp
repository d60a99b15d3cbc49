/*
 * Keeps the held view and its channel number in step; map() and release() are built from the same
 * open, exchange and close steps that a locking caller runs one by one.
 */
#include "block_channel.h"

#include <cstring>

std::string block_name(int channel) {
  std::string name = "Brio parameters ";
  name += static_cast<char>('A' + channel);
  return name;
}

bool BlockChannel::map(int channel, const ParameterBlock& initial) {
  if (channel == channel_ && view_.data) return true;
  release();
  const SharedMemory::View view = open_view(channel, initial);
  // The old block is already released here, so a failed open leaves nothing held and the next
  // map() tries again.
  if (!view.data) return false;
  exchange(view, channel);
  return true;
}

bool BlockChannel::release() { return close_view(exchange({}, kNoChannel)); }

SharedMemory::View BlockChannel::open_view(int channel, const ParameterBlock& initial) {
  SharedMemory::View view = memory_.open(block_name(channel), kParameterBlockBytes);
  if (view.data && view.created) std::memcpy(view.data, &initial, kParameterBlockBytes);
  return view;
}

SharedMemory::View BlockChannel::exchange(const SharedMemory::View& view, int channel) {
  const SharedMemory::View old = view_;
  view_ = view;
  channel_ = view.data ? channel : kNoChannel;
  return old;
}

bool BlockChannel::close_view(const SharedMemory::View& view) { return view.data ? memory_.close(view) : true; }
