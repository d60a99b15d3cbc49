/*
 * Simulates a modem driven entirely by the bytes and times its caller passes in; no clock is read
 * here. The current mode sends incoming bytes either to a command-line assembler or to the upload
 * receiver, and commands in turn change that mode. Answers are not returned directly but queued
 * with a due time, to be collected once that time is reached. Time-outs fire only when the caller
 * passes in a later time, so calls must use one clock that does not run backwards.
 */
#include "modem_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace modemsim {
namespace {

struct NamedScenario {
  const char* name;
  Scenario scenario;
};

constexpr NamedScenario kScenarios[] = {
    {"normal", Scenario::kNormal},           {"silent", Scenario::kSilent},
    {"boot-corrupt", Scenario::kBootCorrupt}, {"boot-missing", Scenario::kBootMissing},
    {"boot-intact", Scenario::kBootIntact},   {"wrong-country", Scenario::kWrongCountry},
    {"no-model", Scenario::kNoModel},         {"other-maker", Scenario::kOtherMaker},
    {"rx-timeout", Scenario::kRxTimeout},     {"error-boot", Scenario::kErrorBoot},
    {"error-prog", Scenario::kErrorProg},     {"no-prog", Scenario::kNoProg},
    {"gm-ok", Scenario::kGmOk},               {"hang-up", Scenario::kHangUp},
};

// Upper case, because received lines are folded to upper case before the comparison.
constexpr char kEndRecord[] = ":00000001FF";
constexpr size_t kHangUpAfterBytes = 1000;

std::string upper(const std::string& text) {
  std::string out = text;
  // The cast to unsigned char matters: toupper is undefined for negative values other than EOF,
  // which bytes above 127 become where char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string three_digits(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", code);
  return text;
}

}  // namespace

std::optional<Scenario> scenario_from_name(const std::string& name) {
  for (const NamedScenario& s : kScenarios) {
    if (name == s.name) return s.scenario;
  }
  return std::nullopt;
}

// Kept by hand beside kScenarios, so a new scenario name has to be added in both places.
const char* scenario_names() {
  return "normal silent boot-corrupt boot-missing boot-intact wrong-country no-model other-maker rx-timeout "
         "error-boot error-prog no-prog gm-ok hang-up";
}

ModemModel::ModemModel(ModemConfig config, ModemRecorder recorder)
    : config_(std::move(config)), recorder_(std::move(recorder)) {
  // These three scenarios start at the boot prompt; kBootIntact keeps the default intact code. The
  // others start in command mode.
  switch (config_.scenario) {
    case Scenario::kBootCorrupt:
      mode_ = Mode::kBoot;
      code_ = Code::kCorrupt;
      break;
    case Scenario::kBootMissing:
      mode_ = Mode::kBoot;
      code_ = Code::kMissing;
      break;
    case Scenario::kBootIntact:
      mode_ = Mode::kBoot;
      break;
    default:
      break;
  }
}

void ModemModel::receive(const uint8_t* data, size_t size, int64_t now_ms) {
  // Expired uploads are closed first, so bytes arriving after the deadline are read as commands
  // and not added to the old upload.
  advance(now_ms);
  for (size_t i = 0; i < size; ++i) {
    // The mode is tested for each byte because a carriage return inside this chunk can run AT{A},
    // which makes the bytes after it upload data.
    if (mode_ == Mode::kReceive) {
      take_upload_byte(data[i], now_ms);
    } else {
      take_command_byte(data[i], now_ms);
    }
  }
}

void ModemModel::advance(int64_t now_ms) {
  // A hang-up leaves the mode at kReceive, so the second test is what keeps a dead line from still
  // producing a verdict.
  if (mode_ != Mode::kReceive || hung_up_) return;
  // The grace time runs from the end record, not from the last byte. With the default 150, an end
  // record at 1000 closes the upload at 1150 even if more bytes follow.
  if (end_record_seen_ && now_ms - end_record_ms_ >= config_.eof_grace_ms) {
    finish_upload(true, now_ms);
  } else if (!end_record_seen_ && now_ms - last_upload_byte_ms_ >= config_.rx_timeout_ms) {
    finish_upload(false, now_ms);
  }
}

