/*
 * Drives the flashing of a modem as a state machine stepped by the window's timer. Each tick runs
 * the step of state_, which stops the timer, does its modem or file work and names the following
 * state through next(), which starts the timer again. The path goes from the trailer and the four
 * port probes to the operator's choice, then through extract, unpack, upload and verdict for the
 * boot code and again for the main code, and ends with restoring the settings. Two waits leave the
 * timer off: the operator's click and an upload, which the uploader's events bring to an end.
 */
#include "flash_machine.h"

#include "modem_checks.h"

namespace {

namespace reply = modem_reply;

constexpr int kPortCount = 4;
constexpr int kFlashSpeed = 115200;
constexpr size_t kEchoLineMax = 4096;  // the receive line never grows beyond this

// What each exchange can get back: 0 is the time-out, then the alternatives in the order waited for.
enum class PresenceReply { kNone, kOk, kBootPrompt };
// The enumerators and the list at the wait_for call have to change together: kCorrupt is 2 here
// because reply::kCorrupt stands second in the list that step_probe waits for.
enum class LeaveBootReply { kNone, kStartingModemCode, kCorrupt, kMissing };
enum class FlashModeReply { kNone, kError, kBootPrompt };
enum class ProgrammingReply { kNone, kError, kProgHex };
enum class ModemCodeReply { kNone, kOk, kStarting, kCorrupt };
enum class VerdictReply { kNone, kProgramSuccessful, kNoRxDataTimeout };

// Received bytes as one log line: the line ends are dropped, the rest shown as Windows-1252.
std::string echo_line_text(const std::string& raw) {
  std::string line;
  for (const char c : raw) {
    // The LF after a CR lands at the start of the next raw line, and CRs themselves are stored
    // while cr_trigger_ is off, so both can turn up here.
    if (c != '\r' && c != '\n') line += c;
  }
  return ansi_to_utf8(line);
}

}  // namespace

// Accepts exactly "/ud" in any mix of case; "/udx" and "-ud" are refused. The length is tested
// first, which keeps the indexing within the argument.
bool is_verbose_switch(std::string_view arg) {
  return arg.size() == 3 && arg[0] == '/' && (arg[1] == 'u' || arg[1] == 'U') && (arg[2] == 'd' || arg[2] == 'D');
}

std::vector<std::string> trailer_dump(const PayloadTrailer& t) {
  std::vector<std::string> lines;
  lines.push_back("Boot Length  = " + std::to_string(t.boot_length));
  lines.push_back("Main Length  = " + std::to_string(t.main_length));
  lines.push_back("Boot Model   = " + ansi_to_utf8(t.boot_model));
  lines.push_back("Main Model   = " + ansi_to_utf8(t.main_model));
  lines.push_back(std::string("Ignore Model = ") + (t.ignore_model ? "True" : "False"));
  lines.push_back("Built For    = " + ansi_to_utf8(t.built_for));
  lines.push_back("ATI3 Response= " + ansi_to_utf8(t.maker));
  const char* language = language_name(t.language);
  // An unknown language may come back as a null pointer, which must not be added to a std::string.
  lines.push_back(std::string("Language     = ") + (language ? language : ""));
  std::string countries = "Countries    = ";
  for (int i = 0; i < kCountryFlagCount; ++i) {
    if (t.countries[i]) countries += country_name(i);
  }
  lines.push_back(countries);
  return lines;
}

FlashMachine::FlashMachine(const FlashEnvironment& env, bool verbose)
    : env_(env), modem_(env.line, env.clock), verbose_(verbose) {}

// ---------------------------------------------------------------------------------------------
// Events from the window

void FlashMachine::start() {
  // Nothing is read or probed yet: the first timer tick runs step_start_up.
  state_ = FlashState::kStartUp;
  reset_ports();
  FlashForm& w = env_.window;
  w.set_heading(messages_.heading());
  w.enable_button(FlashButton::kStartOver, false);
  w.enable_button(FlashButton::kFlash, false);
  w.enable_button(FlashButton::kQuit, true);
  w.show_progress(false);
  w.set_gauge_progress(0);
  set_timer(true);
}

