#pragma once
// Little-endian fields of files and shared blocks, assembled byte by byte so that the host's own
// byte order and alignment never matter. Nothing here reads past the bytes it is given: the
// caller checks that `p` has 2 or 4 bytes left.
//
//   const uint32_t size = read_u32le(chunk + 4);
//   write_u16le(header + 22, channels);
//   append_u32le(bytes, value);   // grows a std::vector<uint8_t> by four bytes
#include <cstdint>
#include <vector>

inline uint16_t read_u16le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t read_u32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline int16_t read_i16le(const uint8_t* p) { return static_cast<int16_t>(read_u16le(p)); }
inline int32_t read_i32le(const uint8_t* p) { return static_cast<int32_t>(read_u32le(p)); }

inline void write_u16le(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void write_u32le(uint8_t* p, uint32_t v) {
  write_u16le(p, static_cast<uint16_t>(v));
  write_u16le(p + 2, static_cast<uint16_t>(v >> 16));
}

inline void write_i16le(uint8_t* p, int16_t v) { write_u16le(p, static_cast<uint16_t>(v)); }

inline void append_u16le(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void append_u32le(std::vector<uint8_t>& out, uint32_t v) {
  append_u16le(out, static_cast<uint16_t>(v));
  append_u16le(out, static_cast<uint16_t>(v >> 16));
}