std::string ModemModel::take_output(int64_t now_ms) {
  std::string out;
  // Stopping at the first entry not yet due is enough, since say() keeps the due times in the
  // queue from decreasing.
  while (!output_.empty() && output_.front().due_ms <= now_ms) {
    out += output_.front().text;
    output_.pop_front();
  }
  return out;
}

std::optional<int64_t> ModemModel::next_deadline() const {
  std::optional<int64_t> next;
  if (!output_.empty()) next = output_.front().due_ms;
  if (mode_ == Mode::kReceive) {
    const int64_t t =
        end_record_seen_ ? end_record_ms_ + config_.eof_grace_ms : last_upload_byte_ms_ + config_.rx_timeout_ms;
    next = next ? std::min(*next, t) : t;
  }
  return next;
}

void ModemModel::say(const std::string& text, int64_t due_ms) {
  // Drops echo as well as answers, while commands are still parsed and recorded.
  if (config_.scenario == Scenario::kSilent) return;
  // Answers leave in order: a later answer never overtakes a delayed one.
  if (!output_.empty()) due_ms = std::max(due_ms, output_.back().due_ms);
  output_.push_back({due_ms, text});
}

void ModemModel::reply(const std::string& line, int64_t now_ms) { say("\r\n" + line + "\r\n", now_ms); }

void ModemModel::prompt(int64_t now_ms) { say("\r\nBoot>", now_ms); }

void ModemModel::take_command_byte(uint8_t byte, int64_t now_ms) {
  // Queued before the byte is handled, so the echoed carriage return comes ahead of the command's
  // answer.
  if (config_.echo) say(std::string(1, static_cast<char>(byte)), now_ms);
  if (byte == '\r') {
    const std::string line = line_;
    line_.clear();
    // A bare carriage return runs no command and gets no answer beyond its echo.
    if (!line.empty()) run_command(line, now_ms);
  } else if (byte == '\n') {
    // Line feeds after a carriage return carry nothing.
  } else if (byte == 8 || byte == 127) {
    if (!line_.empty()) line_.pop_back();
  } else if (line_.size() < 256) {
    line_.push_back(static_cast<char>(byte));
  }
}

void ModemModel::run_command(const std::string& line, int64_t now_ms) {
  // Recorded before upper-casing, so the host sees the line with the case it was sent in.
  if (recorder_.command) recorder_.command(line);
  const std::string command = upper(line);
  if (mode_ == Mode::kBoot) {
    boot_mode(command, now_ms);
  } else {
    command_mode(command, now_ms);
  }
}

void ModemModel::command_mode(const std::string& command, int64_t now_ms) {
  const Scenario s = config_.scenario;
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  if (command.rfind("AT", 0) != 0) {
    reply("ERROR", now_ms);
  } else if (command == "ATI3") {
    reply(s == Scenario::kOtherMaker ? "Quillon Data Systems" : config_.maker, now_ms);
    reply("OK", now_ms);
  } else if (command == "ATI0") {
    reply(s == Scenario::kNoModel ? "GENERIC" : config_.product, now_ms);
    reply("OK", now_ms);
  } else if (command == "ATY14") {
    reply(three_digits(s == Scenario::kWrongCountry ? config_.wrong_country : config_.country), now_ms);
    reply("OK", now_ms);
  } else if (command == "ATGBOOT5") {
    if (s == Scenario::kErrorBoot) {
      reply("ERROR", now_ms);
    } else {
      // The mode changes at once although the prompt is due 50 ms later, so a command sent in
      // between already reaches the boot loader.
      mode_ = Mode::kBoot;
      prompt(now_ms + 50);
    }
  } else if (command == "AT{A}") {
    reply("ERROR", now_ms);
  } else {
    // AT, ATGM (the code is already running), AT&F... and anything else a modem would take.
    reply("OK", now_ms);
  }
}

