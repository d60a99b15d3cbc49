/*
 * Takes the trailer and the payload pieces out of the program's own file, finding them by their
 * distance from its end, and unpacks archives into output files. Each step opens its files through
 * FlashFiles and holds them in File handles, which close them on an early return. Written files
 * are closed explicitly, because the close can still fail, and only then are they given
 * attributes, reopened or measured. Steps report the first failure they meet and share no state
 * beyond the files themselves.
 */
#include "flash_files.h"

#include <cstring>
#include <memory>

#include "common/stream_size.h"
#include "lzss.h"

namespace {

constexpr size_t kCopyBlock = 2048;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Closes a file that was written; a failed close (data not flushed) is a write fault.
bool close_written(File& f) {
  // Ownership is given up before the close, so the handle cannot close the stream a second time.
  std::FILE* raw = f.release();
  return raw != nullptr && std::fclose(raw) == 0;
}

// Copies exactly `length` bytes from `in` to `out` in blocks of 2048 bytes.
FileResult copy_bytes(std::FILE* in, std::FILE* out, int64_t length) {
  char block[kCopyBlock];
  while (length > 0) {
    // A length of 5000 is copied as 2048, 2048 and 904 bytes.
    const size_t want = length < static_cast<int64_t>(kCopyBlock) ? static_cast<size_t>(length) : kCopyBlock;
    if (std::fread(block, 1, want, in) != want) return {false, kErrorReadFault};
    if (std::fwrite(block, 1, want, out) != want) return {false, kErrorWriteFault};
    length -= static_cast<int64_t>(want);
  }
  return {};
}

}  // namespace

void clean_up(FlashFiles& files) {
  for (const char* name : kCleanUpList) files.remove(name);
}

bool read_trailer_file(FlashFiles& files, uint8_t (&raw)[kTrailerSize]) {
  long error = 0;
  File program(files.open_program(&error));
  if (!program) return false;
  const int64_t size = stream_size(program.get());
  if (size < static_cast<int64_t>(kTrailerSize) ||
      std::fseek(program.get(), static_cast<long>(size - static_cast<int64_t>(kTrailerSize)), SEEK_SET) != 0) {
    return false;
  }
  const std::string scratch = temp_names::kTrailerScratch;
  File copy(files.create(scratch, &error));
  // The program file already stands at the start of the trailer, so the direct read needs no
  // further seek.
  if (!copy) return read_trailer_bytes(program.get(), raw);  // no writable current folder
  const bool copied = copy_bytes(program.get(), copy.get(), kTrailerSize).ok;
  program.reset();
  const bool closed = close_written(copy);
  bool ok = false;
  if (copied && closed && files.size(scratch) == static_cast<int64_t>(kTrailerSize)) {
    // The handle's scope ends before the scratch file is removed, since Windows normally refuses
    // to delete an open file.
    File back(files.open_read(scratch, &error));
    ok = back && read_trailer_bytes(back.get(), raw);
  }
  files.remove(scratch);
  return ok;
}

FileResult extract_piece(FlashFiles& files, const PieceLocation& piece, const std::string& target) {
  long error = 0;
  File program(files.open_program(&error));
  if (!program) return {false, error};
  const int64_t size = stream_size(program.get());
  const int64_t start = size - piece.from_end;
  // With a size of 10000, from_end 3000 and length 1000, the piece covers 7000 up to 8000. The
  // check comes before create, so a bad location leaves an existing target untouched.
  if (size < 0 || piece.length < 0 || start < 0 || start + piece.length > size) return {false, kErrorNegativeSeek};
  if (std::fseek(program.get(), static_cast<long>(start), SEEK_SET) != 0) return {false, kErrorNegativeSeek};
  File out(files.create(target, &error));
  if (!out) return {false, error};
  FileResult result = copy_bytes(program.get(), out.get(), piece.length);
  // An earlier copy error is kept; a failed close is reported only if the copy itself went well.
  if (!close_written(out) && result.ok) result = {false, kErrorWriteFault};
  if (result.ok) files.set_read_only_hidden(target);
  return result;
}

FileResult unpack_archive(FlashFiles& files, const std::string& archive, const std::string& output,
                          int64_t* output_size) {
  long error = 0;
  File in(files.open_read(archive, &error));
  if (!in) return {false, error};
  const ArchiveHeader header = read_archive_header(in.get());
  File out(files.create(output, &error));
  if (!out) return {false, error};
  FileResult result;
  if (header.compressed) {
    result.ok = lzss_decode_stream(in.get(), out.get()).ok;
  } else {
    // Not one of our archives: the bytes go through unchanged, header included.
    std::rewind(in.get());
    auto buffer = std::make_unique<char[]>(kLzssFileBufferSize);
    for (size_t n; result.ok && (n = std::fread(buffer.get(), 1, kLzssFileBufferSize, in.get())) != 0;) {
      result.ok = std::fwrite(buffer.get(), 1, n, out.get()) == n;
    }
    // fread returns 0 both at the end of the file and on an error, and ferror tells them apart.
    result.ok = result.ok && !std::ferror(in.get());
  }
  if (!result.ok) result.error = kErrorWriteFault;
  if (!close_written(out) && result.ok) result = {false, kErrorWriteFault};
  // The archive must be closed before it can be removed below.
  in.reset();
  if (!result.ok) return result;
  // The time is set after the close, as a late write would replace it, and before the file becomes
  // read-only.
  if (header.compressed) files.set_dos_time(output, header.dos_date_time);
  files.set_read_only_hidden(output);
  // Reached only on success; after a failure the archive is still there.
  files.remove(archive);
  if (output_size) *output_size = files.size(output);
  return result;
}
