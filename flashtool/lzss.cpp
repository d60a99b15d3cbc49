#include "lzss.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned kRingMask = kLzssRingSize - 1;

// The decoder keeps its ring implicitly: output goes into a window buffer whose last 4096 bytes
// are exactly the ring's contents, so a reference is a (possibly overlapping) copy from `distance`
// bytes back. The window starts with 4096 zero bytes, which stand for the zeroed ring.
//
//   [ history, 4096 ][ new output, up to 32000 (+17 spill) ]
//
// When 32000 new bytes are complete they go to the sink in one piece, and the last 4096 bytes
// (plus any spill) move to the front.
constexpr size_t kHistory = kLzssRingSize;
constexpr size_t kChunk = kLzssFileBufferSize;
constexpr size_t kWindowSize = kHistory + kChunk + kLzssMaxMatch;

struct DecoderState {
  unsigned flags = 0;   // the current flag byte, shifted as items are decoded
  unsigned items = 0;   // items left under the current flag byte
};

enum class Stop { kNeedInput, kWindowFull };

// Decodes whole items from [ip, iend) into the window at `op` until the input runs out (also when
// an item is only partly present: its bytes stay unconsumed) or fewer than 18 bytes of room remain
// before `op_limit`. The ring write position of `op` is (ring_bias + (op - window)) mod 4096.
Stop decode_items(DecoderState& st, const uint8_t*& ip, const uint8_t* iend, uint8_t*& op, const uint8_t* op_limit,
                  const uint8_t* window, unsigned ring_bias) {
  const uint8_t* in = ip;
  uint8_t* out = op;
  Stop stop = Stop::kNeedInput;
  // One reference: a copy from `distance` bytes back (a copy of 18 when it cannot overlap).
  auto copy_reference = [window, ring_bias](uint8_t*& out, unsigned b1, unsigned b2) {
    const unsigned position = b1 | ((b2 & 0xf0u) << 4);
    const unsigned length = (b2 & 0x0fu) + kLzssMinMatch;
    const unsigned write_position = (ring_bias + static_cast<unsigned>(out - window)) & kRingMask;
    unsigned distance = (write_position - position) & kRingMask;
    if (distance == 0) distance = kLzssRingSize;  // the slot about to be overwritten: 4096 back
    const uint8_t* src = out - distance;
    if (distance >= kLzssMaxMatch) {
      std::memcpy(out, src, kLzssMaxMatch);  // room for 18 is guaranteed; the excess is rewritten later
    } else {
      for (unsigned k = 0; k < length; ++k) out[k] = src[k];  // overlapping: repeats what it writes
    }
    out += length;
  };
  // A group reads at most 17 bytes and writes at most 8 x 18, but a run of literals is copied
  // eight bytes at a time, which may touch up to 8 bytes beyond either.
  constexpr ptrdiff_t kGroupInput = 1 + 8 * 2 + 8, kGroupOutput = 8 * kLzssMaxMatch + 8;
  for (;;) {
    // Whole groups of eight items while input and room are plentiful: no per-item checks.
    while (st.items == 0 && iend - in >= kGroupInput && op_limit - out >= kGroupOutput) {
      unsigned flags = *in++;
      unsigned remaining = 8;
      for (;;) {
        // A run of literals (set flag bits) in one copy; the bits above the group are clear.
        const unsigned literals = static_cast<unsigned>(std::countr_one(flags));
        std::memcpy(out, in, 8);
        out += literals;
        in += literals;
        flags >>= literals;
        remaining -= literals;
        if (remaining == 0) break;
        copy_reference(out, in[0], in[1]);
        in += 2;
        flags >>= 1;
        if (--remaining == 0) break;
      }
    }
    if (out >= op_limit) {
      stop = Stop::kWindowFull;
      break;
    }
    if (st.items == 0) {
      if (in == iend) break;
      st.flags = *in++;
      st.items = 8;
    }
    if (st.flags & 1) {
      if (in == iend) break;
      *out++ = *in++;
    } else {
      if (iend - in < 2) break;
      copy_reference(out, in[0], in[1]);
      in += 2;
    }
    st.flags >>= 1;
    --st.items;
  }
  ip = in;
  op = out;
  return stop;
}

