#pragma once
// The payload that flashtool carries behind its own executable image, counted back from the end of
// the program file:
//
//   [anything] [sound, 27958 bytes] [boot archive] [main archive] [trailer, 193 bytes]
//
// Every archive is an `ArchiveHeader` (43 bytes) followed by an LZSS stream (lzss.h). All integers
// are little-endian and decoded byte by byte; strings are a length byte followed by a fixed number
// of character bytes (Windows-1252), of which only the first length-byte many count.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr size_t kTrailerSize = 193;
constexpr int64_t kSoundSize = 27958;  // a program constant: the sound's length is not stored
constexpr size_t kArchiveHeaderSize = 43;
constexpr int kCountryFlagCount = 50;
constexpr size_t kMakerTextMax = 49;  // the maker field holds 50 bytes, 49 of them are used
constexpr int32_t kMaxPieceLength = 2147483647;

// Parsed `PayloadTrailer`. A default-constructed trailer is the "nothing could be read" state: no
// images, English, no countries.
struct PayloadTrailer {
  int32_t boot_length = 0;  // bytes of the boot archive, 0 = no boot image; 0..2147483647
  int32_t main_length = 0;  // bytes of the main archive, 0 = no main image; 0..2147483647
  std::string boot_model;   // must appear in the modem's "ATI0" reply before boot code is flashed
  std::string main_model;   // the same for the main code
  bool ignore_model = false;      // byte exactly 1: skip both model checks
  std::string built_for;          // free text for the verbose dump
  std::string maker;              // at most 49 characters: the "ATI3" pattern and message prefix
  uint8_t language = 0;           // a `Language` (messages.h); bytes beyond the languages are kept
  std::array<bool, kCountryFlagCount> countries{};  // flag byte exactly 1

  bool operator==(const PayloadTrailer&) const = default;
};

enum class TrailerStatus {
  kOk,
  kShort,       // fewer than 193 bytes were available
  kBadLength,   // a length field is negative: the trailer is not usable
};

// Parses the 193 raw trailer bytes. On kBadLength `out` is reset to the default (empty) trailer,
// as if nothing could be read. A string whose length byte exceeds its field is cut to the field.
TrailerStatus parse_trailer(const uint8_t (&raw)[kTrailerSize], PayloadTrailer& out);

// Reads exactly 193 bytes from the stream's current position into `raw`. Returns false (and leaves
// `raw` unchanged) when fewer bytes were obtained.
bool read_trailer_bytes(std::FILE* in, uint8_t (&raw)[kTrailerSize]);

// Reads the last 193 bytes of a seekable stream and parses them.
TrailerStatus read_trailer(std::FILE* in, PayloadTrailer& out);

// The 193 bytes the packer writes for `t` (strings longer than their field are cut).
std::array<uint8_t, kTrailerSize> serialize_trailer(const PayloadTrailer& t);

// Parsed `ArchiveHeader`.
struct ArchiveHeader {
  std::string name;           // name of the packed file, 1..12 characters
  uint32_t unpacked_size = 0; // informational: the decoder stops at the end of input, not here
  uint32_t packed_size = 0;   // archive length - 43, informational
  uint32_t dos_date_time = 0; // DOS date in the high 16 bits, DOS time in the low 16 bits
  std::string version;        // "0" from our packer; not tested
  bool compressed = false;    // all 43 bytes read, name length byte not 0, signature "aVondoM#"
};

constexpr char kArchiveSignature[] = "aVondoM#";

// Reads the 43-byte header from the stream's current position. `compressed` tells whether the rest
// is an LZSS stream; when false the archive must be copied unchanged (and the caller rewinds).
ArchiveHeader read_archive_header(std::FILE* in);
ArchiveHeader parse_archive_header(const uint8_t* bytes, size_t available);

// The 43 bytes the packer writes (signature always set; the name is cut to 12 characters).
std::array<uint8_t, kArchiveHeaderSize> serialize_archive_header(const ArchiveHeader& h);

// DOS date/time packing: year 1980..2107, month 1..12, day 1..31, seconds rounded down to even.
uint32_t dos_date_time(int year, int month, int day, int hour, int minute, int second);

// Where each piece starts, counted back from the end of the program file (a positive distance).
struct PieceLocation {
  int64_t from_end;  // bytes from the end of the file to the piece's first byte
  int64_t length;
};
PieceLocation sound_location(const PayloadTrailer& t);
PieceLocation boot_location(const PayloadTrailer& t);
PieceLocation main_location(const PayloadTrailer& t);

// Fixed file names of the temporary files (the "c:\" ones are absolute on purpose).
namespace temp_names {
constexpr const char* kTrailerScratch = "~1~w~1~z.$$$";
constexpr const char* kSound = "~W~T~F~9.WAV";
constexpr const char* kBootArchive = "c:\\~1~Z~6~Z.$$$";
constexpr const char* kBootHex = "c:\\~1~Z~6~X.$$$";
constexpr const char* kMainArchive = "c:\\~1~Z~6~1.$$$";
constexpr const char* kMainHex = "c:\\~1~Z~6~2.$$$";
}  // namespace temp_names

// Removed, in this order, at start-up (before and after reading the trailer) by clean-up.
constexpr const char* kCleanUpList[] = {
    "~W~T~F~9.WAV",    "c:\\~1~Z~6~1.$$$", "c:\\~1~W~1~Z.$$$", "c:\\~1~W~1~X.$$$",
    "c:\\~1~Z~6~2.$$$", "c:\\~1~Z~6~Z.$$$", "c:\\~1~Z~6~X.$$$",
};
