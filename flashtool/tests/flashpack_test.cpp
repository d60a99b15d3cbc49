/*
 * Tests the packer from its argument parser through the payload builder to complete runs that
 * append a payload to a program. Tests that run the tool put their inputs in a DirectoryFiles,
 * turn file names into a PackOptions with pack_options, and judge run_flashpack by its exit
 * status, its messages and the file it leaves behind. HEX inputs come from make_intel_hex, and
 * damaged ones are derived from that text by changing or cutting a single spot. The round trip
 * reads the trailer first, because the locations of the images and the sound are computed from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "flashtool/flashpack.h"
#include "flashtool/lzss.h"
#include "hex_fixture.h"
#include "test_support.h"

namespace {

// The files of a pack, by their names in a DirectoryFiles; an empty name leaves that piece out.
struct PackFiles {
  const char* exe;
  const char* out;
  // These defaults let a designated initializer name just the pieces a test wants. They are empty
  // strings and not null because pack_options dereferences the pointers.
  const char* boot = "";
  const char* main = "";
  const char* sound = "";
};

// exe and out are set without a check, so a test has to give both. The other three paths keep
// PackOptions' own default when their name is empty, which is how a case asks for a pack without
// that piece.
PackOptions pack_options(const DirectoryFiles& files, const PackFiles& names) {
  PackOptions o;
  o.exe_path = files.path_of(names.exe);
  o.out_path = files.path_of(names.out);
  if (*names.boot) o.boot_path = files.path_of(names.boot);
  if (*names.main) o.main_path = files.path_of(names.main);
  if (*names.sound) o.sound_path = files.path_of(names.sound);
  return o;
}

TEST(Flashpack, ArgumentsFillTheTrailer) {
  // --country appears twice to show that values accumulate and do not replace one another: flags 0
  // and 16 both have to be set below. The language is given as a word and has to arrive as its
  // number, 3.
  const char* argv[] = {"flashpack", "--exe", "a.exe", "--out", "b.exe", "--boot-model", "P2109", "--main-model", "V90",
                        "--ignore-model", "--maker", "Orvane Tallis", "--built-for", "Lab", "--language", "italian",
                        "--country", "0", "--country", "16", "--date", "2001-06-15T12:30:20"};
  PackOptions o;
  std::string error;
  ASSERT_TRUE(parse_pack_arguments(static_cast<int>(std::size(argv)), argv, o, error)) << error;
  EXPECT_EQ(o.exe_path, "a.exe");
  EXPECT_EQ(o.out_path, "b.exe");
  EXPECT_EQ(o.trailer.boot_model, "P2109");
  EXPECT_EQ(o.trailer.main_model, "V90");
  EXPECT_TRUE(o.trailer.ignore_model);
  EXPECT_EQ(o.trailer.maker, "Orvane Tallis");
  EXPECT_EQ(o.trailer.built_for, "Lab");
  EXPECT_EQ(o.trailer.language, 3);
  EXPECT_TRUE(o.trailer.countries[0]);
  EXPECT_TRUE(o.trailer.countries[16]);
  EXPECT_EQ(o.dos_time, dos_date_time(2001, 6, 15, 12, 30, 20));
}

TEST(Flashpack, BadArgumentsAreRefusedWithAReason) {
  // Fifty characters, one more than the 49 the help text allows for the maker. The string has to
  // outlive the table, which keeps just its c_str() pointer.
  const std::string long_maker(50, 'm');
  // Several values sit one step outside the ranges the help prints: country 50 against 0..49,
  // language 5 against 0..4, a nine-letter model against 8. The cases about one option's value
  // also carry --exe and --out, so a missing path cannot be the cause of the refusal.
  const std::vector<std::vector<const char*>> bad = {
      {"flashpack"},
      {"flashpack", "--exe", "a"},
      {"flashpack", "--exe", "a", "--out", "b", "--country", "50"},
      {"flashpack", "--exe", "a", "--out", "b", "--language", "klingon"},
      {"flashpack", "--exe", "a", "--out", "b", "--language", "9"},
      {"flashpack", "--exe", "a", "--out", "b", "--language", "5"},
      {"flashpack", "--exe", "a", "--out", "b", "--boot-model", "NINECHARS"},
      {"flashpack", "--exe", "a", "--out", "b", "--maker", long_maker.c_str()},
      {"flashpack", "--exe", "a", "--out", "b", "--date", "2001-13-01T00:00:00"},
      {"flashpack", "--exe", "a", "--out", "b", "--what"},
      {"flashpack", "--exe", "a", "--out"},
  };
  for (const auto& argv : bad) {
    PackOptions o;
    std::string error;
    EXPECT_FALSE(parse_pack_arguments(static_cast<int>(argv.size()), argv.data(), o, error)) << argv.back();
    EXPECT_FALSE(error.empty());
  }
}

TEST(Flashpack, WarningSoundIsAWaveFileOfTheFixedSize) {
  const std::vector<uint8_t> wav = make_warning_sound();
  ASSERT_EQ(static_cast<int64_t>(wav.size()), kSoundSize);
  // Offsets follow the canonical WAV header: bytes 4 to 7, the RIFF size, are passed over, and 22
  // and 34 are the low bytes of the little-endian channel count and bits per sample.
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(wav[22], 1) << "mono";
  EXPECT_EQ(wav[34], 8) << "8-bit";
}

TEST(Flashpack, SoundOfAnotherSizeIsRefused) {
  std::vector<uint8_t> payload;
  std::string error;
  const std::vector<uint8_t> sound(1000);
  EXPECT_FALSE(build_payload(sound, {}, {}, PayloadTrailer{}, payload, error));
  // A thousand zero bytes are no RIFF file either, so the required size in the message is what
  // shows that the length caused the refusal.
  EXPECT_NE(error.find("27958"), std::string::npos);
}

// The whole tool on real files, read back the way flashtool reads them.
TEST(Flashpack, PackedProgramYieldsTheImagesAgain) {
  DirectoryFiles files;
  // Different sizes and seeds, so that an exchange of the two images would show up in the
  // comparisons below.
  const std::string boot = make_intel_hex(9000, 4), main = make_intel_hex(60000, 5);
  files.write("boot.hex", boot);
  files.write("main.hex", main);
  files.write("stand-in.exe", std::string(3000, 'E'));
  PackOptions o =
      pack_options(files, {.exe = "stand-in.exe", .out = "flashtool.exe", .boot = "boot.hex", .main = "main.hex"});
  o.trailer = standard_trailer();
  ASSERT_EQ(run_flashpack(o, stdout, stderr), 0);

  uint8_t raw[kTrailerSize] = {};
  ASSERT_TRUE(read_trailer_file(files, raw));
  PayloadTrailer t;
  ASSERT_EQ(parse_trailer(raw, t), TrailerStatus::kOk);
  EXPECT_EQ(t.maker, "Orvane Tallis");
  EXPECT_EQ(files.contents("flashtool.exe").substr(0, 3000), std::string(3000, 'E'));
  // The program, the sound, both archives and 193 more bytes account for the whole file, so
  // padding or a stray byte between the pieces would break the sum.
  EXPECT_EQ(files.size("flashtool.exe"), 3000 + kSoundSize + t.boot_length + t.main_length + 193);

  // hex refers to the strings above and is not a copy; they outlive the table. name is a key for
  // choosing the expected header name, which is lower case like the input file's.
  const struct {
    PieceLocation where;
    const std::string& hex;
    const char* name;
  } images[] = {{boot_location(t), boot, "BOOT.HEX"}, {main_location(t), main, "MAIN.HEX"}};
  for (const auto& image : images) {
    ASSERT_TRUE(extract_piece(files, image.where, "c:\\arc.$$$").ok);
    const std::string archive = files.contents("c:\\arc.$$$");
    const ArchiveHeader h = parse_archive_header(reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
    EXPECT_TRUE(h.compressed);
    EXPECT_EQ(h.name, std::string(image.name) == "BOOT.HEX" ? "boot.hex" : "main.hex");
    EXPECT_EQ(h.unpacked_size, image.hex.size());
    // The archive is exactly its header plus packed_size bytes; nothing may follow the packed
    // data.
    EXPECT_EQ(h.packed_size, archive.size() - kArchiveHeaderSize);
    EXPECT_EQ(h.version, "0");
    int64_t size = 0;
    files.remove("c:\\arc.$$$");
    files.write("c:\\arc.$$$", archive);
    ASSERT_TRUE(unpack_archive(files, "c:\\arc.$$$", "c:\\hex.$$$", &size).ok);
    EXPECT_EQ(files.contents("c:\\hex.$$$"), image.hex);
    // Both images use the same scratch names, so this keeps the second pass from being judged on
    // the first one's text.
    files.remove("c:\\hex.$$$");
  }
  ASSERT_TRUE(extract_piece(files, sound_location(t), "~W~T~F~9.WAV").ok);
  // No sound path was given, so the pack carries the generated warning sound, and a second call
  // has to produce the same bytes for this comparison to hold.
  const std::vector<uint8_t> sound = make_warning_sound();
  EXPECT_EQ(files.contents("~W~T~F~9.WAV"), std::string(sound.begin(), sound.end()));
}

TEST(Flashpack, MissingInputIsReported) {
  DirectoryFiles files;
  // Neither input has been written to files. The message goes to a temporary file to keep it out
  // of the test log; the checks are status 1 and the absent out.exe.
  const PackOptions o = pack_options(files, {.exe = "nothing.exe", .out = "out.exe", .main = "main.hex"});
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(run_flashpack(o, stdout, err), 1);
  std::fclose(err);
  EXPECT_FALSE(files.exists("out.exe"));
}

std::string text_of(std::FILE* f) {
  // The stream was just written to, and C requires a repositioning call before reading from it;
  // rewinding also brings the reader to the first byte.
  std::rewind(f);
  std::string text;
  // c is an int so that EOF stays distinct from a byte of value 0xFF.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(Flashpack, IntelHexIsCheckedRecordByRecord) {
  // The size is passed with the fifth data record: 17 characters for the address record plus 5
  // times 45 give 242, then come 13 for the end record.
  const std::string good = make_intel_hex(200, 1);
  std::string lower = good;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string lf_only;
  for (char c : good)
    if (c != '\r') lf_only += c;
  std::string bad_sum = good;
  char& first_sum_digit = bad_sum[bad_sum.find("\r\n") - 1];  // the first record's checksum, last digit
  // Choosing between 0 and 1 guarantees a changed digit whatever the right one was.
  first_sum_digit = first_sum_digit == '0' ? '1' : '0';
  // The hand-written records with a wrong count or type still carry a correct checksum, so the
  // named fault is the one left to find: in :00000009F7, 09 + F7 = 100 hex, and in :0100000100FE,
  // 01 + 01 + FE = 100 hex.
  const struct {
    std::string hex;
    const char* fault;  // nullptr: accepted
  } cases[] = {
      {good, nullptr},
      {lower, nullptr},
      {"", "empty file"},
      {"hello, this is a text file\r\n", "line 1: does not start with ':'"},
      {bad_sum, "line 1: bad checksum"},
      {lf_only, "line 1: does not end with CR LF"},
      {good.substr(0, good.rfind(":")), "no end-of-file record"},
      {good + ":00000001FF\r\n", "text after the end-of-file record"},
      {":03000000FD\r\n:00000001FF\r\n", "line 1: byte count 3 but 0 data bytes"},
      {":00000009F7\r\n:00000001FF\r\n", "line 1: unknown record type 9"},
      {":0100000100FE\r\n", "line 1: record type 1 wants 0 data bytes"},
      {":00000001FF", "line 1: does not end with CR LF"},
      {":0G000001FF\r\n", "not a hex digit"},
  };
  for (const auto& c : cases) {
    std::string error;
    const bool ok = check_intel_hex({reinterpret_cast<const uint8_t*>(c.hex.data()), c.hex.size()}, error);
    SCOPED_TRACE(c.hex.substr(0, 40));
    EXPECT_EQ(ok, c.fault == nullptr) << error;
    if (c.fault) {
      EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
  }
}

// Every input is checked before anything is written: a refusal is one line naming the file and
// the fault, exit status 1, and no packed program.
TEST(Flashpack, RefusesBadInputsWithOneLineAndWritesNothing) {
  DirectoryFiles files;
  files.write("flashtool.exe", "MZ" + std::string(3000, 'E'));
  files.write("main.hex", make_intel_hex(3000, 2));
  files.write("text.hex", "this is not a HEX file\r\n");
  files.write("empty.hex", "");
  std::string bad_sum = make_intel_hex(3000, 3);
  // The first records take 17, 45 and 45 characters, so a search from 100 starts inside the third,
  // which spans 62 to 106, and finds its line end at 105.
  char& third_sum_digit = bad_sum[bad_sum.find("\r\n", 100) - 1];  // the third record's checksum, last digit
  third_sum_digit = third_sum_digit == '0' ? '1' : '0';
  files.write("badsum.hex", bad_sum);
  // Right length, wrong content: the size gives no ground for a refusal, so it has to come from
  // the missing RIFF header.
  files.write("sound.wav", std::string(static_cast<size_t>(kSoundSize), 'x'));
  // A first, successful run makes packed.exe, which then serves as the input that already carries
  // a payload.
  const PackOptions packed_once = pack_options(files, {.exe = "flashtool.exe", .out = "packed.exe", .main = "main.hex"});
  std::FILE* quiet = std::tmpfile();
  ASSERT_EQ(run_flashpack(packed_once, quiet, stderr), 0);
  std::fclose(quiet);

  const struct {
    const char* exe;
    const char* boot;
    const char* main;
    const char* sound;
    const char* expected;
  } cases[] = {
      {"flashtool.exe", "text.hex", "main.hex", "", "text.hex: line 1: does not start with ':'"},
      {"flashtool.exe", "", "empty.hex", "", "empty.hex: empty file"},
      {"flashtool.exe", "badsum.hex", "", "", "badsum.hex: line 3: bad checksum"},
      {"packed.exe", "", "main.hex", "", "packed.exe: already carries a payload"},
      {"flashtool.exe", "", "main.hex", "sound.wav", "sound.wav: not a RIFF/WAVE file"},
      {"flashtool.exe", "", "", "", "nothing to pack"},
  };
  for (const auto& c : cases) {
    const PackOptions o =
        pack_options(files, {.exe = c.exe, .out = "out.exe", .boot = c.boot, .main = c.main, .sound = c.sound});
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(run_flashpack(o, out, err), 1) << c.expected;
    const std::string said = text_of(err);
    EXPECT_NE(said.find(c.expected), std::string::npos) << said;
    // Counting line feeds pins the message to one complete line; a second complaint or a missing
    // line end fails here.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(text_of(out), "");
    // The cases share the name out.exe, so one that did write it would make those after it fail
    // too.
    EXPECT_FALSE(files.exists("out.exe")) << c.expected;
    std::fclose(out);
    std::fclose(err);
  }
}

TEST(Flashpack, SaysWhatItPacked) {
  DirectoryFiles files;
  files.write("flashtool.exe", std::string(1000, 'E'));
  files.write("boot.hex", make_intel_hex(900, 4));
  files.write("main.hex", make_intel_hex(5000, 5));
  PackOptions o =
      pack_options(files, {.exe = "flashtool.exe", .out = "out.exe", .boot = "boot.hex", .main = "main.hex"});
  o.trailer = standard_trailer();
  o.trailer.language = 3;
  // Cleared so that the printed list is exactly 0 and 16, whatever standard_trailer sets.
  o.trailer.countries = {};
  o.trailer.countries[0] = o.trailer.countries[16] = true;
  std::FILE* out = std::tmpfile();
  ASSERT_EQ(run_flashpack(o, out, stderr), 0);
  const std::string said = text_of(out);
  std::fclose(out);
  // The expected line gives the path that was read, the name stored in the pack and the size of
  // the HEX text before compression.
  const std::string boot_line = "boot image: " + o.boot_path + " as boot.hex, " +
                                std::to_string(files.contents("boot.hex").size()) + " bytes";
  for (const std::string& expected :
       std::vector<std::string>{"program 1000 bytes + payload", boot_line, "main image: " + o.main_path,
                                "model \"" + o.trailer.boot_model + "\"", "maker \"Orvane Tallis\"",
                                "language 3 (Italian), countries: 0, 16"}) {
    EXPECT_NE(said.find(expected), std::string::npos) << expected << "\n" << said;
  }
}

TEST(Flashpack, HelpListsEveryTrailerFieldWithItsRange) {
  const char* argv[] = {"flashpack", "--help"};
  // flashpack_main takes no FILE arguments, so gtest's capture of the process's own streams
  // replaces the temporary files used above.
  testing::internal::CaptureStdout();
  EXPECT_EQ(flashpack_main(2, argv), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  for (const char* field : {"boot length   0..2147483647", "main length   0..2147483647", "--boot-model, 0..8",
                            "--main-model, 0..8", "--ignore-model, 0 or 1", "--built-for, 0..50", "--maker, 0..49",
                            "--language, 0..4", "--country, 0..49", "exactly 27958 bytes"}) {
    EXPECT_NE(help.find(field), std::string::npos) << field;
  }
  const char* bare[] = {"flashpack"};
  testing::internal::CaptureStderr();
  // A call without arguments also prints the field list, but on stderr and with status 2, distinct
  // from the 1 that run_flashpack returns for bad inputs.
  EXPECT_EQ(flashpack_main(1, bare), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("--language, 0..4"), std::string::npos);
}

}  // namespace
