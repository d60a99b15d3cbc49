#include <gtest/gtest.h>

#include <cstring>

#include "flashtool/flash_files.h"
#include "flashtool/flashpack.h"
#include "hex_fixture.h"
#include "test_support.h"

namespace {

// The span points into `s` without copying, so the string has to outlive it.
std::span<const uint8_t> as_span(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(ExtractPiece, CopiesExactlyThePieceAndMarksItReadOnlyHidden) {
  DirectoryFiles files;
  std::string program(10000, '\0');
  // Neighbouring bytes differ by 7, so a copy that starts one byte off does not match.
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>(i * 7);
  files.write(files.program_name, program);
  // 5000 bytes ending 193 bytes before the end: several 2048-byte blocks and a partial one.
  const FileResult r = extract_piece(files, {5193, 5000}, "c:\\piece.$$$");
  ASSERT_TRUE(r.ok);
  // The piece covers offsets 4807..9806. Its 5000 bytes are two blocks of 2048 and a rest of 904.
  EXPECT_EQ(files.contents("c:\\piece.$$$"), program.substr(10000 - 5193, 5000));
  EXPECT_EQ(files.read_only_hidden.count("c:\\piece.$$$"), 1u);
}

TEST(ExtractPiece, PieceOutsideTheFileOrUnopenableProgramWritesNothing) {
  DirectoryFiles files;
  files.write(files.program_name, std::string(100, 'x'));
  // A distance of 101 in a 100-byte file would start at offset -1.
  FileResult r = extract_piece(files, {101, 10}, "c:\\a.$$$");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kErrorNegativeSeek);
  EXPECT_FALSE(files.exists("c:\\a.$$$"));
  // The open error must come back unchanged as the result's error, and the destination must still
  // be absent.
  files.program_open_error = 32;
  r = extract_piece(files, {50, 10}, "c:\\a.$$$");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, 32);
  EXPECT_FALSE(files.exists("c:\\a.$$$"));
}

TEST(UnpackArchive, DecodesSetsTheDateAndDeletesTheArchive) {
  DirectoryFiles files;
  const std::string hex = make_intel_hex(70000, 9);
  // The even second matters: DOS time stores seconds halved, so 58 survives the round trip.
  const uint32_t when = dos_date_time(1999, 12, 31, 23, 59, 58);
  const std::vector<uint8_t> archive = build_archive("BOOT.HEX", as_span(hex), when);
  files.write("c:\\arc.$$$", std::string(archive.begin(), archive.end()));
  int64_t size = 0;
  ASSERT_TRUE(unpack_archive(files, "c:\\arc.$$$", "c:\\out.$$$", &size).ok);
  EXPECT_EQ(files.contents("c:\\out.$$$"), hex);
  EXPECT_EQ(size, static_cast<int64_t>(hex.size()));
  EXPECT_EQ(files.dos_times["c:\\out.$$$"], when);
  EXPECT_EQ(files.read_only_hidden.count("c:\\out.$$$"), 1u);
  EXPECT_FALSE(files.exists("c:\\arc.$$$"));
}

TEST(UnpackArchive, ArchiveWithoutValidHeaderIsCopiedUnchanged) {
  // The first input is shorter than a header. The second is long enough, but its signature length
  // byte is 'Q' (81) instead of 8.
  for (const std::string& raw : {std::string("short"), std::string(100, 'Q')}) {
    DirectoryFiles files;
    files.write("c:\\arc.$$$", raw);
    // A value no file can have, so the size check proves that the copy path sets it too.
    int64_t size = -5;
    ASSERT_TRUE(unpack_archive(files, "c:\\arc.$$$", "c:\\out.$$$", &size).ok);
    EXPECT_EQ(files.contents("c:\\out.$$$"), raw);
    EXPECT_EQ(size, static_cast<int64_t>(raw.size()));
    // The header parsed from the 'Q' bytes has a non-zero date field, so the date may be applied
    // just for a compressed archive.
    EXPECT_EQ(files.dos_times.count("c:\\out.$$$"), 0u);
  }
}

TEST(ReadTrailerFile, ReadsTheLast193BytesAndRemovesTheScratchCopy) {
  DirectoryFiles files;
  PayloadTrailer t = standard_trailer();
  t.boot_length = 5;
  const auto raw = serialize_trailer(t);
  files.write(files.program_name, "program bytes" + std::string(raw.begin(), raw.end()));
  uint8_t got[kTrailerSize] = {};
  ASSERT_TRUE(read_trailer_file(files, got));
  EXPECT_EQ(std::memcmp(got, raw.data(), kTrailerSize), 0);
  // `created` remembers the scratch copy although it is gone, which shows that the read went
  // through it.
  EXPECT_EQ(files.created.count("~1~w~1~z.$$$"), 1u);
  EXPECT_EQ(files.existing(), std::vector<std::string>{"flashtool.exe"});
}

TEST(ReadTrailerFile, WithoutAWritableFolderReadsTheProgramDirectly) {
  DirectoryFiles files;
  const auto raw = serialize_trailer(standard_trailer());
  files.write(files.program_name, std::string(raw.begin(), raw.end()));
  // With no scratch file possible, the same 193 bytes must still arrive.
  files.fail_create = true;
  uint8_t got[kTrailerSize] = {};
  ASSERT_TRUE(read_trailer_file(files, got));
  EXPECT_EQ(std::memcmp(got, raw.data(), kTrailerSize), 0);
}

TEST(ReadTrailerFile, ShortOrUnopenableProgramLeavesTheBytesAsTheyWere) {
  DirectoryFiles files;
  // One byte short of a trailer. The fill value 9 is checked after both failing calls, so neither
  // may have changed it.
  files.write(files.program_name, std::string(192, 'z'));
  uint8_t got[kTrailerSize];
  std::memset(got, 9, sizeof got);
  EXPECT_FALSE(read_trailer_file(files, got));
  files.program_open_error = 2;
  EXPECT_FALSE(read_trailer_file(files, got));
  EXPECT_EQ(got[100], 9);
}

TEST(CleanUp, RemovesEveryListedFileEvenWhenReadOnlyAndToleratesMissingOnes) {
  DirectoryFiles files;
  files.write(files.program_name, "p");
  for (const char* name : {"~W~T~F~9.WAV", "c:\\~1~Z~6~2.$$$", "c:\\~1~W~1~X.$$$"}) {
    files.write(name, "x");
    files.set_read_only_hidden(name);
  }
  // Differs from two listed names in one digit: clean-up must go by exact name, not by pattern.
  files.write("c:\\~1~Z~6~3.$$$", "not on the list");
  clean_up(files);
  EXPECT_EQ(files.existing(), (std::vector<std::string>{"C_drive_~1~Z~6~3.$$$", "flashtool.exe"}));
  EXPECT_TRUE(files.read_only_hidden.empty());
}

}  // namespace
