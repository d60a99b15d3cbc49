#include "flashpack.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

#include "common/wav_header.h"
#include "lzss.h"
#include "messages.h"

namespace {

// The result of fclose is lost here, which is fine for reading. `run_flashpack` closes its output
// file itself because it must see a failed flush.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Falls back to 1 January 1980, the earliest DOS date, when the time cannot be had. The time is
// local, so the same file packed in another time zone can get a different stamp unless --date is
// given.
uint32_t file_dos_time(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return dos_date_time(1980, 1, 1, 0, 0, 0);
  const std::time_t t = st.st_mtime;
  const std::tm* local = std::localtime(&t);
  if (local == nullptr) return dos_date_time(1980, 1, 1, 0, 0, 0);
  // tm_year counts from 1900 and tm_mon from 0: May 2024 arrives as 124 and 4.
  return dos_date_time(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min,
                       local->tm_sec);
}

std::string base_name(const std::string& path) {
  // The colon covers drive-relative paths: "C:boot.hex" gives "boot.hex". A path that ends in a
  // separator gives an empty name, which `build_archive` replaces.
  const size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}


// Appends by resize and copy (vector::insert of spans trips false bounds warnings in GCC 12).
void append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
  if (bytes.empty()) return;
  const size_t at = out.size();
  out.resize(at + bytes.size());
  std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

bool read_file(const std::string& path, std::vector<uint8_t>& out) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  out.clear();
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f.get())) != 0;) append(out, {buffer, n});
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart. On an
  // error `out` may hold the part already read.
  return !std::ferror(f.get());
}

bool parse_int(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The whole text must be a number: "" stops at its start and "12x" leaves a tail, so both are
  // refused. A number too large for a long is clamped by strtol and then fails the range test.
  // `value` is written only on success.
  if (end == text || *end != '\0' || v < min || v > max) return false;
  value = v;
  return true;
}