// Drives decode_items over an input refill callback and an output sink.
//   size_t Refill(uint8_t* dst, size_t max)  - next input bytes, 0 at the end
//   bool Sink(const uint8_t* p, size_t n)     - takes output; false stops decoding
template <class Refill, class Sink>
void decode_windowed(const uint8_t* memory_in, size_t memory_size, Refill&& refill, Sink&& sink) {
  auto window = std::make_unique<uint8_t[]>(kWindowSize);
  std::memset(window.get(), 0, kHistory);
  uint8_t* const fresh = window.get() + kHistory;
  uint8_t* op = fresh;
  // Output byte 0 sits at window offset 4096 and at ring position 4078.
  unsigned ring_bias = static_cast<unsigned>(kLzssStartPosition - kHistory) & kRingMask;
  const uint8_t* const op_limit = window.get() + kWindowSize - kLzssMaxMatch;

  // Input either straight from memory or through a 32000-byte buffer (+2 bytes carried over).
  std::unique_ptr<uint8_t[]> in_buffer;
  const uint8_t* ip = memory_in;
  const uint8_t* iend = memory_in + memory_size;
  if (memory_in == nullptr) {
    in_buffer = std::make_unique<uint8_t[]>(kLzssFileBufferSize + 2);
    ip = iend = in_buffer.get();
  }
  DecoderState st;
  bool input_done = memory_in != nullptr;
  for (;;) {
    const Stop stop = decode_items(st, ip, iend, op, op_limit, window.get(), ring_bias);
    if (stop == Stop::kWindowFull) {
      if (!sink(fresh, kChunk)) return;
      // Keep the last 4096 bytes as history, plus whatever spilled past the chunk.
      const size_t keep = static_cast<size_t>(op - (fresh + kChunk)) + kHistory;
      std::memmove(window.get(), op - keep, keep);
      op = window.get() + keep;
      ring_bias = (ring_bias + static_cast<unsigned>(kChunk)) & kRingMask;  // the bytes moved kChunk back
      continue;
    }
    if (input_done || !in_buffer) break;
    const size_t carried = static_cast<size_t>(iend - ip);  // at most one byte of a reference
    std::memmove(in_buffer.get(), ip, carried);
    const size_t got = refill(in_buffer.get() + carried, kLzssFileBufferSize);
    ip = in_buffer.get();
    iend = ip + carried + got;
    if (got == 0) input_done = true;
  }
  if (op > fresh) sink(fresh, static_cast<size_t>(op - fresh));
}

}  // namespace

std::vector<uint8_t> lzss_decode(std::span<const uint8_t> in) {
  std::vector<uint8_t> out;
  decode_windowed(in.data() ? in.data() : reinterpret_cast<const uint8_t*>(""), in.size(),
                  [](uint8_t*, size_t) { return size_t{0}; },
                  [&out](const uint8_t* p, size_t n) {
                    const size_t at = out.size();
                    out.resize(at + n);
                    std::memcpy(out.data() + at, p, n);
                    return true;
                  });
  return out;
}

size_t lzss_decode_into(std::span<const uint8_t> in, uint8_t* out, size_t capacity) {
  size_t written = 0;
  decode_windowed(in.data() ? in.data() : reinterpret_cast<const uint8_t*>(""), in.size(),
                  [](uint8_t*, size_t) { return size_t{0}; },
                  [&](const uint8_t* p, size_t n) {
                    const size_t take = std::min(n, capacity - written);
                    std::memcpy(out + written, p, take);
                    written += take;
                    return written < capacity;
                  });
  return written;
}

LzssStreamResult lzss_decode_stream(std::FILE* in, std::FILE* out) {
  LzssStreamResult result;
  decode_windowed(
      nullptr, 0,
      [&](uint8_t* dst, size_t max) {
        const size_t got = std::fread(dst, 1, max, in);
        result.bytes_in += got;
        if (got == 0 && std::ferror(in)) result.ok = false;
        return got;
      },
      [&](const uint8_t* p, size_t n) {
        if (std::fwrite(p, 1, n, out) != n) {
          result.ok = false;
          return false;
        }
        result.bytes_out += n;
        return true;
      });
  return result;
}

// ---------------------------------------------------------------------------------------------
// Encoder: hash chains over 3-byte prefixes of the input, a window of the last 4095 bytes (a
// distance of 4096 would read the ring slot being written), greedy matching with one step of lazy
// evaluation. A match may run into the bytes it produces (distance < length), which the byte-by-byte
// copy of the decoder reproduces, so runs of one character cost one reference per 18 bytes.

