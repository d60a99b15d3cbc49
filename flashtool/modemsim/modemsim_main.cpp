// modemsim: serves a pseudo-terminal as a modem for the flash tool's end-to-end tests.
//
//   modemsim --scenario NAME [--link PATH] [--record DIR] [--maker TEXT] [--product TEXT] [--country N]
//            [--wrong-country N] [--fixed-by N] [--rx-timeout MS] [--progress N] [--no-echo]
//            [--lifetime SECONDS]
//
// Prints the terminal's device path as the first line on stdout, makes --link a symbolic link to it, and
// answers on it until SIGTERM, SIGINT or the end of its lifetime. With --record it writes DIR/commands.log
// (every command line received, one per line), DIR/upload-N.hex (the bytes of upload N exactly as received)
// and DIR/uploads.log ("N success" or "N timeout" per finished upload).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "modem_model.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "modemsim: %s\nusage: modemsim --scenario NAME [--link PATH] [--record DIR] [--maker TEXT]\n"
               "  [--product TEXT] [--country N] [--wrong-country N] [--fixed-by N] [--rx-timeout MS] [--progress N]\n"
               "  [--no-echo] [--lifetime SECONDS]\nscenarios: %s\n",
               why, modemsim::scenario_names());
  std::exit(2);
}

int number_arg(const char* text, int low, int high) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) usage("number out of range");
  return static_cast<int>(value);
}

// Appends to files in the record folder, flushing at once so a test can read them while the modem runs.
class Recorder {
 public:
  explicit Recorder(std::string dir) : dir_(std::move(dir)) {}
  ~Recorder() {
    for (auto& [n, f] : uploads_) std::fclose(f);
  }

  void command(const std::string& line) { append_line("commands.log", line); }

  void upload_bytes(int number, const uint8_t* data, size_t size) {
    if (dir_.empty()) return;
    FILE*& f = uploads_[number];
    if (!f) f = std::fopen((dir_ + "/upload-" + std::to_string(number) + ".hex").c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fflush(f);
  }

  void upload_done(int number, bool success) {
    auto it = uploads_.find(number);
    if (it != uploads_.end()) {
      std::fclose(it->second);
      uploads_.erase(it);
    }
    append_line("uploads.log", std::to_string(number) + (success ? " success" : " timeout"));
  }

 private:
  void append_line(const char* name, const std::string& line) {
    if (dir_.empty()) return;
    FILE* f = std::fopen((dir_ + "/" + name).c_str(), "ab");
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }

  std::string dir_;
  std::map<int, FILE*> uploads_;
};

bool make_raw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  modemsim::ModemConfig config;
  std::string link, record_dir;
  int lifetime_s = 900;
  bool have_scenario = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
      return argv[++i];
    };
    if (arg == "--scenario") {
      const auto s = modemsim::scenario_from_name(value());
      if (!s) usage("unknown scenario");
      config.scenario = *s;
      have_scenario = true;
    } else if (arg == "--link") {
      link = value();
    } else if (arg == "--record") {
      record_dir = value();
    } else if (arg == "--maker") {
      config.maker = value();
    } else if (arg == "--product") {
      config.product = value();
    } else if (arg == "--country") {
      config.country = number_arg(value(), 0, 999);
    } else if (arg == "--wrong-country") {
      config.wrong_country = number_arg(value(), 0, 999);
    } else if (arg == "--fixed-by") {
      config.fixed_by_upload = number_arg(value(), 1, 1000);
    } else if (arg == "--rx-timeout") {
      config.rx_timeout_ms = number_arg(value(), 100, 600000);
    } else if (arg == "--progress") {
      config.progress_every = number_arg(value(), 0, 1000000);
    } else if (arg == "--no-echo") {
      config.echo = false;
    } else if (arg == "--lifetime") {
      lifetime_s = number_arg(value(), 1, 86400);
    } else {
      usage(("unknown argument " + arg).c_str());
    }
  }
  if (!have_scenario) usage("no scenario");
  if (!record_dir.empty()) mkdir(record_dir.c_str(), 0755);

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("modemsim: pseudo-terminal");
    return 1;
  }
  const char* slave_name = ptsname(master);
  if (!slave_name) {
    std::perror("modemsim: ptsname");
    return 1;
  }
  const std::string slave_path = slave_name;
  // Holding the terminal side open keeps the line alive (and its settings) while the PC closes and reopens
  // the port between exchanges; raw mode keeps the line discipline from echoing or translating anything.
  // The line is made the controlling terminal of a session of our own: otherwise a session leader that
  // opens the device for its clients (Wine's server does) would take it, and receive a hang-up signal
  // whenever a simulated modem goes away.
  setsid();
  signal(SIGHUP, SIG_IGN);
  const int slave = open(slave_path.c_str(), O_RDWR);
  if (slave >= 0) ioctl(slave, TIOCSCTTY, 0);
  if (slave < 0 || !make_raw(slave) || !make_raw(master)) {
    std::perror("modemsim: terminal settings");
    return 1;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  if (!link.empty()) {
    unlink(link.c_str());
    if (symlink(slave_path.c_str(), link.c_str()) != 0) {
      std::perror("modemsim: link");
      return 1;
    }
  }

  struct sigaction sa{};
  sa.sa_handler = on_signal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::printf("%s\n", slave_path.c_str());
  std::fflush(stdout);

  Recorder recorder(record_dir);
  modemsim::ModemRecorder hooks;
  hooks.command = [&](const std::string& line) { recorder.command(line); };
  hooks.upload_bytes = [&](int n, const uint8_t* d, size_t s) { recorder.upload_bytes(n, d, s); };
  hooks.upload_done = [&](int n, bool ok) { recorder.upload_done(n, ok); };
  modemsim::ModemModel modem(config, hooks);

  const int64_t end_ms = now_ms() + int64_t{lifetime_s} * 1000;
  std::string unsent;
  while (!g_stop && !modem.hung_up() && now_ms() < end_ms) {
    const int64_t now = now_ms();
    modem.advance(now);
    unsent += modem.take_output(now);
    if (!unsent.empty()) {
      const ssize_t n = write(master, unsent.data(), unsent.size());
      if (n > 0) unsent.erase(0, static_cast<size_t>(n));
    }

    int timeout = 50;
    if (const auto next = modem.next_deadline()) {
      timeout = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(timeout, *next - now)));
    }
    pollfd p{master, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0};
    if (poll(&p, 1, timeout) < 0 && errno != EINTR) break;
    if (p.revents & POLLIN) {
      uint8_t buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) modem.receive(buffer, static_cast<size_t>(n), now_ms());
    }
  }

  if (!link.empty()) unlink(link.c_str());
  close(slave);
  close(master);
  return 0;
}
