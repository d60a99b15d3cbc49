/*
 * Generates deterministic Intel HEX text for the tests: the same size and seed give the same
 * string. make_intel_hex picks the data bytes and append_record turns them into lines, so
 * checksums and line ends are made in one place.
 */
#include "hex_fixture.h"

#include <cstdio>
#include <vector>

namespace {

void append_record(std::string& out, uint8_t type, uint16_t address, const uint8_t* data, size_t n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, ":%02X%04X%02X", static_cast<unsigned>(n), address, type);
  out += buffer;
  unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xff) + type;
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buffer, sizeof buffer, "%02X", data[i]);
    out += buffer;
    sum += data[i];
  }
  // The two's complement makes a record's bytes add up to 0 modulo 256; the outer mask turns 0x100
  // into 00. The end record has sum 1 and gets FF.
  std::snprintf(buffer, sizeof buffer, "%02X\r\n", (0x100 - (sum & 0xff)) & 0xff);
  out += buffer;
}

}  // namespace

std::string make_intel_hex(size_t approximate_bytes, uint32_t seed) {
  std::string out;
  out.reserve(approximate_bytes + 64);
  uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
  };
  std::vector<uint8_t> motif(64);
  for (uint8_t& b : motif) b = static_cast<uint8_t>(next());
  uint32_t address = 0;
  while (out.size() < approximate_bytes) {
    if ((address & 0xffff) == 0) {
      const uint8_t segment[2] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)};
      append_record(out, 4, 0, segment, 2);
    }
    uint8_t data[16];
    // Blocks of 256 bytes follow a cycle of five: one erased, two of motif with about 9% of the
    // bytes disturbed, two of noise.
    const unsigned kind = (address >> 8) % 5;
    for (int i = 0; i < 16; ++i) {
      if (kind == 0) {
        data[i] = 0xff;  // erased flash
      } else if (kind <= 2) {
        data[i] = motif[(address + static_cast<uint32_t>(i)) % motif.size()] ^ static_cast<uint8_t>(next() < 24 ? next() : 0);
      } else {
        data[i] = static_cast<uint8_t>(next());
      }
    }
    append_record(out, 0, static_cast<uint16_t>(address), data, 16);
    address += 16;
  }
  append_record(out, 1, 0, nullptr, 0);
  return out;
}
