#include "lzss.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned kRingMask = kLzssRingSize - 1;

// The decoder proper, over a byte source and a byte sink:
//   bool Source::next(uint8_t&)  - false at the end of input
//   bool Sink::put(uint8_t)      - false when the sink cannot take more (stops decoding)
// Everything stays inline so the memory and file paths run the same tight loop.
template <class Source, class Sink>
void decode_lzss(Source& src, Sink& sink) {
  uint8_t ring[kLzssRingSize] = {};
  unsigned r = kLzssStartPosition;
  unsigned flags = 0;  // bit 8 and up: how many flag bits remain (Okumura's marker trick)
  for (;;) {
    flags >>= 1;
    if ((flags & 0x100) == 0) {
      uint8_t f;
      if (!src.next(f)) return;
      flags = f | 0xff00u;
    }
    if (flags & 1) {
      uint8_t c;
      if (!src.next(c)) return;
      ring[r] = c;
      r = (r + 1) & kRingMask;
      if (!sink.put(c)) return;
    } else {
      uint8_t b1, b2;
      if (!src.next(b1) || !src.next(b2)) return;
      unsigned pos = b1 | (static_cast<unsigned>(b2 & 0xf0) << 4);
      const unsigned length = (b2 & 0x0f) + kLzssMinMatch;
      for (unsigned k = 0; k < length; ++k) {
        const uint8_t c = ring[pos];
        pos = (pos + 1) & kRingMask;
        ring[r] = c;
        r = (r + 1) & kRingMask;
        if (!sink.put(c)) return;
      }
    }
  }
}

struct MemorySource {
  const uint8_t* p;
  const uint8_t* end;
  bool next(uint8_t& c) {
    if (p == end) return false;
    c = *p++;
    return true;
  }
};

struct FixedSink {
  uint8_t* p;
  uint8_t* end;
  bool put(uint8_t c) {
    if (p == end) return false;
    *p++ = c;
    return true;
  }
};

// Grows a vector in large steps; the write pointer avoids a size check per push_back.
struct VectorSink {
  std::vector<uint8_t>& out;
  size_t used = 0;
  bool put(uint8_t c) {
    if (used == out.size()) out.resize(std::max<size_t>(out.size() * 2, 4096));
    out[used++] = c;
    return true;
  }
};

struct FileSource {
  std::FILE* f;
  uint8_t* buffer;
  size_t filled = 0;
  size_t at = 0;
  uint64_t total = 0;
  bool error = false;
  bool next(uint8_t& c) {
    if (at == filled) {
      filled = std::fread(buffer, 1, kLzssFileBufferSize, f);
      at = 0;
      total += filled;
      if (filled == 0) {
        error = std::ferror(f) != 0;
        return false;
      }
    }
    c = buffer[at++];
    return true;
  }
};

struct FileSink {
  std::FILE* f;
  uint8_t* buffer;
  size_t used = 0;
  uint64_t total = 0;
  bool error = false;
  bool flush() {
    if (used != 0 && std::fwrite(buffer, 1, used, f) != used) error = true;
    total += used;
    used = 0;
    return !error;
  }
  bool put(uint8_t c) {
    buffer[used++] = c;
    return used < kLzssFileBufferSize || flush();
  }
};

}  // namespace

std::vector<uint8_t> lzss_decode(std::span<const uint8_t> in) {
  std::vector<uint8_t> out;
  MemorySource src{in.data(), in.data() + in.size()};
  VectorSink sink{out};
  decode_lzss(src, sink);
  out.resize(sink.used);
  return out;
}

size_t lzss_decode_into(std::span<const uint8_t> in, uint8_t* out, size_t capacity) {
  MemorySource src{in.data(), in.data() + in.size()};
  FixedSink sink{out, out + capacity};
  decode_lzss(src, sink);
  return static_cast<size_t>(sink.p - out);
}

LzssStreamResult lzss_decode_stream(std::FILE* in, std::FILE* out) {
  auto buffers = std::make_unique<uint8_t[]>(2 * kLzssFileBufferSize);
  FileSource src{in, buffers.get()};
  FileSink sink{out, buffers.get() + kLzssFileBufferSize};
  decode_lzss(src, sink);
  sink.flush();
  LzssStreamResult result;
  result.bytes_in = src.total;
  result.bytes_out = sink.total;
  result.ok = !src.error && !sink.error;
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