// A language's name as the command line takes it.
std::string language_word(int language) {
  std::string word = kLanguageNames[language];
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// The language bytes the command line takes ("0..4") and their words joined by `separator`.
std::string language_bytes() { return "0.." + std::to_string(kLanguageCount - 1); }
std::string language_words(const char* separator) {
  std::string words;
  for (int i = 0; i < kLanguageCount; ++i) words += (i ? separator : "") + language_word(i);
  return words;
}

bool parse_language(const std::string& text, uint8_t& language) {
  for (int i = 0; i < kLanguageCount; ++i) {
    if (text == language_word(i)) {
      language = static_cast<uint8_t>(i);
      return true;
    }
  }
  long value;
  if (!parse_int(text.c_str(), 0, kLanguageCount - 1, value)) return false;
  language = static_cast<uint8_t>(value);
  return true;
}

bool parse_date(const std::string& text, uint32_t& dos) {
  int y, mo, d, h, mi, s;
  char tail;
  // The extra %c catches trailing text: a clean date fills exactly six fields, while one followed
  // by "Z" fills seven and is refused.
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
  // A DOS date keeps the year in 7 bits counted from 1980, so 2107 is the last one it can hold.
  if (y < 1980 || y > 2107 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
      s < 0 || s > 59) {
    return false;
  }
  dos = dos_date_time(y, mo, d, h, mi, s);
  return true;
}

std::string usage() {
  return "usage: flashpack --exe flashtool.exe --out packed.exe [--sound warn.wav] [--boot boot.hex]\n"
         "                 [--main main.hex] [--boot-model TEXT] [--main-model TEXT] [--ignore-model]\n"
         "                 [--maker TEXT] [--built-for TEXT] [--language " +
         language_bytes() + "|" + language_words("|") +
         "]\n"
         "                 [--country CODE]... [--version TEXT] [--date YYYY-MM-DDTHH:MM:SS]\n";
}

// The language line of the trailer fields: "0..4: 0 English, 1 German, ...".
std::string language_field() {
  std::string text = language_bytes() + ":";
  for (int i = 0; i < kLanguageCount; ++i) text += (i ? ", " : " ") + std::to_string(i) + " " + kLanguageNames[i];
  return text;
}

// What flashtool reads from the trailer, and where each field comes from.
std::string trailer_fields() {
  return "\n"
         "trailer fields (the last 193 bytes of the packed program):\n"
         "  boot length   0..2147483647  size of the boot archive made from --boot (0 = no boot image)\n"
         "  main length   0..2147483647  size of the main archive made from --main (0 = no main image)\n"
         "  boot model    --boot-model, 0..8 characters: the modem's product code (ATI0) must contain it\n"
         "                before boot code is flashed\n"
         "  main model    --main-model, 0..8 characters: the same for the main code\n"
         "  ignore model  --ignore-model, 0 or 1: 1 skips both model checks\n"
         "  built for     --built-for, 0..50 characters: free text shown in the verbose dump\n"
         "  maker         --maker, 0..49 characters: the modem's identification (ATI3) must contain it;\n"
         "                also the start of flashtool's first message\n"
         "  language      --language, " + language_field() + "\n"
         "  countries     --country, 0..49, repeatable: the countries of the country table the images are for\n"
         "images: --boot and --main are Intel HEX files with CR LF lines, at least one of them; each is\n"
         "  packed under its file name (cut to 12 characters) with --version (0..8 characters, default 0)\n"
         "  and --date (default: the file's modification time)\n"
         "sound: --sound, a RIFF/WAVE file of exactly 27958 bytes (default: a built-in warning tone)\n";
}

// Gives -1 for anything that is not a hex digit, so the caller can test both halves of a byte
// before combining them.
int hex_digit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One record's line (without its CR LF) checked; its type in `type`.
bool check_hex_record(const uint8_t* line, size_t length, int& type, std::string& fault) {
  // The refusals in this function use the comma operator: the reason is stored in `fault` and the
  // value returned is false.
  if (length == 0) return fault = "empty line", false;
  if (line[0] != ':') return fault = "does not start with ':'", false;
  // A colon plus two digits per byte is an odd length. ":00000001FF" has 11 characters and so (11
  // - 1) / 2 = 5 bytes.
  if (length % 2 != 1) return fault = "odd number of hex digits", false;
  const size_t count = (length - 1) / 2;
  // The smallest record has five bytes: the byte count, two of address, the type and the checksum.
  // This also ensures that the loop reaches index 3 and sets `type`.
  if (count < 5) return fault = "shorter than a record", false;
  unsigned sum = 0, byte_count = 0;
  for (size_t i = 0; i < count; ++i) {
    const int hi = hex_digit(line[1 + 2 * i]), lo = hex_digit(line[2 + 2 * i]);
    if (hi < 0 || lo < 0) return fault = "holds a character that is not a hex digit", false;
    const unsigned b = static_cast<unsigned>(hi * 16 + lo);
    if (i == 0) byte_count = b;
    if (i == 3) type = static_cast<int>(b);
    sum += b;
  }
  // Whatever remains after the five fixed bytes is data and must match the count the record
  // declares.
  if (byte_count != count - 5)
    return fault = "byte count " + std::to_string(byte_count) + " but " + std::to_string(count - 5) +
                   " data bytes", false;
  // Must come before the table lookup, which has entries for types 0 to 5 only.
  if (type > 5) return fault = "unknown record type " + std::to_string(type), false;
  // Data records may have any length; the end record has no data, the two address records carry 2
  // bytes and the two start records 4.
  static const int kFixedCount[] = {-1, 0, 2, 4, 2, 4};  // -1: any
  if (kFixedCount[type] >= 0 && byte_count != static_cast<unsigned>(kFixedCount[type]))
    return fault = "record type " + std::to_string(type) + " wants " + std::to_string(kFixedCount[type]) +
                   " data bytes", false;
  // The checksum byte makes the sum of all bytes a multiple of 256. For ":00000001FF" that is 01 +
  // FF = 0x100, whose low byte is 0.
  if ((sum & 0xff) != 0) return fault = "bad checksum", false;
  return true;
}

std::string countries_text(const PayloadTrailer& t) {
  std::string text;
  for (int i = 0; i < kCountryFlagCount; ++i) {
    if (!t.countries[static_cast<size_t>(i)]) continue;
    // The separator goes before each number but the first, so flags 0 and 7 give "0, 7".
    text += (text.empty() ? "" : ", ") + std::to_string(i);
  }
  return text.empty() ? "none" : text;
}

}  // namespace

