#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "flashtool/flashpack.h"

namespace fs = std::filesystem;

namespace {
// The signed difference keeps the comparison right when the 32-bit clock wraps: now 5 against
// deadline 0xFFFFFFFE gives 7, so it is reached. The two times must be less than 2^31 ms apart.
bool reached(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) >= 0; }
}  // namespace

// The callback runs before the ending test, so a callback that sets ending stops this very call,
// with the time unchanged.
bool FakeClock::idle(uint32_t deadline) {
  ++idle_calls;
  if (on_idle) on_idle();
  if (ending) return false;
  uint32_t target = deadline;
  if (bank != nullptr) {
    // A queued modem byte can shorten the wait but never lengthen it.
    if (auto event = bank->next_event(); event && !reached(*event, target)) target = *event;
  }
  // The target may already be past, for example when a ready byte was left unread. Without the
  // extra millisecond a caller looping on idle would never see time pass.
  if (reached(now_, target)) target = now_ + 1;  // always move on
  now_ = target;
  return true;
}

// ---------------------------------------------------------------------------------------------

void SimModem::reply(const std::string& text, uint32_t now) {
  uint32_t at = now + reply_delay_ms;
  // A reply never becomes ready before the one queued ahead of it, even if a test lowers the delay
  // in between. ModemBank looks at the front of the queue alone, so the times must not decrease.
  if (!out.empty() && reached(out.back().first, at)) at = out.back().first;
  for (const char c : text) out.emplace_back(at, c);
}

// Works byte by byte, as one send may hold part of a command, several commands or a piece of an
// upload. A silent modem drops everything and does not even record the commands.
void SimModem::receive_from_host(const std::string& bytes, uint32_t now) {
  if (silent) return;
  for (const char c : bytes) {
    // While programming, CR and LF are data and go into the upload unchanged.
    if (programming) {
      std::string& upload = uploads.back();
      upload += c;
      static const std::string kEndRecord = ":00000001FF\r\n";
      // The size test comes first because the subtraction below it is unsigned and would wrap for
      // a short upload. Comparing the tail of the collected bytes finds the end record even when
      // it was split between two sends.
      if (upload.size() >= kEndRecord.size() &&
          upload.compare(upload.size() - kEndRecord.size(), kEndRecord.size(), kEndRecord) == 0) {
        // The session ends even with an empty verdict; the host then simply gets no answer.
        programming = false;
        flashed = true;
        if (!verdict.empty()) reply("\r\n" + verdict + "\r\nBoot>", now);
      }
      continue;
    }
    // CR completes a command and LF is ignored. An unfinished line stays in the member until a
    // later send completes it.
    if (c == '\r') {
      command(line, now);
      line.clear();
    } else if (c != '\n') {
      line += c;
    }
  }
}

// Records the command as it was typed but matches an upper-case copy. The boot loader and the
// running modem code understand different commands, and the boot flag selects between them.
void SimModem::command(const std::string& cmd, uint32_t now) {
  commands.push_back(cmd);
  std::string upper = cmd;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (boot) {
    if (upper == "ATGM") {
      // Once flashed, the configured code state no longer counts. After one upload the test's own
      // answer is used; from the second on it is "Starting Modem Code".
      if (flashed) {
        // After the main image (the second session) the code is whole again.
        const std::string answer = uploads.size() >= 2 ? std::string("Starting Modem Code") : atgm_after_flash;
        reply("\r\n" + answer + "\r\n", now);
        // Any other answer leaves the modem in the boot loader.
        if (answer.rfind("Starting", 0) == 0) boot = false;
      } else if (code == Code::kIntact) {
        reply("\r\nStarting Modem Code\r\n", now);
        boot = false;
      } else {
        reply(code == Code::kCorrupt ? "\r\nCorrupt\r\nBoot>" : "\r\nMissing\r\nBoot>", now);
      }
    } else if (upper == "AT{A}") {
      if (!at_a_reply.empty()) reply("\r\n" + at_a_reply + "\r\n", now);
      // Other answers are sent but open no session, so following bytes are still read as commands.
      if (at_a_reply == "Prog HEX") {
        programming = true;
        uploads.emplace_back();
      }
    } else if (upper == "ATI0") {
      reply("\r\n" + ati0 + "\r\nBoot>", now);
    } else if (upper == "ATY14") {
      reply("\r\n" + country + "\r\nBoot>", now);
    } else {
      reply("\r\nBoot>", now);
    }
    return;
  }
  if (upper == "AT") {
    reply("\r\nOK\r\n", now);
  } else if (upper == "ATI3") {
    reply("\r\n" + ati3 + "\r\nOK\r\n", now);
  } else if (upper == "ATI0") {
    reply("\r\n" + ati0 + "\r\nOK\r\n", now);
  } else if (upper == "ATY14") {
    reply("\r\n" + country + "\r\nOK\r\n", now);
  } else if (upper == "ATGBOOT5") {
    if (!atgboot5_reply.empty()) reply("\r\n" + atgboot5_reply, now);
    // A different or empty reply leaves the modem in its normal code.
    if (atgboot5_reply == "Boot>") boot = true;
  } else if (upper.rfind("AT", 0) == 0 && upper != "AT{A}") {
    // Unknown AT commands are accepted, but AT{A} works in the boot loader alone and gets ERROR
    // here.
    reply("\r\nOK\r\n", now);
  } else {
    reply("\r\nERROR\r\n", now);
  }
}

