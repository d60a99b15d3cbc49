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
  SharedMemory::View view = memory_.open(block_name(channel), kParameterBlockBytes);
  if (!view.data) return false;
  if (view.created) std::memcpy(view.data, &initial, kParameterBlockBytes);
  view_ = view;
  channel_ = channel;
  return true;
}

bool BlockChannel::release() {
  bool ok = true;
  if (view_.data) ok = memory_.close(view_);
  view_ = {};
  channel_ = kNoChannel;
  return ok;
}