bool parse_pack_arguments(int argc, const char* const* argv, PackOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ignore-model") {
      o.trailer.ignore_model = true;
      continue;
    }
    if (i + 1 >= argc) {
      error = "missing value after " + arg;
      return false;
    }
    const std::string value = argv[++i];
    if (arg == "--exe") {
      o.exe_path = value;
    } else if (arg == "--out") {
      o.out_path = value;
    } else if (arg == "--sound") {
      o.sound_path = value;
    } else if (arg == "--boot") {
      o.boot_path = value;
    } else if (arg == "--main") {
      o.main_path = value;
    } else if (arg == "--boot-model" || arg == "--main-model") {
      if (value.size() > 8) {
        error = arg + " holds at most 8 characters";
        return false;
      }
      (arg == "--boot-model" ? o.trailer.boot_model : o.trailer.main_model) = value;
    } else if (arg == "--maker") {
      if (value.size() > kMakerTextMax) {
        error = "--maker holds at most 49 characters";
        return false;
      }
      o.trailer.maker = value;
    } else if (arg == "--built-for") {
      if (value.size() > 50) {
        error = "--built-for holds at most 50 characters";
        return false;
      }
      o.trailer.built_for = value;
    } else if (arg == "--language") {
      if (!parse_language(value, o.trailer.language)) {
        error = "bad --language " + value + " (" + language_bytes() + " or " + language_words(", ") + ")";
        return false;
      }
    } else if (arg == "--country") {
      long code;
      if (!parse_int(value.c_str(), 0, kCountryFlagCount - 1, code)) {
        error = "bad --country " + value + " (0..49)";
        return false;
      }
      o.trailer.countries[static_cast<size_t>(code)] = true;
    } else if (arg == "--version") {
      if (value.size() > 8) {
        error = "--version holds at most 8 characters";
        return false;
      }
      o.version = value;
    } else if (arg == "--date") {
      uint32_t dos;
      if (!parse_date(value, dos)) {
        error = "bad --date " + value + " (YYYY-MM-DDTHH:MM:SS, 1980..2107)";
        return false;
      }
      o.dos_time = dos;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (o.exe_path.empty() || o.out_path.empty()) {
    error = "--exe and --out are required";
    return false;
  }
  return true;
}

std::vector<uint8_t> build_archive(const std::string& name, std::span<const uint8_t> data, uint32_t dos_time,
                                   const std::string& version) {
  const std::vector<uint8_t> stream = lzss_encode(data);
  ArchiveHeader h;
  // Covers an empty name, such as `base_name` gives for a path ending in a separator.
  h.name = name.empty() ? std::string("IMAGE.HEX") : name;
  h.unpacked_size = static_cast<uint32_t>(data.size());
  // Counts the compressed stream alone. The length that `build_payload` stores in the trailer is
  // that of the whole archive, header included.
  h.packed_size = static_cast<uint32_t>(stream.size());
  h.dos_date_time = dos_time;
  h.version = version;
  const auto header = serialize_archive_header(h);
  std::vector<uint8_t> archive;
  archive.reserve(header.size() + stream.size());
  append(archive, header);
  append(archive, stream);
  return archive;
}

// The trailer is taken by value: its two lengths are overwritten from the archives given here,
// while the caller's copy keeps what it had.
bool build_payload(std::span<const uint8_t> sound, std::span<const uint8_t> boot_archive,
                   std::span<const uint8_t> main_archive, PayloadTrailer trailer, std::vector<uint8_t>& payload,
                   std::string& error) {
  // The sound has no length field filled in here, so its size must be the fixed one for the pieces
  // to be found from the end of the file.
  if (static_cast<int64_t>(sound.size()) != kSoundSize) {
    error = "the sound must be exactly 27958 bytes, not " + std::to_string(sound.size());
    return false;
  }
  // Keeps the casts to int32_t below from overflowing.
  if (boot_archive.size() > static_cast<size_t>(kMaxPieceLength) ||
      main_archive.size() > static_cast<size_t>(kMaxPieceLength)) {
    error = "an archive exceeds 2147483647 bytes";
    return false;
  }
  // An empty archive gives length 0, which stands for no image.
  trailer.boot_length = static_cast<int32_t>(boot_archive.size());
  trailer.main_length = static_cast<int32_t>(main_archive.size());
  const auto raw = serialize_trailer(trailer);
  payload.clear();
  payload.reserve(sound.size() + boot_archive.size() + main_archive.size() + raw.size());
  append(payload, sound);
  append(payload, boot_archive);
  append(payload, main_archive);
  append(payload, raw);
  return true;
}