// The attempt is logged before any check, so failed opens show up too. Opening also discards
// replies left from an earlier use of the port.
bool ModemBank::open(int port) {
  log.push_back("open " + std::to_string(port));
  if (port < 1 || port > 4 || !modems[port - 1].exists) return false;
  // With a limit of 2 the first two opens succeed and later ones fail; refused attempts are not
  // counted.
  if (refuse_opens_from >= 0 && opens >= refuse_opens_from) return false;
  ++opens;
  open_port_ = port;
  modems[port - 1].out.clear();
  return true;
}

void ModemBank::send(std::string_view bytes) {
  EXPECT_NE(open_port_, 0) << "send on a closed port";
  // EXPECT_NE does not stop the function, and port 0 would index before the array.
  if (open_port_ == 0) return;
  modems[open_port_ - 1].receive_from_host(std::string(bytes), clock_.now_ms());
}

size_t ModemBank::receive(char* out, size_t max) {
  if (open_port_ == 0) return 0;
  auto& queue = modems[open_port_ - 1].out;
  size_t n = 0;
  // Stops at the first byte that is not yet due, so a read can return part of the queued text or
  // nothing.
  while (n < max && !queue.empty() && reached(clock_.now_ms(), queue.front().first)) {
    out[n++] = queue.front().second;
    queue.pop_front();
  }
  return n;
}

std::optional<uint32_t> ModemBank::next_event() const {
  if (open_port_ == 0 || modems[open_port_ - 1].out.empty()) return std::nullopt;
  return modems[open_port_ - 1].out.front().first;
}

// ---------------------------------------------------------------------------------------------

DirectoryFiles::DirectoryFiles() {
  std::string pattern = (fs::temp_directory_path() / "flashtool_test_XXXXXX").string();
  // mkdtemp replaces the X characters in the string itself, so pattern holds the real directory
  // name afterwards.
  char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  dir_ = pattern;
}