namespace {

constexpr size_t kMaxDistance = kLzssRingSize - 1;
constexpr int kHashBits = 14;
constexpr size_t kHashSize = size_t{1} << kHashBits;
constexpr int kMaxChain = 256;
constexpr int32_t kNone = -1;

unsigned hash3(const uint8_t* p) {
  const uint32_t v = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
  return (v * 2654435761u) >> (32 - kHashBits);
}

class Matcher {
 public:
  explicit Matcher(std::span<const uint8_t> in) : in_(in), head_(kHashSize, kNone), prev_(in.size(), kNone) {}

  // Inserts every position up to (excluding) `upto` that has three bytes to hash.
  void insert_until(size_t upto) {
    for (; inserted_ < upto; ++inserted_) {
      if (inserted_ + kLzssMinMatch > in_.size()) continue;
      const unsigned h = hash3(&in_[inserted_]);
      prev_[inserted_] = head_[h];
      head_[h] = static_cast<int32_t>(inserted_);
    }
  }

  // Longest match for position i (all earlier positions inserted); length 0 when shorter than 3.
  void find(size_t i, size_t& best_length, size_t& best_distance) const {
    best_length = 0;
    best_distance = 0;
    const size_t limit = std::min(kLzssMaxMatch, in_.size() - i);
    if (limit < kLzssMinMatch) return;
    int32_t candidate = head_[hash3(&in_[i])];
    for (int chain = 0; candidate != kNone && chain < kMaxChain; ++chain) {
      const size_t c = static_cast<size_t>(candidate);
      const size_t distance = i - c;
      if (distance > kMaxDistance) break;
      if (in_[c + best_length] == in_[i + best_length]) {
        size_t n = 0;
        while (n < limit && in_[c + n] == in_[i + n]) ++n;
        if (n > best_length) {
          best_length = n;
          best_distance = distance;
          if (n == limit) break;
        }
      }
      candidate = prev_[c];
    }
    if (best_length < kLzssMinMatch) best_length = 0;
  }

 private:
  std::span<const uint8_t> in_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  size_t inserted_ = 0;
};

class ItemWriter {
 public:
  explicit ItemWriter(std::vector<uint8_t>& out) : out_(out) {}
  void literal(uint8_t c) {
    begin_item(true);
    out_.push_back(c);
  }
  void reference(unsigned ring_position, size_t length) {
    begin_item(false);
    out_.push_back(static_cast<uint8_t>(ring_position & 0xff));
    out_.push_back(static_cast<uint8_t>(((ring_position >> 4) & 0xf0) | (length - kLzssMinMatch)));
  }

 private:
  void begin_item(bool is_literal) {
    if (bit_ == 8) {
      flag_at_ = out_.size();
      out_.push_back(0);
      bit_ = 0;
    }
    if (is_literal) out_[flag_at_] = static_cast<uint8_t>(out_[flag_at_] | (1u << bit_));
    ++bit_;
  }

  std::vector<uint8_t>& out_;
  size_t flag_at_ = 0;
  unsigned bit_ = 8;
};

}  // namespace

std::vector<uint8_t> lzss_encode(std::span<const uint8_t> in) {
  std::vector<uint8_t> out;
  out.reserve(in.size() / 2 + 16);
  ItemWriter writer(out);
  Matcher matcher(in);
  size_t i = 0;
  while (i < in.size()) {
    matcher.insert_until(i);
    size_t length, distance;
    matcher.find(i, length, distance);
    if (length != 0 && length < kLzssMaxMatch && i + 1 < in.size()) {
      // Lazy step: a literal now pays off when the next position has a longer match.
      matcher.insert_until(i + 1);
      size_t next_length, next_distance;
      matcher.find(i + 1, next_length, next_distance);
      if (next_length > length) {
        writer.literal(in[i]);
        ++i;
        length = next_length;
        distance = next_distance;
      }
    }
    if (length == 0) {
      writer.literal(in[i]);
      ++i;
      continue;
    }
    // Input byte i sits at ring position (4078 + i) mod 4096; the source lies `distance` before it.
    const unsigned ring_position = static_cast<unsigned>((kLzssStartPosition + i - distance) & kRingMask);
    writer.reference(ring_position, length);
    i += length;
  }
  return out;
}
