#pragma once
// Intel HEX text like a modem firmware image: 16-byte data records with CR LF line ends, extended
// address records every 64 KB, stretches of erased flash (FF), repeated code-like blocks and noise.
#include <cstddef>
#include <cstdint>
#include <string>

std::string make_intel_hex(size_t approximate_bytes, uint32_t seed);
