#include <gtest/gtest.h>

#include <filesystem>

#include "flashtool/flashpack.h"
#include "flashtool/lzss.h"
#include "hex_fixture.h"
#include "test_support.h"

namespace {

TEST(Flashpack, ArgumentsFillTheTrailer) {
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
  const std::string long_maker(50, 'm');
  const std::vector<std::vector<const char*>> bad = {
      {"flashpack"},
      {"flashpack", "--exe", "a"},
      {"flashpack", "--exe", "a", "--out", "b", "--country", "50"},
      {"flashpack", "--exe", "a", "--out", "b", "--language", "klingon"},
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
  EXPECT_NE(error.find("27958"), std::string::npos);
}

// The whole tool on real files, read back the way flashtool reads them.
TEST(Flashpack, PackedProgramYieldsTheImagesAgain) {
  DirectoryFiles files;
  const std::string boot = make_intel_hex(9000, 4), main = make_intel_hex(60000, 5);
  files.write("boot.hex", boot);
  files.write("main.hex", main);
  files.write("stand-in.exe", std::string(3000, 'E'));
  PackOptions o;
  o.exe_path = files.path_of("stand-in.exe");
  o.out_path = files.path_of("flashtool.exe");
  o.boot_path = files.path_of("boot.hex");
  o.main_path = files.path_of("main.hex");
  o.trailer = standard_trailer();
  ASSERT_EQ(run_flashpack(o, stderr), 0);

  uint8_t raw[kTrailerSize] = {};
  ASSERT_TRUE(read_trailer_file(files, raw));
  PayloadTrailer t;
  ASSERT_EQ(parse_trailer(raw, t), TrailerStatus::kOk);
  EXPECT_EQ(t.maker, "Orvane Tallis");
  EXPECT_EQ(files.contents("flashtool.exe").substr(0, 3000), std::string(3000, 'E'));
  EXPECT_EQ(files.size("flashtool.exe"), 3000 + kSoundSize + t.boot_length + t.main_length + 193);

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
    EXPECT_EQ(h.packed_size, archive.size() - kArchiveHeaderSize);
    EXPECT_EQ(h.version, "0");
    int64_t size = 0;
    files.remove("c:\\arc.$$$");
    files.write("c:\\arc.$$$", archive);
    ASSERT_TRUE(unpack_archive(files, "c:\\arc.$$$", "c:\\hex.$$$", &size).ok);
    EXPECT_EQ(files.contents("c:\\hex.$$$"), image.hex);
    files.remove("c:\\hex.$$$");
  }
  ASSERT_TRUE(extract_piece(files, sound_location(t), "~W~T~F~9.WAV").ok);
  const std::vector<uint8_t> sound = make_warning_sound();
  EXPECT_EQ(files.contents("~W~T~F~9.WAV"), std::string(sound.begin(), sound.end()));
}

TEST(Flashpack, MissingInputIsReported) {
  DirectoryFiles files;
  PackOptions o;
  o.exe_path = files.path_of("nothing.exe");
  o.out_path = files.path_of("out.exe");
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(run_flashpack(o, err), 1);
  std::fclose(err);
  EXPECT_FALSE(files.exists("out.exe"));
}

}  // namespace
