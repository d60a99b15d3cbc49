#pragma once
// The whole life of flashtool as one state machine stepped by a 200 ms timer: start-up (state 0),
// the scan of COM1..COM4 (1..4), the scan summary (5), waiting for the operator (20), the flash
// sequence (21..95) and the end (99). A step never blocks on real time: its pauses and waits go
// through `Clock::idle`, which lets the shell keep the window alive.
//
// How the Win32 shell drives it:
//   * Construct one FlashMachine with the five interfaces and the verbose flag ("/ud" as the first
//     argument, any letter case: `is_verbose_switch`), then call `start()` once the window is shown;
//     it resets the controls (Start Over and FLASH! disabled, Quit enabled, boxes unticked and
//     disabled, progress hidden) and asks for the step timer.
//   * `FlashForm::set_step_timer(true)` asks for a (re)started 200 ms timer (SetTimer again, so the
//     next tick comes a full interval later), `false` stops it (KillTimer). On every WM_TIMER call
//     `on_timer()`; it runs the current state's step when the timer is on and no step is running
//     (re-entry through the message pump inside a step is ignored).
//   * A step calls `Clock::idle` while it pauses or waits for the modem; the shell pumps messages
//     there, so clicks and paints are handled inside a step. Buttons that could start another
//     exchange are disabled by the machine while a flash runs.
//   * Button clicks call `on_flash_clicked`, `on_start_over_clicked` and `on_check_clicked` (with
//     the box's new state). The machine owns the check-box state: it calls `FlashForm::set_check`
//     for every box it ticks or clears (including the three it clears when one is ticked); the shell
//     must not feed those programmatic changes back.
//   * Quit / Exit / the close box: call `on_quit_clicked()` (closes the port, makes a running step's
//     waits and pauses return at once, no further step), then destroy the window once `busy()` is
//     false (a step still on the stack returns quickly; window calls it makes meanwhile must be
//     harmless). `Clock::idle` returning false (WM_QUIT seen) has the same effect on a running step.
//   * `Uploader::start` begins the ASCII transfer and returns; the shell then reports
//     `on_upload_status(bytes)` per block, and `on_upload_finish()` or `on_upload_error()` once, from
//     its message loop.
//   * In verbose mode the shell calls `on_data_available()` whenever the port signals received data
//     (e.g. from its timer or a read-completion message). Outside a running wait the machine reads the
//     data for the receive echo (logging a line at every CR during an upload when more than 4
//     characters were collected); the bytes stay queued for the next wait, so the echo never takes
//     a reply away from the sequence. Outside verbose mode the call does nothing.
//   * The incorrect-modem exit calls play_sound, then the modal error_box, then stop_sound and
//     close_window; `ended()` is true afterwards and every event is ignored.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "flash_files.h"
#include "messages.h"
#include "modem_dialogue.h"
#include "payload.h"

enum class FlashButton { kStartOver, kFlash, kQuit };

// The states of the sequence, kept as a 16-bit number; the gaps leave room between the stages.
// The numbers between them (6 to 19, ...) are states without a step: a tick in one does nothing.
enum class FlashState : uint16_t {
  kStartUp = 0,          // read the trailer, greet, clean up
  kProbeCom1 = 1,        // probe COM1..COM4, one per tick
  kProbeCom2 = 2,
  kProbeCom3 = 3,
  kProbeCom4 = 4,
  kScanSummary = 5,
  kWaitForOperator = 20,  // the timer stops: FLASH! or Start Over
  kCheckCountry = 21,     // take the choice, country check
  kExtractBoot = 22,
  kUnpackBoot = 24,
  kEnterBootStage = 25,   // flash mode, model check, start programming
  kUploadBoot = 30,       // the upload's events choose the next state
  kBootVerdict = 40,
  kAfterBoot = 50,
  kExtractMain = 52,
  kUnpackMain = 54,
  kEnterMainStage = 55,
  kUploadMain = 60,
  kMainVerdict = 70,
  kRestore = 90,
  kNoModemAnswer = 95,    // the modem did not start its code after the boot stage
  kEnd = 99,
};

// The probe state of COM`port` (1..4).
constexpr FlashState probe_state(int port) { return static_cast<FlashState>(port); }

// The main window as the state machine sees it. Every text is UTF-8 (messages.h).
class FlashForm {
 public:
  virtual ~FlashForm() = default;
  virtual void append_log(const std::string& line) = 0;           // Memo1: one new last line
  virtual void clear_log() = 0;
  virtual void set_port_text(int port, const std::string& text) = 0;  // Edit1..Edit4 (port 1..4)
  virtual void set_check(int port, bool ticked) = 0;                  // CheckBox1..4, display only
  virtual void enable_check(int port, bool enabled) = 0;
  virtual void enable_button(FlashButton button, bool enabled) = 0;
  virtual void set_heading(const std::string& text) = 0;             // Label6
  virtual void show_progress(bool visible) = 0;                      // Label9 and Gauge1
  virtual void set_gauge_maximum(int64_t bytes) = 0;
  virtual void set_gauge_progress(int64_t bytes) = 0;
  virtual void set_step_timer(bool on) = 0;  // true: (re)start the 200 ms timer; false: stop it
  // Starts playing the WAV file `name` and returns while it plays.
  virtual void play_sound(const std::string& name) = 0;
  // Stops and releases the player (the file is deleted afterwards).
  virtual void stop_sound() = 0;
  // Modal error box with an OK button; returns after OK.
  virtual void error_box(const std::string& text) = 0;
  // Closes the main window, which ends the program.
  virtual void close_window() = 0;
};

