#include "flashpack.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

#include "common/wav_header.h"
#include "lzss.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

uint32_t file_dos_time(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return dos_date_time(1980, 1, 1, 0, 0, 0);
  const std::time_t t = st.st_mtime;
  const std::tm* local = std::localtime(&t);
  if (local == nullptr) return dos_date_time(1980, 1, 1, 0, 0, 0);
  return dos_date_time(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min,
                       local->tm_sec);
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}


// Appends by resize and copy (vector::insert of spans trips false bounds warnings in GCC 12).
void append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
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
  return !std::ferror(f.get());
}

bool parse_int(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < min || v > max) return false;
  value = v;
  return true;
}

bool parse_language(const std::string& text, uint8_t& language) {
  const char* const names[] = {"english", "german", "french", "italian", "spanish"};
  for (uint8_t i = 0; i < 5; ++i) {
    if (text == names[i]) {
      language = i;
      return true;
    }
  }
  long value;
  if (!parse_int(text.c_str(), 0, 255, value)) return false;
  language = static_cast<uint8_t>(value);
  return true;
}

bool parse_date(const std::string& text, uint32_t& dos) {
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
  if (y < 1980 || y > 2107 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
      s < 0 || s > 59) {
    return false;
  }
  dos = dos_date_time(y, mo, d, h, mi, s);
  return true;
}

const char kUsage[] =
    "usage: flashpack --exe flashtool.exe --out packed.exe [--sound warn.wav] [--boot boot.hex]\n"
    "                 [--main main.hex] [--boot-model TEXT] [--main-model TEXT] [--ignore-model]\n"
    "                 [--maker TEXT] [--built-for TEXT] [--language 0..4|english|german|french|italian|spanish]\n"
    "                 [--country CODE]... [--version TEXT] [--date YYYY-MM-DDTHH:MM:SS]\n";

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
        error = "bad --language " + value;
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
        error = "bad --date " + value;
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
  h.name = name.empty() ? std::string("IMAGE.HEX") : name;
  h.unpacked_size = static_cast<uint32_t>(data.size());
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

bool build_payload(std::span<const uint8_t> sound, std::span<const uint8_t> boot_archive,
                   std::span<const uint8_t> main_archive, PayloadTrailer trailer, std::vector<uint8_t>& payload,
                   std::string& error) {
  if (static_cast<int64_t>(sound.size()) != kSoundSize) {
    error = "the sound must be exactly 27958 bytes, not " + std::to_string(sound.size());
    return false;
  }
  if (boot_archive.size() > static_cast<size_t>(kMaxPieceLength) ||
      main_archive.size() > static_cast<size_t>(kMaxPieceLength)) {
    error = "an archive exceeds 2147483647 bytes";
    return false;
  }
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
  constexpr uint32_t kSamples = static_cast<uint32_t>(kSoundSize - kWavHeaderBytes);
  uint8_t header[kWavHeaderBytes];
  make_wav_header(header, 1, kRate, kSamples, 8);  // mono, unsigned 8-bit
  std::vector<uint8_t> wav(header, header + kWavHeaderBytes);
  wav.reserve(static_cast<size_t>(kSoundSize));
  const double pi = 3.14159265358979323846;
  for (uint32_t i = 0; i < kSamples; ++i) {
    const double frequency = i < kSamples / 2 ? 880.0 : 660.0;
    const uint32_t in_half = i % (kSamples / 2);
    const double fade = std::fmin(1.0, std::fmin(in_half, kSamples / 2 - in_half) / 200.0);
    const double v = 100.0 * fade * std::sin(2.0 * pi * frequency * i / kRate);
    wav.push_back(static_cast<uint8_t>(128 + static_cast<int>(v)));
  }
  return wav;
}

int run_flashpack(const PackOptions& o, std::FILE* err) {
  std::vector<uint8_t> exe, sound, boot, main_image;
  if (!read_file(o.exe_path, exe)) {
    std::fprintf(err, "flashpack: cannot read %s\n", o.exe_path.c_str());
    return 1;
  }
  if (o.sound_path.empty()) {
    sound = make_warning_sound();
  } else if (!read_file(o.sound_path, sound)) {
    std::fprintf(err, "flashpack: cannot read %s\n", o.sound_path.c_str());
    return 1;
  }
  std::vector<uint8_t> boot_archive, main_archive;
  const struct {
    const std::string& path;
    std::vector<uint8_t>& image;
    std::vector<uint8_t>& archive;
  } images[] = {{o.boot_path, boot, boot_archive}, {o.main_path, main_image, main_archive}};
  for (const auto& item : images) {
    if (item.path.empty()) continue;
    if (!read_file(item.path, item.image)) {
      std::fprintf(err, "flashpack: cannot read %s\n", item.path.c_str());
      return 1;
    }
    item.archive = build_archive(base_name(item.path), item.image, o.dos_time.value_or(file_dos_time(item.path)),
                                 o.version);
  }
  std::vector<uint8_t> payload;
  std::string error;
  if (!build_payload(sound, boot_archive, main_archive, o.trailer, payload, error)) {
    std::fprintf(err, "flashpack: %s\n", error.c_str());
    return 1;
  }
  File out(std::fopen(o.out_path.c_str(), "wb"));
  bool ok = out && std::fwrite(exe.data(), 1, exe.size(), out.get()) == exe.size() &&
            std::fwrite(payload.data(), 1, payload.size(), out.get()) == payload.size();
  if (out) ok = std::fclose(out.release()) == 0 && ok;
  if (!ok) {
    std::fprintf(err, "flashpack: cannot write %s\n", o.out_path.c_str());
    return 1;
  }
  return 0;
}

int flashpack_main(int argc, const char* const* argv) {
  PackOptions options;
  std::string error;
  if (!parse_pack_arguments(argc, argv, options, error)) {
    std::fprintf(stderr, "flashpack: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  return run_flashpack(options, stderr);
}