std::vector<uint8_t> make_warning_sound() {
  constexpr uint32_t kRate = 11025;
  // The samples fill exactly what the header leaves of the fixed size, so the result passes the
  // size test in `build_payload`.
  constexpr uint32_t kSamples = static_cast<uint32_t>(kSoundSize - kWavHeaderBytes);
  uint8_t header[kWavHeaderBytes];
  make_wav_header(header, 1, kRate, kSamples, 8);  // mono, unsigned 8-bit
  std::vector<uint8_t> wav(header, header + kWavHeaderBytes);
  wav.reserve(static_cast<size_t>(kSoundSize));
  const double pi = 3.14159265358979323846;
  for (uint32_t i = 0; i < kSamples; ++i) {
    // The first half is an 880 Hz tone, the second a 660 Hz one.
    const double frequency = i < kSamples / 2 ? 880.0 : 660.0;
    const uint32_t in_half = i % (kSamples / 2);
    // Each half fades in and out over 200 samples, about 18 ms at 11025 Hz: sample 0 has factor 0,
    // sample 100 has 0.5 and sample 200 has 1. The tone is silent where the pitch changes, which
    // avoids a click.
    const double fade = std::fmin(1.0, std::fmin(in_half, kSamples / 2 - in_half) / 200.0);
    const double v = 100.0 * fade * std::sin(2.0 * pi * frequency * i / kRate);
    // Unsigned 8-bit sound is centred on 128. With an amplitude of 100 the values stay between 28
    // and 228, so the cast cannot wrap.
    wav.push_back(static_cast<uint8_t>(128 + static_cast<int>(v)));
  }
  return wav;
}

bool check_intel_hex(std::span<const uint8_t> image, std::string& error) {
  if (image.empty()) return error = "empty file, not an Intel HEX image", false;
  bool ended = false;
  size_t line_number = 0;
  for (size_t at = 0; at < image.size();) {
    ++line_number;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    // Tested at the start of the next line, so the end record is accepted as the last line and
    // refused if anything follows it.
    if (ended) return error = where + "text after the end-of-file record", false;
    size_t end = at;
    while (end < image.size() && image[end] != '\n') ++end;
    // The test for an empty line comes before the look at the previous byte, which would otherwise
    // belong to the line before or lie ahead of the image.
    if (end == image.size() || end == at || image[end - 1] != '\r')
      return error = where + "does not end with CR LF (not an Intel HEX image with CR LF lines?)", false;
    int type = -1;
    std::string fault;
    // The length leaves out the CR. For ":00000001FF" with CR LF at the start of a file, `end` is
    // 12, the record has 11 characters and the next line starts at 13.
    if (!check_hex_record(image.data() + at, end - 1 - at, type, fault))
      return error = where + fault + " (not an Intel HEX record)", false;
    ended = type == 1;
    at = end + 1;
  }
  // Catches a file cut off cleanly between two lines, in which each remaining record is valid.
  if (!ended) return error = "no end-of-file record (:00000001FF) at the end", false;
  return true;
}

// True means the program must be refused, and `error` is set only then. A trailer that parses is
// not enough, since the last bytes of a plain program might do so by chance; the sound and the
// archives it points to must be recognisable too.
bool carries_payload(std::span<const uint8_t> program, std::string& error) {
  if (program.size() < kTrailerSize + static_cast<size_t>(kSoundSize)) return false;
  uint8_t raw[kTrailerSize];
  std::memcpy(raw, program.data() + program.size() - kTrailerSize, kTrailerSize);
  PayloadTrailer t;
  if (parse_trailer(raw, t) != TrailerStatus::kOk) return false;
  const int64_t size = static_cast<int64_t>(program.size());
  const PieceLocation sound = sound_location(t);
  // The sound is the first piece of the payload and so starts furthest from the end. If it lies
  // within the file, the archives behind it do as well.
  if (sound.from_end > size) return false;
  const uint8_t* wav = program.data() + (size - sound.from_end);
  if (std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + 8, "WAVE", 4) != 0) return false;
  for (const PieceLocation piece : {boot_location(t), main_location(t)}) {
    if (piece.length == 0) continue;
    const uint8_t* archive = program.data() + (size - piece.from_end);
    // One piece without a valid archive header is enough to treat the file as a plain program.
    if (!parse_archive_header(archive, static_cast<size_t>(piece.length)).compressed) return false;
  }
  error = "already carries a payload (boot archive " + std::to_string(t.boot_length) + " bytes, main archive " +
          std::to_string(t.main_length) + " bytes): give the plain flashtool.exe";
  return true;
}

