#pragma once
// flashpack, the payload packer: builds the payload (sound, boot archive, main archive, trailer)
// and appends it to a copy of flashtool.exe.
//
//   flashpack --exe flashtool.exe --out packed.exe [--sound warn.wav] [--boot boot.hex]
//             [--main main.hex] [--boot-model TEXT] [--main-model TEXT] [--ignore-model]
//             [--maker TEXT] [--built-for TEXT] [--language 0..4|english|german|french|italian|spanish]
//             [--country CODE]... [--version TEXT] [--date YYYY-MM-DDTHH:MM:SS]
//
// Without --sound a built-in warning tone of exactly 27958 bytes is used; a given sound file must
// have exactly that size, because flashtool finds the pieces by counting back from the end.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "payload.h"

struct PackOptions {
  std::string exe_path;            // the program to append to (any file in native tests)
  std::string out_path;            // the packed program
  std::string sound_path;          // empty: the built-in warning tone
  std::string boot_path;           // empty: no boot image (boot length 0)
  std::string main_path;           // empty: no main image (main length 0)
  PayloadTrailer trailer;          // models, flags, texts, language, countries; lengths are filled in
  std::string version = "0";       // archive header version text
  std::optional<uint32_t> dos_time;  // archive date/time; default: each input file's modification time
};

// Parses the command line (argv[0] is the program name). On failure returns false with a message.
bool parse_pack_arguments(int argc, const char* const* argv, PackOptions& options, std::string& error);

// An archive: header (name cut to 12 characters, sizes, date/time, version, signature) and the LZSS
// stream of `data`.
std::vector<uint8_t> build_archive(const std::string& name, std::span<const uint8_t> data, uint32_t dos_time,
                                   const std::string& version = "0");

// sound + boot archive + main archive + trailer (the trailer's lengths are set from the archives).
// False when the sound is not exactly 27958 bytes or an archive exceeds 2147483647 bytes.
bool build_payload(std::span<const uint8_t> sound, std::span<const uint8_t> boot_archive,
                   std::span<const uint8_t> main_archive, PayloadTrailer trailer, std::vector<uint8_t>& payload,
                   std::string& error);

// An 8-bit mono PCM RIFF/WAVE file of exactly 27958 bytes: a falling two-tone warning beep.
std::vector<uint8_t> make_warning_sound();

// Whether `image` is an Intel HEX file as flashtool sends it to the modem: records ":" + hex
// pairs (count, address, type 00..05, data, checksum) with a matching count and checksum, each
// line ended by CR LF, the end-of-file record last. False with the line and the fault in `error`.
bool check_intel_hex(std::span<const uint8_t> image, std::string& error);

// Whether `program` already ends with a payload that flashtool would read (a trailer whose
// lengths fit, the sound and each archive where it says). `error` then describes it.
bool carries_payload(std::span<const uint8_t> program, std::string& error);

// The whole tool: reads and checks the inputs, writes `out_path` and says on `out` what it packed.
// Returns 0 on success, else prints one line with the reason to `err` and returns 1.
int run_flashpack(const PackOptions& options, std::FILE* out, std::FILE* err);

// main(): parse, run, usage on bad arguments; with no arguments or --help the usage and the
// trailer's fields with their ranges.
int flashpack_main(int argc, const char* const* argv);