void ModemModel::boot_mode(const std::string& command, int64_t now_ms) {
  const Scenario s = config_.scenario;
  if (command == "ATGM") {
    if (code_ == Code::kCorrupt) {
      reply("Corrupt", now_ms);
      prompt(now_ms);
    } else if (code_ == Code::kMissing) {
      reply("Missing", now_ms);
      prompt(now_ms);
    } else {
      reply("Starting Modem Code", now_ms);
      // Back in command mode without a prompt; with corrupt or missing code the modem stays in the
      // boot loader.
      mode_ = Mode::kCommand;
    }
    return;
  }
  if (command == "AT{A}") {
    if (s == Scenario::kErrorProg) {
      reply("ERROR", now_ms);
      prompt(now_ms);
    } else if (s != Scenario::kNoProg) {
      reply("Prog HEX", now_ms);
      mode_ = Mode::kReceive;
      ++uploads_;
      upload_line_.clear();
      upload_records_ = 0;
      upload_bytes_ = 0;
      end_record_seen_ = false;
      // Starts the idle time here, so an upload that never sends a byte times out too.
      last_upload_byte_ms_ = now_ms;
    }
    return;
  }
  if (command == "ATI0") {
    reply(s == Scenario::kNoModel ? "GENERIC" : config_.product, now_ms);
  } else if (command == "ATY14") {
    // The country lives in the modem's settings memory, which the boot loader reads as well.
    reply(three_digits(s == Scenario::kWrongCountry ? config_.wrong_country : config_.country), now_ms);
  } else if (command != "AT" && command != "ATGBOOT5") {
    reply("ERROR", now_ms);
  }
  prompt(now_ms);
}

void ModemModel::take_upload_byte(uint8_t byte, int64_t now_ms) {
  if (hung_up_) return;
  // Bytes are counted only in this scenario. The first 1000 are taken as usual; number 1001 kills
  // the line and is not recorded.
  if (config_.scenario == Scenario::kHangUp && ++upload_bytes_ > kHangUpAfterBytes) {
    hung_up_ = true;
    return;
  }
  last_upload_byte_ms_ = now_ms;
  // Passed on before parsing, so line ends and characters beyond the line limit reach the recorder
  // too.
  if (recorder_.upload_bytes) recorder_.upload_bytes(uploads_, &byte, 1);
  if (byte == '\r' || byte == '\n') {
    // In a CR LF pair the CR completes the line and the LF finds it empty. A repeated end record
    // does not restart the grace time.
    if (upper(upload_line_) == kEndRecord && !end_record_seen_) {
      end_record_seen_ = true;
      end_record_ms_ = now_ms;
    }
    if (!upload_line_.empty() && upload_line_[0] == ':') {
      // Counts every line starting with a colon, the end record included; the contents are not
      // decoded.
      ++upload_records_;
      if (config_.progress_every > 0 && upload_records_ % config_.progress_every == 0) {
        reply("Received " + std::to_string(upload_records_) + " records", now_ms);
      }
    }
    upload_line_.clear();
  } else if (upload_line_.size() < 600) {
    upload_line_.push_back(static_cast<char>(byte));
  }
}

void ModemModel::finish_upload(bool complete, int64_t now_ms) {
  const bool success = complete && config_.scenario != Scenario::kRxTimeout;
  if (recorder_.upload_done) recorder_.upload_done(uploads_, success);
  // Only the verdict waits for the programming time. The mode changes below take effect
  // immediately, and say() holds later answers behind the verdict.
  const int64_t due = now_ms + config_.program_ms;
  reply(success ? "Program was successful" : "No RX data timeout", due);
  // The upload number includes failed uploads. With the default 2, a successful first upload
  // leaves corrupt code corrupt, and a successful second one repairs it.
  if (success && uploads_ >= config_.fixed_by_upload) code_ = Code::kIntact;
  if (config_.scenario == Scenario::kGmOk) {
    mode_ = Mode::kCommand;
  } else {
    mode_ = Mode::kBoot;
    prompt(due);
  }
}

}  // namespace modemsim
