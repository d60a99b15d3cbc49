#pragma once
// Test doubles for the flash state machine: a clock that jumps ahead, simulated modems on COM1..4,
// a scratch-directory file system, a recording window, and an uploader that feeds the HEX file to
// the simulated modem. `FlashRig` ties them together and runs the machine to rest.
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "flashtool/flash_machine.h"

class ModemBank;

// Simulated time: `idle` jumps to the deadline or to the next byte a modem will deliver.
class FakeClock : public Clock {
 public:
  uint32_t now_ms() override { return now_; }
  bool idle(uint32_t deadline_ms) override;
  void advance(uint32_t ms) { now_ += ms; }
  ModemBank* bank = nullptr;
  bool ending = false;
  std::function<void()> on_idle;  // runs inside idle, like a message handled by the pump
  uint64_t idle_calls = 0;
  uint32_t now_ = 0;
};

// One simulated modem, answering like a real one with CR LF around replies.
struct SimModem {
  enum class Code { kIntact, kCorrupt, kMissing };
  bool exists = true;            // false: the port cannot be opened
  bool silent = false;           // opens, but never answers
  bool in_boot_loader = false;   // at power-up
  Code code = Code::kIntact;     // what the boot loader says to "ATGM"
  std::string ati3 = "Orvane Tallis 56K Voice";
  std::string ati0 = "P2109-V90";
  std::string country = "016";
  std::string atgboot5_reply = "Boot>";          // "" = no answer
  std::string at_a_reply = "Prog HEX";           // "" = no answer
  std::string verdict = "Program was successful";  // "" = no answer after the HEX end record
  std::string atgm_after_flash = "Starting Modem Code";  // boot loader's answer to ATGM after a flash
  uint32_t reply_delay_ms = 30;

  // Recorded.
  std::vector<std::string> commands;  // every command line received (without CR)
  std::vector<std::string> uploads;   // bytes received in each programming session
  bool flashed = false;

  // Internal.
  bool boot = false;
  bool programming = false;
  std::string line;
  std::deque<std::pair<uint32_t, char>> out;  // (ready time, byte)
  void power_up() { boot = in_boot_loader; }
  void receive_from_host(const std::string& bytes, uint32_t now);
  void reply(const std::string& text, uint32_t now);
  void command(const std::string& cmd, uint32_t now);
};

class ModemBank : public SerialLine {
 public:
  explicit ModemBank(FakeClock& clock) : clock_(clock) { clock.bank = this; }
  bool open(int port) override;
  void close() override { open_port_ = 0; }
  bool is_open() const override { return open_port_ != 0; }
  void set_speed(int bps) override { speed = bps; }
  void send(std::string_view bytes) override;
  size_t receive(char* out, size_t max) override;
  // Earliest time a byte of the open port becomes readable, if any.
  std::optional<uint32_t> next_event() const;

  SimModem modems[4];
  int speed = 0;
  int opens = 0;               // successful opens so far
  int refuse_opens_from = -1;  // >= 0: every open after that many successful ones fails
  std::vector<std::string> log;  // "open N", "close" ... for tests of port handling

 private:
  FakeClock& clock_;
  int open_port_ = 0;
};

// A scratch directory standing in for the current folder and C:\; names are mapped to flat files.
class DirectoryFiles : public FlashFiles {
 public:
  DirectoryFiles();
  ~DirectoryFiles() override;
  std::FILE* open_program(long* error) override;
  std::FILE* create(const std::string& name, long* error) override;
  std::FILE* open_read(const std::string& name, long* error) override;
  int64_t size(const std::string& name) override;
  void set_read_only_hidden(const std::string& name) override;
  void set_dos_time(const std::string& name, uint32_t dos) override;
  void remove(const std::string& name) override;

  std::string path_of(const std::string& name) const;
  bool exists(const std::string& name) const;
  std::string contents(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes);
  // Every name ever created; the names present in the directory now.
  std::set<std::string> created;
  std::vector<std::string> existing() const;

  std::string program_name = "flashtool.exe";
  long program_open_error = 0;  // non-zero: opening the program file fails with this value
  bool fail_create = false;
  std::set<std::string> read_only_hidden;
  std::map<std::string, uint32_t> dos_times;

 private:
  std::string dir_;
};

class RecordingWindow : public FlashForm {
 public:
  void append_log(const std::string& line) override {
    log.push_back(line);
    trace.push_back(line);
  }
  void clear_log() override { log.clear(); }
  void set_port_text(int port, const std::string& text) override { port_text[port - 1] = text; }
  void set_check(int port, bool ticked) override { checked[port - 1] = ticked; }
  void enable_check(int port, bool enabled) override { check_enabled[port - 1] = enabled; }
  void enable_button(FlashButton b, bool enabled) override {
    button_enabled[static_cast<int>(b)] = enabled;
    if (b == FlashButton::kQuit) trace.push_back(enabled ? "<Quit on>" : "<Quit off>");
  }
  void set_heading(const std::string& text) override { heading = text; }
  void show_progress(bool visible) override { progress_visible = visible; }
  void set_gauge_maximum(int64_t bytes) override { gauge_max = bytes; }
  void set_gauge_progress(int64_t bytes) override {
    gauge = bytes;
    if (bytes > gauge_peak) gauge_peak = bytes;
  }
  void set_step_timer(bool on) override { timer = on; }
  void play_sound(const std::string& name) override;
  void stop_sound() override { sound_playing = false; }
  void error_box(const std::string& text) override {
    error_boxes.push_back(text);
    sound_playing_during_box = sound_playing;
  }
  void close_window() override { closed = true; }

  bool enabled(FlashButton b) const { return button_enabled[static_cast<int>(b)]; }
  bool has_line(const std::string& line) const;

  DirectoryFiles* files = nullptr;  // to look at the sound when it starts playing
  std::vector<std::string> log;
  std::vector<std::string> trace;  // log lines and Quit changes in order
  std::string port_text[4];
  bool checked[4] = {};
  bool check_enabled[4] = {};
  bool button_enabled[3] = {false, false, true};
  std::string heading;
  bool progress_visible = false;
  int64_t gauge_max = 0, gauge = 0, gauge_peak = 0;
  bool timer = false;
  bool sound_playing = false, sound_playing_during_box = false;
  std::string sound_played;  // the file's bytes when playing started
  std::vector<std::string> error_boxes;
  bool closed = false;
};

class FakeUploader : public Uploader {
 public:
  void start(const std::string& name) override {
    started.push_back(name);
    pending = true;
  }
  std::vector<std::string> started;
  bool pending = false;
  bool fail = false;  // report an error event after sending half of the file
};

// Packs a payload onto a stand-in program file and runs a FlashMachine against the doubles.
struct FlashRig {
  explicit FlashRig(bool verbose = false);
  // Writes the program file: some stand-in bytes, then the payload for these inputs.
  void pack(const PayloadTrailer& trailer, const std::string& boot_hex, const std::string& main_hex);
  // Runs ticks (200 ms apart) and uploads until the machine rests (timer off and no upload).
  void run();
  // start(), then run() through the scan.
  void start_and_scan();
  // Clears `states`, clicks FLASH! and runs.
  void click_flash();

  FakeClock clock;
  ModemBank bank{clock};
  DirectoryFiles files;
  RecordingWindow window;
  FakeUploader uploader;
  FlashMachine machine;
  std::vector<FlashState> states;  // every state a tick ran
  std::vector<uint8_t> sound;
};

PayloadTrailer standard_trailer();

// gtest shows a state by its number.
inline void PrintTo(FlashState state, std::ostream* out) { *out << static_cast<int>(state); }