void FlashMachine::on_timer() {
  // A tick that was already queued when the timer was switched off is ignored, and one that
  // arrives while a step is still running is dropped, so steps do not nest.
  if (!timer_on_ || busy_ || ended_) return;
  busy_ = true;
  run_step();
  busy_ = false;
}

void FlashMachine::on_flash_clicked() {
  // A click counts only while the machine waits for the operator. That step has stopped the timer,
  // so the click has to start it again.
  if (busy_ || ended_ || state_ != FlashState::kWaitForOperator) return;
  state_ = FlashState::kCheckCountry;
  set_timer(true);
}

void FlashMachine::on_start_over_clicked() {
  // During an upload busy_ is false, because step_upload has already returned, so uploading_ needs
  // its own test.
  if (busy_ || ended_ || uploading_) return;
  state_ = FlashState::kStartUp;
  reset_ports();
  set_timer(true);
  for (int port = 1; port <= kPortCount; ++port) env_.window.set_port_text(port, "");
  env_.window.clear_log();
  env_.window.enable_button(FlashButton::kFlash, false);
  env_.window.enable_button(FlashButton::kStartOver, false);
}

void FlashMachine::on_quit_clicked() {
  // The ending mark comes first: from then on set_timer turns every request to start the timer
  // into a stop, so a step still in progress cannot schedule another one.
  modem_.set_ending();
  modem_.close();
  set_timer(false);
}

void FlashMachine::on_check_clicked(int port, bool ticked) {
  // set_checked indexes ports_ with port - 1, so numbers outside 1 to 4 must stop here.
  if (port < 1 || port > kPortCount || ended_) return;
  set_checked(port, ticked);
}

void FlashMachine::on_upload_status(int64_t block_bytes) {
  if (!uploading_ || block_bytes <= 0) return;
  // The event brings the size of one block, not a running total: two blocks of 1024 bytes move the
  // gauge to 2048.
  gauge_progress_ += block_bytes;
  env_.window.set_gauge_progress(gauge_progress_);
}

void FlashMachine::on_upload_finish() {
  if (!uploading_) return;
  // Cleared first, so a late status or error event of the same upload is ignored.
  uploading_ = false;
  cr_trigger_ = false;
  log_text(kMsgUploadSent);
  next(stage_ == 1 ? FlashState::kBootVerdict : FlashState::kMainVerdict);
  // take_choice disabled Quit before the upload; for the main stage it is called again and
  // disables it once more.
  env_.window.enable_button(FlashButton::kQuit, true);
}

void FlashMachine::on_upload_error() {
  if (!uploading_) return;
  uploading_ = false;
  cr_trigger_ = false;
  log_text(kMsgUploadIncomplete);
  // A broken upload still goes on to the verdict step, where the modem is asked what it made of
  // the data.
  next(stage_ == 1 ? FlashState::kBootVerdict : FlashState::kMainVerdict);
}

void FlashMachine::on_data_available() {
  // While a wait_for is in progress the bytes belong to that exchange; taking them for the echo
  // would rob it of the reply.
  if (!verbose_ || modem_.waiting() || ended_) return;
  echo_received(modem_.take_for_echo());
}

