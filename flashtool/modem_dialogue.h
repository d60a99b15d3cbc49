#pragma once
// The modem dialogue: one serial port, commands sent as text, and waits for one of a few known
// replies. Everything that touches real time goes through `Clock`, everything that touches the port
// through `SerialLine`, so the dialogue runs against a scripted modem and a fake clock in tests with
// no real sleeping, and against the Win32 communications API in the program.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// One serial port. Implemented by the Win32 shell (COMn, 115200 8N1, RTS/CTS hardware flow control:
// RTS dropped at 7372 bytes waiting and raised again at 818, characters sent only while CTS is up;
// 8192-byte input and output buffers; no software flow control) and by the test modem.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Opens COM`port` (1..4). False when the port does not exist, is busy, or refuses the settings
  // (a failed settings call counts as a failed open). Only called while closed.
  virtual bool open(int port) = 0;
  // Closes the port; harmless when closed.
  virtual void close() = 0;
  virtual bool is_open() const = 0;
  // The bit rate for this and every later open (applied at once when open).
  virtual void set_speed(int bits_per_second) = 0;
  // Queues the bytes for sending unchanged; never blocks for long. Only called while open.
  virtual void send(std::string_view bytes) = 0;
  // Moves up to `max` received bytes into `out` and returns how many; 0 when nothing waits.
  // Never blocks.
  virtual size_t receive(char* out, size_t max) = 0;
};

// Time for pauses and time-outs. The Win32 shell backs it with GetTickCount and a message pump; the
// tests with a counter that jumps ahead.
class Clock {
 public:
  virtual ~Clock() = default;
  // A millisecond counter; only differences are used (modulo 2^32).
  virtual uint32_t now_ms() = 0;
  // Lets the rest of the program run for a moment while the dialogue waits: the shell processes
  // pending window messages (timer ticks, clicks, paints) and may sleep until a message or serial
  // data arrives or `deadline_ms` is reached, whichever comes first; it may return sooner. A fake
  // clock advances its counter (to the deadline or to the next scripted event). Returns false once
  // the application is ending; every wait and pause then returns at once.
  virtual bool idle(uint32_t deadline_ms) = 0;
};

// Time-outs of the waits are counted in ticks of 1/18.2 s (about 55 ms).
constexpr uint32_t ticks_to_ms(int ticks) { return ticks <= 0 ? 0 : static_cast<uint32_t>(ticks) * 10000u / 182u; }

// The matching rule of "wait for any": alternatives separated by '^' (at most 127; an empty text
// gives none), everything upper-cased (ASCII), a per-alternative count of characters matched so far.
// On a character that does not continue an alternative its count restarts at 1 when the character
// is the alternative's first one, else at 0 (it looks back one character only: "0001" does not
// complete "001"). Alternatives are looked at in order, and the first that completes wins, so on a
// tie the earlier one wins. An empty alternative never completes.
class AnyMatcher {
 public:
  static constexpr size_t kMaxAlternatives = 127;
  explicit AnyMatcher(std::string_view alternatives);
  // Feeds one received character; returns the 1-based position of the alternative it completes,
  // or 0.
  int feed(char c);
  size_t alternative_count() const { return alternatives_.size(); }

 private:
  std::vector<std::string> alternatives_;
  std::vector<size_t> matched_;
};

// The modem's replies that the exchanges wait for (matched ignoring case).
namespace modem_reply {
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kBootPrompt = "Boot>";  // the boot loader is listening
inline constexpr std::string_view kError = "ERROR";
inline constexpr std::string_view kStartingModemCode = "Starting Modem Code";
inline constexpr std::string_view kStarting = "Starting";
inline constexpr std::string_view kCorrupt = "Corrupt";  // the modem code is damaged
inline constexpr std::string_view kMissing = "Missing";  // there is no modem code
inline constexpr std::string_view kProgHex = "Prog HEX";  // ready for the HEX upload
inline constexpr std::string_view kProgramSuccessful = "Program was successful";
inline constexpr std::string_view kNoRxDataTimeout = "No RX data timeout";
}  // namespace modem_reply

// Exchange time-outs in ticks.
constexpr int kTicksShort = 12;    // country code
constexpr int kTicksModel = 27;    // "ATI0"
constexpr int kTicksNormal = 36;   // presence, identification, flash mode, programming, verdict
constexpr int kTicksLong = 72;     // "ATGM"

// The serial-port component as the flash sequence uses it: a chosen port number, an explicit open,
// open-on-first-use for sends, waits and pauses that keep the program responsive through `Clock`.
class ModemDialogue {
 public:
  ModemDialogue(SerialLine& line, Clock& clock) : line_(line), clock_(clock) {}

  // Sets the port number for the next open (closes the port first if it is open on another one).
  void choose(int port);
  int port() const { return port_; }
  // Opens the chosen port; true when it is open afterwards (already open counts).
  bool open();
  // Closes the port; what it had received is gone.
  void close();
  bool is_open() const { return line_.is_open(); }
  void set_speed(int bits_per_second) { line_.set_speed(bits_per_second); }

  // Sends the text unchanged, opening the chosen port first when it is closed. False when that
  // open fails (nothing is sent).
  bool send(std::string_view text);
  // Waits up to `ticks` ticks for one of the '^'-separated alternatives; returns its 1-based
  // position or 0 on time-out (also at once for no alternatives, or when the program is ending).
  // Received characters are consumed.
  int wait_for_any(std::string_view alternatives, int ticks);
  // The same with the alternatives given one by one (joined with '^').
  int wait_for_any(std::initializer_list<std::string_view> alternatives, int ticks);
  // The outcome as the exchange's own reply enumeration, whose values are 0 for the time-out and
  // then the alternatives in the order given.
  template <typename Reply>
  Reply wait_for(std::initializer_list<std::string_view> alternatives, int ticks) {
    return static_cast<Reply>(wait_for_any(alternatives, ticks));
  }
  // Returns after at least `ms` milliseconds (at once when the program is ending).
  void pause(uint32_t ms);

  // The verbose receive echo: takes what is waiting on the line and returns it, keeping a copy
  // (the newest 8192 bytes at most) that the next wait reads first, so the echo never takes a
  // reply away from the sequence.
  std::string take_for_echo();
  // True while a wait runs: received characters then belong to the wait.
  bool waiting() const { return waiting_; }
  // Makes every running and later wait/pause return at once (the program is closing).
  void set_ending() { ending_ = true; }
  bool ending() const { return ending_; }

 private:
  bool idle(uint32_t deadline);
  bool next_received(char& c);

  SerialLine& line_;
  Clock& clock_;
  int port_ = 1;
  std::string echoed_;  // received bytes already shown by the echo, not yet seen by a wait
  size_t echoed_at_ = 0;
  bool waiting_ = false;
  bool ending_ = false;
};