DirectoryFiles::~DirectoryFiles() {
  // With an error code remove_all reports failure without throwing its filesystem error, which
  // must not escape a destructor.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// Maps names to one flat directory: "c:\arc.$$$" becomes "C_drive_arc.$$$", and remaining
// backslashes turn into underscores. The prefix keeps it apart from a plain "arc.$$$".
std::string DirectoryFiles::path_of(const std::string& name) const {
  std::string flat = name;
  if (flat.size() > 3 && (flat[0] == 'c' || flat[0] == 'C') && flat[1] == ':' && flat[2] == '\\') {
    flat = "C_drive_" + flat.substr(3);
  }
  std::replace(flat.begin(), flat.end(), '\\', '_');
  return dir_ + "/" + flat;
}

std::FILE* DirectoryFiles::open_program(long* error) {
  if (program_open_error != 0) {
    *error = program_open_error;
    return nullptr;
  }
  std::FILE* f = std::fopen(path_of(program_name).c_str(), "rb");
  if (!f) *error = 2;
  return f;
}

std::FILE* DirectoryFiles::create(const std::string& name, long* error) {
  // A name marked read-only cannot be created again until it is removed or its mark is erased. The
  // mark lives in a set, not on the real file.
  if (fail_create || read_only_hidden.count(name)) {
    *error = 5;
    return nullptr;
  }
  created.insert(name);
  std::FILE* f = std::fopen(path_of(name).c_str(), "wb");
  if (!f) *error = 3;
  return f;
}

std::FILE* DirectoryFiles::open_read(const std::string& name, long* error) {
  std::FILE* f = std::fopen(path_of(name).c_str(), "rb");
  if (!f) *error = 2;
  return f;
}

int64_t DirectoryFiles::size(const std::string& name) {
  std::error_code ec;
  const auto n = fs::file_size(path_of(name), ec);
  // A missing file reports -1, which differs from the 0 of an empty one.
  return ec ? -1 : static_cast<int64_t>(n);
}

void DirectoryFiles::set_read_only_hidden(const std::string& name) { read_only_hidden.insert(name); }

void DirectoryFiles::set_dos_time(const std::string& name, uint32_t dos) { dos_times[name] = dos; }

// Drops the mark even when no such file exists, so the name can be created again.
void DirectoryFiles::remove(const std::string& name) {
  read_only_hidden.erase(name);
  std::error_code ec;
  fs::remove(path_of(name), ec);
}

bool DirectoryFiles::exists(const std::string& name) const { return fs::exists(path_of(name)); }

// A missing file gives an empty string, so use exists to tell it from an empty file.
std::string DirectoryFiles::contents(const std::string& name) const {
  std::string out;
  if (std::FILE* f = std::fopen(path_of(name).c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) != 0;) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

void DirectoryFiles::write(const std::string& name, const std::string& bytes) {
  std::FILE* f = std::fopen(path_of(name).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<std::string> DirectoryFiles::existing() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes the list comparable. The names are the flat
  // forms made by path_of.
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------------------------

void RecordingWindow::play_sound(const std::string& name) {
  sound_playing = true;
  // Copies the bytes when playback starts, so a test can still check them after the file is
  // deleted.
  if (files) sound_played = files->contents(name);
}

bool RecordingWindow::has_line(const std::string& line) const {
  return std::find(log.begin(), log.end(), line) != log.end();
}

// ---------------------------------------------------------------------------------------------

FlashRig::FlashRig(bool verbose)
    : machine(FlashEnvironment{bank, clock, files, uploader, window}, verbose) {
  // Lets the window read the sound from the same scratch directory the machine writes to.
  window.files = &files;
  sound = make_warning_sound();
}

void FlashRig::pack(const PayloadTrailer& trailer, const std::string& boot_hex, const std::string& main_hex) {
  auto bytes = [](const std::string& s) { return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  const uint32_t when = dos_date_time(2001, 6, 15, 12, 30, 20);
  // An empty HEX text means that piece is left out: it gets no archive at all, not an archive of
  // nothing.
  const std::vector<uint8_t> boot = boot_hex.empty() ? std::vector<uint8_t>{} : build_archive("BOOT.HEX", bytes(boot_hex), when);
  const std::vector<uint8_t> main = main_hex.empty() ? std::vector<uint8_t>{} : build_archive("MAIN.HEX", bytes(main_hex), when);
  std::vector<uint8_t> payload;
  std::string error;
  ASSERT_TRUE(build_payload(sound, boot, main, trailer, payload, error)) << error;
  // Some bytes must precede the payload because its parts are located from the end of the file.
  std::string program = "MZ stand-in program image";
  program.append(reinterpret_cast<const char*>(payload.data()), payload.size());
  files.write(files.program_name, program);
}

void FlashRig::run() {
  for (int guard = 0; guard < 10000; ++guard) {
    if (machine.ended()) return;
    if (uploader.pending) {
      uploader.pending = false;
      long error = 0;
      std::FILE* f = files.open_read(uploader.started.back(), &error);
      std::string data;
      if (f) {
        char buffer[1024];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) != 0;) data.append(buffer, n);
        std::fclose(f);
      }
      const size_t limit = uploader.fail ? data.size() / 2 : data.size();
      for (size_t at = 0; at < limit; at += 1024) {
        const size_t n = std::min<size_t>(1024, limit - at);
        bank.send(std::string_view(data).substr(at, n));
        clock.advance(static_cast<uint32_t>(n / 11));  // about 115200 bit/s
        machine.on_upload_status(static_cast<int64_t>(n));
        machine.on_data_available();
      }
      if (uploader.fail || !f) {
        machine.on_upload_error();
      } else {
        machine.on_upload_finish();
      }
      continue;
    }
    if (!machine.timer_on()) return;
    clock.advance(200);
    states.push_back(machine.state());
    machine.on_timer();
  }
  ADD_FAILURE() << "the machine did not come to rest";
}

void FlashRig::start_and_scan() {
  machine.start();
  run();
}

void FlashRig::click_flash() {
  ASSERT_TRUE(window.enabled(FlashButton::kFlash)) << "FLASH! is disabled";
  states.clear();
  machine.on_flash_clicked();
  run();
}

// The values go with the defaults of SimModem, which answers "P2109-V90", "Orvane Tallis 56K
// Voice" and "016". Tests of a mismatch change one side.
PayloadTrailer standard_trailer() {
  PayloadTrailer t;
  t.boot_model = "P2109";
  t.main_model = "V90";
  t.maker = "Orvane Tallis";
  t.built_for = "Field upgrade";
  t.language = 0;
  t.countries[16] = true;
  return t;
}