// The ASCII file transfer of a HEX file over the open port (plain text, no block check).
class Uploader {
 public:
  virtual ~Uploader() = default;
  // Starts sending the file `name` and returns at once. Progress, the normal end and a failure are
  // reported later through FlashMachine::on_upload_status / on_upload_finish / on_upload_error,
  // from the message loop and never from inside this call. A file that cannot be opened is a
  // failure event.
  virtual void start(const std::string& name) = 0;
};

struct FlashEnvironment {
  SerialLine& line;
  Clock& clock;
  FlashFiles& files;
  Uploader& uploader;
  FlashForm& window;
};

// "/ud" in any letter case.
bool is_verbose_switch(std::string_view first_argument);

// The verbose dump lines of a trailer, in order.
std::vector<std::string> trailer_dump(const PayloadTrailer& t);

class FlashMachine {
 public:
  FlashMachine(const FlashEnvironment& env, bool verbose);

  // Window shown: state 0 with everything reset, step timer on.
  void start();
  // The 200 ms step timer.
  void on_timer();
  void on_flash_clicked();
  void on_start_over_clicked();
  // Closes the port and makes a running step unwind at once (its waits and pauses return); the
  // shell then closes the window once `busy()` is false.
  void on_quit_clicked();
  void on_check_clicked(int port, bool ticked);
  void on_upload_status(int64_t block_bytes);
  void on_upload_finish();
  void on_upload_error();
  void on_data_available();

  // For the shell and the tests.
  FlashState state() const { return state_; }
  bool timer_on() const { return timer_on_; }
  bool busy() const { return busy_; }
  bool ended() const { return ended_; }
  bool verbose() const { return verbose_; }
  int selected_port() const { return selected_port_; }
  int identified_count() const { return identified_count_; }
  bool present(int port) const { return ports_[port - 1].present; }
  bool identified(int port) const { return ports_[port - 1].identified; }
  bool boot_mode(int port) const { return ports_[port - 1].boot_mode; }
  bool checked(int port) const { return ports_[port - 1].checked; }
  const PayloadTrailer& trailer() const { return trailer_; }
  const MessageCatalogue& messages() const { return messages_; }

 private:
  struct PortFlags {
    bool present = false;
    bool identified = false;
    bool boot_mode = false;
    bool checked = false;
  };

  void run_step();
  void step_start_up();
  void step_probe(int port);
  void step_scan_summary();
  void step_take_choice_and_check_country();
  void step_extract(int stage);
  void step_unpack();
  void step_enter_boot_stage();
  void step_upload(int stage);
  void step_boot_verdict();
  void step_after_boot();
  void step_enter_main_stage();
  void step_main_verdict();
  void step_restore();
  void step_end();

  bool enter_flash_mode();
  bool start_programming();
  // The model check of stage 1 (boot) or 2 (main), logged; false when the modem does not need it.
  bool stage_needed(const std::string& model_name, int stage);
  // Programming mode, then the upload state; the end when the modem refuses.
  void begin_upload(FlashState upload);
  bool start_modem_code();
  void restore_settings();
  void take_choice();
  void incorrect_modem_exit();
  void wait_verdict_and_log();
  void apply_trailer();

  void log(const std::string& line);
  void log_text(int row);
  void set_timer(bool on);
  void next(FlashState state, bool timer_on = true);
  void set_checked(int port, bool ticked);
  void update_flash_button();
  void reset_ports();
  void echo_received(std::string_view bytes);
  void fail_file_step(long error);

  FlashEnvironment env_;
  ModemDialogue modem_;
  MessageCatalogue messages_;
  bool verbose_;

  uint8_t raw_trailer_[kTrailerSize] = {};
  PayloadTrailer trailer_;
  std::string maker_utf8_;

  FlashState state_ = FlashState::kStartUp;
  bool timer_on_ = false;
  bool busy_ = false;
  bool ended_ = false;
  bool uploading_ = false;
  std::array<PortFlags, 4> ports_{};
  int identified_count_ = 0;
  int selected_port_ = 0;
  int stage_ = 0;             // 1 boot upload, 2 main upload
  bool modem_answered_ = false;
  std::string archive_name_;
  std::string hex_name_;
  int64_t hex_size_ = 0;
  int64_t gauge_progress_ = 0;
  bool cr_trigger_ = false;   // verbose: log the receive line at every CR during an upload
  std::string receive_line_;
};
