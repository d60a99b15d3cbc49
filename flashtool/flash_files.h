#pragma once
// The file work of the flash sequence: reading the trailer, copying a piece of the payload into a
// temporary file, unpacking an archive into a HEX file, and the clean-up. The procedures are
// portable; the file system itself is behind `FlashFiles` (the Win32 shell: the program's own file
// opened with sharing allowed, attributes and file times through the Win32 calls; tests: a scratch
// directory).
#include <cstdint>
#include <cstdio>
#include <string>

#include "payload.h"

class FlashFiles {
 public:
  virtual ~FlashFiles() = default;
  // Opens the program's own file (the full path it was started from) for binary reading with
  // sharing allowed, anew for every piece. On failure returns nullptr and sets `*error` to the
  // system's error value, which is shown to the operator.
  virtual std::FILE* open_program(long* error) = 0;
  // Creates (or truncates) `name` for binary writing; nullptr on failure, with `*error` set.
  virtual std::FILE* create(const std::string& name, long* error) = 0;
  // Opens `name` for binary reading; nullptr when it cannot be opened, with `*error` set.
  virtual std::FILE* open_read(const std::string& name, long* error) = 0;
  // Size in bytes, or -1 when the file does not exist.
  virtual int64_t size(const std::string& name) = 0;
  // Marks the file read-only and hidden.
  virtual void set_read_only_hidden(const std::string& name) = 0;
  // Gives the file a DOS date (high 16 bits) and time (low 16 bits) as its modification time.
  virtual void set_dos_time(const std::string& name, uint32_t dos_date_time) = 0;
  // Clears the file's attributes and deletes it; a missing file is no error.
  virtual void remove(const std::string& name) = 0;
};

// Outcome of a file step. `error` is the system error value (or one of the values below) when
// ok is false.
struct FileResult {
  bool ok = true;
  long error = 0;
};

// Error values for failures that have no system error value of their own.
constexpr long kErrorNegativeSeek = 131;  // a piece would start before the beginning of the file
constexpr long kErrorReadFault = 30;      // a read returned fewer bytes than the file promised
constexpr long kErrorWriteFault = 29;     // a write or close failed

// Removes every file of the clean-up list.
void clean_up(FlashFiles& files);

// Reads the last 193 bytes of the program file into `raw` through the scratch file "~1~w~1~z.$$$",
// which is deleted again. Returns true when exactly 193 bytes were obtained; otherwise `raw` keeps
// its previous contents. When the scratch file cannot be created (a read-only current folder) the
// bytes are read straight from the program file instead.
bool read_trailer_file(FlashFiles& files, uint8_t (&raw)[kTrailerSize]);

// Copies `piece` of the program file into `target` in blocks of 2048 bytes and marks the target
// read-only and hidden. Fails (no file written) when the program file cannot be opened or the piece
// does not lie inside it.
FileResult extract_piece(FlashFiles& files, const PieceLocation& piece, const std::string& target);

// Unpacks `archive` into `output` (LZSS when the header says so, a plain copy otherwise), gives the
// output the header's date and time, marks it read-only and hidden, and deletes the archive.
// `*output_size` receives the output's size in bytes (the gauge maximum).
FileResult unpack_archive(FlashFiles& files, const std::string& archive, const std::string& output,
                          int64_t* output_size);