void FlashMachine::echo_received(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\r' && cr_trigger_) {
      // The count includes a leading LF, so "\nOK" with its 3 bytes is dropped, while "\nERROR"
      // with 6 is logged.
      if (receive_line_.size() > 4) log(echo_line_text(receive_line_));
      receive_line_.clear();
    } else if (receive_line_.size() < kEchoLineMax) {
      receive_line_ += c;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Helpers

void FlashMachine::log(const std::string& line) { env_.window.append_log(line); }

void FlashMachine::log_text(int row) { log(messages_.text(row)); }

void FlashMachine::set_timer(bool on) {
  if (modem_.ending()) on = false;  // the program is closing: no further step
  timer_on_ = on;
  env_.window.set_step_timer(on);
}

// With timer_on false the state changes but the timer is left as it is, not stopped.
void FlashMachine::next(FlashState state, bool timer_on) {
  state_ = state;
  if (timer_on) set_timer(true);
}

void FlashMachine::set_checked(int port, bool ticked) {
  // Keeps at most one port ticked. With port 2 ticked, ticking 3 calls set_checked(2, false),
  // which does not go into the loop itself, so the recursion is one level deep.
  ports_[port - 1].checked = ticked;
  env_.window.set_check(port, ticked);
  if (ticked) {
    for (int other = 1; other <= kPortCount; ++other) {
      if (other != port && ports_[other - 1].checked) set_checked(other, false);
    }
  }
  update_flash_button();
}

void FlashMachine::update_flash_button() {
  bool any = false;
  for (const PortFlags& p : ports_) any = any || p.checked;
  // Relies on the order of FlashState: the probe steps tick ports as they find modems, but the
  // button must stay disabled until all four probes are over.
  env_.window.enable_button(FlashButton::kFlash, any && state_ > FlashState::kProbeCom4);
}

// Writes the flags directly instead of through set_checked, so the Flash button is not updated;
// both callers disable it themselves.
void FlashMachine::reset_ports() {
  identified_count_ = 0;
  selected_port_ = 0;
  for (int port = 1; port <= kPortCount; ++port) {
    ports_[port - 1] = PortFlags{};
    env_.window.set_check(port, false);
    env_.window.enable_check(port, false);
  }
}

void FlashMachine::apply_trailer() {
  // The order matters: the language comes from the parsed trailer, and the heading is fetched last
  // so that it appears in that language. The maker is kept twice, as raw bytes to compare with the
  // modem's reply and as UTF-8 for display.
  parse_trailer(raw_trailer_, trailer_);
  messages_.set_language_byte(trailer_.language);
  maker_utf8_ = ansi_to_utf8(trailer_.maker);
  env_.window.set_heading(messages_.heading());
}

// Logs the error and heads for kEnd. Removing half-made files is left to the caller, which knows
// their names.
void FlashMachine::fail_file_step(long error) {
  log(messages_.with_error(kMsgIntegrityFailed, error));
  next(FlashState::kEnd);
}

// ---------------------------------------------------------------------------------------------
// Steps

void FlashMachine::run_step() {
  switch (state_) {
    case FlashState::kStartUp: step_start_up(); break;
    case FlashState::kProbeCom1:
    case FlashState::kProbeCom2:
    case FlashState::kProbeCom3:
    // The state's numeric value serves as the port number, so kProbeCom1 to kProbeCom4 must keep
    // the values 1 to 4.
    case FlashState::kProbeCom4: step_probe(static_cast<int>(state_)); break;
    case FlashState::kScanSummary: step_scan_summary(); break;
    // Leaves the state alone and just stops ticking; a click on Flash or Start Over moves the
    // machine on.
    case FlashState::kWaitForOperator: set_timer(false); break;
    case FlashState::kCheckCountry: step_take_choice_and_check_country(); break;
    case FlashState::kExtractBoot: step_extract(1); break;
    case FlashState::kUnpackBoot: step_unpack(); break;
    case FlashState::kEnterBootStage: step_enter_boot_stage(); break;
    case FlashState::kUploadBoot: step_upload(1); break;
    case FlashState::kBootVerdict: step_boot_verdict(); break;
    case FlashState::kAfterBoot: step_after_boot(); break;
    case FlashState::kExtractMain: step_extract(2); break;
    case FlashState::kUnpackMain: step_unpack(); break;
    case FlashState::kEnterMainStage: step_enter_main_stage(); break;
    case FlashState::kUploadMain: step_upload(2); break;
    case FlashState::kMainVerdict: step_main_verdict(); break;
    case FlashState::kRestore: step_restore(); break;
    case FlashState::kNoModemAnswer:
      set_timer(false);
      if (verbose_) log_text(kMsgFailure);
      next(FlashState::kEnd);
      break;
    case FlashState::kEnd: step_end(); break;
    default: break;  // states without a step
  }
}

void FlashMachine::step_start_up() {
  set_timer(false);
  // Removes temporary files left by an earlier run before the trailer is read through a scratch
  // file of its own.
  clean_up(env_.files);
  read_trailer_file(env_.files, raw_trailer_);
  apply_trailer();
  log(messages_.after_maker(kMsgUtilityInitialized, maker_utf8_));
  if (verbose_) {
    for (const std::string& line : trailer_dump(trailer_)) log(line);
  }
  modem_.pause(500);
  clean_up(env_.files);
  next(FlashState::kProbeCom1);
}

// Probes port n in up to three exchanges: "AT" finds out whether anything answers, "ATGM" tries to
// bring a modem out of its boot prompt, and "ATI3" asks for the maker. Whatever the result, the
// next port follows, so one bad port does not end the scan.
void FlashMachine::step_probe(int n) {
  set_timer(false);
  PortFlags& port = ports_[n - 1];
  FlashForm& w = env_.window;
  modem_.choose(n);
  modem_.pause(300);
  if (!modem_.open()) {
    w.set_port_text(n, messages_.text(kMsgNoModemFound));
  } else {
    modem_.send("AT\r");
    switch (modem_.wait_for<PresenceReply>({reply::kOk, reply::kBootPrompt}, kTicksNormal)) {
      case PresenceReply::kNone:
        log(messages_.with_port(kMsgNoDeviceOnPort, n));
        w.set_port_text(n, messages_.text(kMsgNoModemFound));
        port.present = false;
        break;
      case PresenceReply::kOk:
        log(messages_.with_port(kMsgDeviceOnPort, n));
        port.present = true;
        break;
      case PresenceReply::kBootPrompt:
        log(messages_.with_port(kMsgFlashModeOnPort, n));
        modem_.pause(100);
        modem_.send("ATGM\r");
        switch (modem_.wait_for<LeaveBootReply>({reply::kStartingModemCode, reply::kCorrupt, reply::kMissing},
                                                 kTicksLong)) {
          case LeaveBootReply::kStartingModemCode:
            port.present = true;
            modem_.pause(800);
            break;
          case LeaveBootReply::kCorrupt:
            port.present = true;
            // The modem has no usable code to leave the boot prompt for. The flag lets
            // enter_flash_mode skip the command that would take it there.
            port.boot_mode = true;
            log_text(kMsgCorruptOnPort);
            break;
          case LeaveBootReply::kMissing:
            port.present = true;
            port.boot_mode = true;
            log_text(kMsgMissingOnPort);
            break;
          // Without an answer `present` is not set, so the ATI3 exchange is skipped.
          case LeaveBootReply::kNone:
            break;
        }
        break;
    }
    modem_.pause(100);
    if (port.present) {
      modem_.send("ATI3\r");
      // Result 0 is the time-out. The boot prompt is accepted as well as the maker's name, because
      // a modem held in boot mode cannot answer ATI3.
      if (modem_.wait_for_any({trailer_.maker, reply::kBootPrompt}, kTicksNormal) == 0) {
        w.set_port_text(n, messages_.before_maker(kMsgModemIsNotA, maker_utf8_));
        port.present = false;
      } else {
        w.set_port_text(n, messages_.after_maker(kMsgModemFound, maker_utf8_));
        ++identified_count_;
        // Each find takes the tick from the one before: with modems on ports 1 and 3, port 3 ends
        // up ticked.
        set_checked(n, true);
        port.identified = true;
      }
    }
  }
  next(n < kPortCount ? probe_state(n + 1) : FlashState::kScanSummary);
  modem_.close();
}

void FlashMachine::step_scan_summary() {
  set_timer(false);
  FlashForm& w = env_.window;
  if (verbose_) log_text(kMsgDebugModeActive);
  if (identified_count_ > 0) {
    w.enable_button(FlashButton::kStartOver, true);
    update_flash_button();
    state_ = FlashState::kWaitForOperator;
    // Ports without an identified modem keep their check boxes disabled, so the operator cannot
    // choose them.
    for (int port = 1; port <= kPortCount; ++port) {
      if (ports_[port - 1].identified) w.enable_check(port, true);
    }
    log_text(identified_count_ == 1 ? kMsgPressFlashButton : kMsgEnsureCorrectModem);
  } else {
    log_text(kMsgNoModemsToFlash);
    log_text(kMsgEnsureModemInstalled);
    state_ = FlashState::kEnd;
  }
  set_timer(true);
}

// Freezes the operator's choice by disabling the controls, then stores the ticked port in
// selected_port_; 0 means that none is ticked.
void FlashMachine::take_choice() {
  FlashForm& w = env_.window;
  w.enable_button(FlashButton::kQuit, false);
  w.enable_button(FlashButton::kFlash, false);
  w.enable_button(FlashButton::kStartOver, false);
  for (int port = 1; port <= kPortCount; ++port) w.enable_check(port, false);
  selected_port_ = 0;
  for (int port = 1; port <= kPortCount; ++port) {
    if (ports_[port - 1].checked) selected_port_ = port;
  }
}

void FlashMachine::step_take_choice_and_check_country() {
  set_timer(false);
  take_choice();
  const CountryResult country =
      selected_port_ == 0 ? CountryResult::kPortFailed : country_check(modem_, trailer_, selected_port_);
  if (country == CountryResult::kPortFailed) {
    log_text(kMsgCannotOpenPort);
    next(FlashState::kEnd);
    return;
  }
  if (country == CountryResult::kMismatch) {
    incorrect_modem_exit();
    return;
  }
  // Boot code is flashed when there is some and it either names a model or model checks are off.
  // With a length above 0, an empty model and ignore_model false, the machine goes straight to the
  // main code.
  const bool boot_wanted = trailer_.boot_length > 0 && (!trailer_.boot_model.empty() || trailer_.ignore_model);
  next(boot_wanted ? FlashState::kExtractBoot : FlashState::kExtractMain);
}

void FlashMachine::step_extract(int stage) {
  set_timer(false);
  // Kept in members because the unpack and upload steps run on later ticks and need the same
  // names.
  archive_name_ = stage == 1 ? temp_names::kBootArchive : temp_names::kMainArchive;
  hex_name_ = stage == 1 ? temp_names::kBootHex : temp_names::kMainHex;
  long error = 0;
  // Opened and closed again just to learn whether the program file can be read, so the "passed"
  // line is not logged before a failure to open it.
  std::FILE* program = env_.files.open_program(&error);
  if (program == nullptr) {
    fail_file_step(error);
    return;
  }
  std::fclose(program);
  log(messages_.with_stage(kMsgIntegrityPassed, stage));
  const FileResult extracted = extract_piece(env_.files, stage == 1 ? boot_location(trailer_) : main_location(trailer_),
                                             archive_name_);
  if (!extracted.ok) {
    env_.files.remove(archive_name_);
    fail_file_step(extracted.error);
    return;
  }
  next(stage == 1 ? FlashState::kUnpackBoot : FlashState::kUnpackMain);
}

void FlashMachine::step_unpack() {
  set_timer(false);
  // Serves both stages; state_ tells below which one is running. On success the archive is already
  // deleted, so only the failure path removes it.
  const FileResult unpacked = unpack_archive(env_.files, archive_name_, hex_name_, &hex_size_);
  if (!unpacked.ok) {
    env_.files.remove(archive_name_);
    env_.files.remove(hex_name_);
    fail_file_step(unpacked.error);
    return;
  }
  env_.window.set_gauge_maximum(hex_size_);
  next(state_ == FlashState::kUnpackBoot ? FlashState::kEnterBootStage : FlashState::kEnterMainStage);
}

// On success the port stays open at the boot prompt for the exchanges that follow.
bool FlashMachine::enter_flash_mode() {
  const int n = selected_port_;
  modem_.choose(n);
  modem_.pause(500);
  if (!modem_.open()) {
    log_text(kMsgCannotOpenPort);
    return false;
  }
  if (!ports_[n - 1].boot_mode) {
    modem_.pause(500);
    modem_.send("ATGBOOT5\r");
    // A time-out is treated like an ERROR reply: without the boot prompt, flashing cannot begin.
    if (modem_.wait_for<FlashModeReply>({reply::kError, reply::kBootPrompt}, kTicksNormal) !=
        FlashModeReply::kBootPrompt) {
      log_text(kMsgNoFlashCapability);
      modem_.close();
      return false;
    }
  }
  log(messages_.with_port(kMsgEnteringFlashMode, n));
  return true;
}

// Asks the modem to accept the HEX file. On success the port is left open for the upload; both
// failures close it.
bool FlashMachine::start_programming() {
  modem_.pause(500);
  modem_.send("AT{A}\r");
  switch (modem_.wait_for<ProgrammingReply>({reply::kError, reply::kProgHex}, kTicksNormal)) {
    case ProgrammingReply::kNone:
      log_text(kMsgNotRespondingAborting);
      env_.window.set_port_text(selected_port_, messages_.text(kMsgNoModemFound));
      modem_.close();
      return false;
    case ProgrammingReply::kError:
      log_text(kMsgNoFlashCapability);
      modem_.close();
      return false;
    case ProgrammingReply::kProgHex:
      break;
  }
  log(messages_.with_port(kMsgProgrammingFlashrom, selected_port_));
  return true;
}

bool FlashMachine::stage_needed(const std::string& model_name, int stage) {
  const ModelCheck model = model_check(modem_, messages_, trailer_.ignore_model, model_name, stage);
  if (!model.log_line.empty()) log(model.log_line);
  return model.needed;
}

void FlashMachine::begin_upload(FlashState upload) {
  if (!start_programming()) {
    next(FlashState::kEnd);
    return;
  }
  env_.window.show_progress(true);
  next(upload);
}

// True means that the flashing may go on, not that the modem code runs: a "corrupt" reply also
// counts, since after the boot stage the main code may still have to be written. OK and silence
// return false.
bool FlashMachine::start_modem_code() {
  modem_.pause(1000);
  modem_.send("ATGM\r");
  switch (modem_.wait_for<ModemCodeReply>({reply::kOk, reply::kStarting, reply::kCorrupt}, kTicksLong)) {
    case ModemCodeReply::kNone:
      log_text(kMsgNotResponding);
      return false;
    case ModemCodeReply::kOk:
      log_text(kMsgCommandMode);
      return false;
    case ModemCodeReply::kStarting:
      modem_.pause(800);
      log_text(kMsgStartingModemCode);
      return true;
    case ModemCodeReply::kCorrupt:
      break;
  }
  log_text(kMsgModemCodeCorrupt);
  return true;
}

void FlashMachine::restore_settings() {
  modem_.pause(200);
  if (!modem_.open()) {
    log_text(kMsgCannotOpenPort);
    return;
  }
  modem_.pause(500);
  modem_.send("AT&F1S0=0&W&F2S0=0&W1YZ\r");
  // The reply is not read; the pause gives the modem time to take the line before step_end closes
  // the port.
  modem_.pause(500);
}

void FlashMachine::step_enter_boot_stage() {
  set_timer(false);
  // Set before enter_flash_mode, which opens the port.
  modem_.set_speed(kFlashSpeed);
  if (!enter_flash_mode()) {
    env_.files.remove(hex_name_);
    next(FlashState::kEnd);
    return;
  }
  if (!stage_needed(trailer_.boot_model, 1)) {
    env_.files.remove(hex_name_);
    // Nothing to write, so the modem is sent back from the boot prompt to its modem code and given
    // two seconds, without a look at the reply. The main code is still to come.
    modem_.pause(500);
    modem_.send("ATGM\r");
    modem_.pause(2000);
    next(FlashState::kAfterBoot);
    return;
  }
  begin_upload(FlashState::kUploadBoot);
}

void FlashMachine::step_enter_main_stage() {
  set_timer(false);
  // Repeated because this stage can follow a boot upload, whose end enabled Quit again.
  take_choice();
  modem_.set_speed(kFlashSpeed);
  // The test for 0 must come first: enter_flash_mode indexes ports_ with selected_port_ - 1.
  if (selected_port_ == 0 || !enter_flash_mode()) {
    if (selected_port_ == 0) log_text(kMsgCannotOpenPort);
    next(FlashState::kEnd);
    return;
  }
  if (!stage_needed(trailer_.main_model, 2)) {
    env_.files.remove(hex_name_);
    next(FlashState::kEnd);
    return;
  }
  begin_upload(FlashState::kUploadMain);
}

void FlashMachine::step_upload(int stage) {
  set_timer(false);
  stage_ = stage;
  if (verbose_) {
    log_text(stage == 1 ? kMsgFlashingBootCode : kMsgFlashingMainCode);
    cr_trigger_ = true;
  }
  env_.window.set_gauge_maximum(hex_size_);
  modem_.pause(300);
  // The operator may have quit during the pause; then no upload is started.
  if (modem_.ending()) return;
  // Set before the uploader starts, because its events are ignored while this is false. The step
  // ends with the timer off, and the finish or error event starts it again.
  uploading_ = true;
  env_.uploader.start(hex_name_);
}

void FlashMachine::wait_verdict_and_log() {
  const VerdictReply verdict =
      modem_.wait_for<VerdictReply>({reply::kProgramSuccessful, reply::kNoRxDataTimeout}, kTicksNormal);
  // The modem's time-out message alone is logged as a failure; silence is logged like success. The
  // result does not steer the sequence.
  log_text(verdict == VerdictReply::kNoRxDataTimeout ? kMsgProgrammingFailed : kMsgCheckingIntegrity);
}

void FlashMachine::step_boot_verdict() {
  set_timer(false);
  wait_verdict_and_log();
  modem_.pause(1000);
  modem_answered_ = start_modem_code();
  modem_.pause(1000);
  if (modem_answered_) {
    next(FlashState::kAfterBoot);
  } else {
    env_.files.remove(hex_name_);
    next(FlashState::kNoModemAnswer);
  }
}

void FlashMachine::step_after_boot() {
  set_timer(false);
  // When the boot stage was skipped as not needed the file is already gone, which remove accepts.
  env_.files.remove(temp_names::kBootHex);
  // on_upload_status adds to this value, so the main upload has to begin from 0.
  gauge_progress_ = 0;
  env_.window.set_gauge_progress(0);
  next(trailer_.main_length > 0 ? FlashState::kExtractMain : FlashState::kEnd);
}

void FlashMachine::step_main_verdict() {
  set_timer(false);
  wait_verdict_and_log();
  modem_.pause(5000);
  // The result is not used: the settings are restored whether or not the modem code has started.
  start_modem_code();
  next(FlashState::kRestore);
}

void FlashMachine::step_restore() {
  set_timer(false);
  env_.files.remove(hex_name_);
  if (verbose_) log_text(kMsgRewritingNvram);
  log_text(kMsgResettingModem);
  restore_settings();
  next(FlashState::kEnd);
}

// The common end of success and failure. It does not set ended_, so Start Over can begin a new
// run.
void FlashMachine::step_end() {
  modem_.close();
  set_timer(false);
  FlashForm& w = env_.window;
  w.enable_button(FlashButton::kStartOver, true);
  w.enable_button(FlashButton::kQuit, true);
  w.show_progress(false);
  gauge_progress_ = 0;
  w.set_gauge_progress(0);
  log_text(kMsgComplete);
}

void FlashMachine::incorrect_modem_exit() {
  FlashForm& w = env_.window;
  if (verbose_) log(kExtractingWav);
  const FileResult sound = extract_piece(env_.files, sound_location(trailer_), temp_names::kSound);
  if (sound.ok) w.play_sound(temp_names::kSound);
  w.error_box(kIncorrectUtility);
  // The sound is stopped before its file is deleted, since the player may still be using it. If
  // the sound could not be extracted, the box is shown without it.
  if (sound.ok) w.stop_sound();
  env_.files.remove(temp_names::kSound);
  modem_.close();
  set_timer(false);
  // From here on ticks and clicks on Flash, Start Over and the check boxes are ignored while the
  // window closes.
  ended_ = true;
  w.close_window();
}