int run_flashpack(const PackOptions& o, std::FILE* out, std::FILE* err) {
  auto refuse = [err](const std::string& path, const std::string& why) {
    std::fprintf(err, "flashpack: %s%s%s\n", path.c_str(), path.empty() ? "" : ": ", why.c_str());
    return 1;
  };
  if (o.boot_path.empty() && o.main_path.empty()) return refuse("", "nothing to pack: give --boot, --main or both");
  std::vector<uint8_t> exe, sound, boot, main_image;
  if (!read_file(o.exe_path, exe)) return refuse(o.exe_path, "cannot read");
  std::string error;
  if (carries_payload(exe, error)) return refuse(o.exe_path, error);
  if (o.sound_path.empty()) {
    sound = make_warning_sound();
  } else if (!read_file(o.sound_path, sound)) {
    return refuse(o.sound_path, "cannot read");
  } else if (sound.size() < 12 || std::memcmp(sound.data(), "RIFF", 4) != 0 ||
             std::memcmp(sound.data() + 8, "WAVE", 4) != 0) {
    return refuse(o.sound_path, "not a RIFF/WAVE file");
  }
  std::vector<uint8_t> boot_archive, main_archive;
  const struct {
    const char* what;
    const std::string& path;
    std::vector<uint8_t>& image;
    std::vector<uint8_t>& archive;
  } images[] = {{"boot", o.boot_path, boot, boot_archive}, {"main", o.main_path, main_image, main_archive}};
  for (const auto& item : images) {
    if (item.path.empty()) continue;
    if (!read_file(item.path, item.image)) return refuse(item.path, "cannot read");
    if (!check_intel_hex(item.image, error)) return refuse(item.path, error);
    item.archive = build_archive(base_name(item.path), item.image, o.dos_time.value_or(file_dos_time(item.path)),
                                 o.version);
  }
  std::vector<uint8_t> payload;
  if (!build_payload(sound, boot_archive, main_archive, o.trailer, payload, error)) return refuse(o.sound_path, error);
  File file(std::fopen(o.out_path.c_str(), "wb"));
  bool ok = file && std::fwrite(exe.data(), 1, exe.size(), file.get()) == exe.size() &&
            std::fwrite(payload.data(), 1, payload.size(), file.get()) == payload.size();
  if (file) ok = std::fclose(file.release()) == 0 && ok;
  if (!ok) {
    std::remove(o.out_path.c_str());
    return refuse(o.out_path, "cannot write");
  }
  const PayloadTrailer& t = o.trailer;
  std::fprintf(out, "packed %s: program %zu bytes + payload %zu bytes\n", o.out_path.c_str(), exe.size(),
               payload.size());
  for (const auto& item : images) {
    const std::string& model = std::string(item.what) == "boot" ? t.boot_model : t.main_model;
    if (item.path.empty()) {
      std::fprintf(out, "  %s image: none\n", item.what);
      continue;
    }
    const ArchiveHeader h = parse_archive_header(item.archive.data(), item.archive.size());
    std::fprintf(out, "  %s image: %s as %s, %zu bytes (%zu packed), model \"%s\"\n", item.what,
                 item.path.c_str(), h.name.c_str(), item.image.size(), item.archive.size(), model.c_str());
  }
  std::fprintf(out, "  model checks: %s\n", t.ignore_model ? "skipped (--ignore-model)" : "on");
  std::fprintf(out, "  maker \"%s\", built for \"%s\"\n", t.maker.c_str(), t.built_for.c_str());
  std::fprintf(out, "  language %d (%s), countries: %s\n", t.language,
               language_name(t.language) ? language_name(t.language) : "?", countries_text(t).c_str());
  return 0;
}

int flashpack_main(int argc, const char* const* argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::FILE* to = argc < 2 ? stderr : stdout;
    std::fprintf(to, "%s%s", usage().c_str(), trailer_fields().c_str());
    return argc < 2 ? 2 : 0;
  }
  PackOptions options;
  std::string error;
  if (!parse_pack_arguments(argc, argv, options, error)) {
    std::fprintf(stderr, "flashpack: %s\n%s(flashpack --help lists the trailer fields)\n", error.c_str(),
                 usage().c_str());
    return 2;
  }
  return run_flashpack(options, stdout, stderr);
}
