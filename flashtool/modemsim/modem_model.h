#pragma once
// A simulated serial modem for the flash tool's tests: the AT dialogue of the modem code, the boot loader
// with its "Boot>" prompt and the Intel HEX receiver, in one byte-driven model without any I/O. The program
// around it (modemsim) feeds it what the PC sends and writes out what it answers.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace modemsim {

// How the simulated modem misbehaves, if at all.
enum class Scenario {
  kNormal,         // running modem code; takes boot and main images
  kSilent,         // nothing answers on the port
  kBootCorrupt,    // waits in its boot loader, modem code corrupt ("Corrupt" to ATGM)
  kBootMissing,    // waits in its boot loader, modem code missing ("Missing" to ATGM)
  kBootIntact,     // waits in its boot loader, modem code intact ("Starting Modem Code" to ATGM)
  kWrongCountry,   // answers the country query with another country
  kNoModel,        // the product-code reply lacks the model texts
  kOtherMaker,     // answers "OK" but identifies as another maker
  kRxTimeout,      // the boot loader reports "No RX data timeout" after every upload
  kErrorBoot,      // "ERROR" to ATGBOOT5
  kErrorProg,      // "ERROR" to AT{A}
  kNoProg,         // no reply to AT{A}
  kGmOk,           // after an upload the modem is back in its code: "OK" to ATGM
  kHangUp,         // the line goes dead in the middle of the first upload
};

std::optional<Scenario> scenario_from_name(const std::string& name);
const char* scenario_names();  // for the usage text

struct ModemConfig {
  Scenario scenario = Scenario::kNormal;
  std::string maker = "Orvane Tallis";     // identification line (ATI3)
  std::string product = "OTB1 OTM1";       // product-code line (ATI0), holds the model texts
  int country = 16;                        // country code 0..999 answered to ATY14
  int wrong_country = 9;                   // answered instead in the wrong-country scenario
  bool echo = true;                        // echo command characters like a modem in ATE1
  int64_t rx_timeout_ms = 1500;            // idle time that ends a HEX upload without its end record
  int64_t eof_grace_ms = 150;              // time after the end record still taken as part of the upload
  int64_t program_ms = 200;                // "programming" time before the verdict is sent
  int fixed_by_upload = 2;                 // a corrupt or missing code is repaired by this upload (1-based)
  int progress_every = 0;                  // boot loader reports "Received N records" every N records (0 = never)
};

// What the model tells its host besides the bytes it answers.
struct ModemRecorder {
  std::function<void(const std::string&)> command;                  // one received command line
  std::function<void(int, const uint8_t*, size_t)> upload_bytes;    // upload number (1-based), bytes
  std::function<void(int, bool)> upload_done;                       // upload number, verdict success
};

class ModemModel {
 public:
  ModemModel(ModemConfig config, ModemRecorder recorder);

  // Bytes from the PC at time `now_ms` (monotonic milliseconds).
  void receive(const uint8_t* data, size_t size, int64_t now_ms);
  // Advances time: delayed answers become due, upload time-outs fire.
  void advance(int64_t now_ms);
  // The answer bytes that are due, removed from the model.
  std::string take_output(int64_t now_ms);
  // The next time at which advance() has something to do, if any.
  std::optional<int64_t> next_deadline() const;

  enum class Mode { kCommand, kBoot, kReceive };
  Mode mode() const { return mode_; }
  // The modem has gone away: its host closes the line.
  bool hung_up() const { return hung_up_; }
  int uploads() const { return uploads_; }

 private:
  enum class Code { kIntact, kCorrupt, kMissing };

  void take_command_byte(uint8_t byte, int64_t now_ms);
  void run_command(const std::string& line, int64_t now_ms);
  void command_mode(const std::string& upper, int64_t now_ms);
  void boot_mode(const std::string& upper, int64_t now_ms);
  void take_upload_byte(uint8_t byte, int64_t now_ms);
  void finish_upload(bool complete, int64_t now_ms);
  void say(const std::string& text, int64_t due_ms);
  void reply(const std::string& line, int64_t now_ms);  // CR LF line CR LF
  void prompt(int64_t now_ms);                          // CR LF "Boot>"

  ModemConfig config_;
  ModemRecorder recorder_;
  Mode mode_ = Mode::kCommand;
  Code code_ = Code::kIntact;
  std::string line_;
  struct Pending {
    int64_t due_ms;
    std::string text;
  };
  std::deque<Pending> output_;
  // Upload in progress.
  int uploads_ = 0;
  std::string upload_line_;
  int upload_records_ = 0;
  size_t upload_bytes_ = 0;
  bool hung_up_ = false;
  bool end_record_seen_ = false;
  int64_t last_upload_byte_ms_ = 0;
  int64_t end_record_ms_ = 0;
};

}  // namespace modemsim
