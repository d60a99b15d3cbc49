#pragma once
// The small interfaces through which Soiree's portable core meets the outside: questions to the
// user, the file system, the clock and the random generator. The Win32 shell implements them
// with message boxes, file calls and the system clock; tests use fakes.
#include <cstdint>
#include <optional>
#include <string>

enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Icon { None, Question, Exclamation };
enum class Answer { Ok, Yes, No, Cancel };

struct Question {
  std::string text;
  Buttons buttons = Buttons::YesNo;
  Icon icon = Icon::None;
  bool bring_to_front = false;  // the asking window comes to the front first
};

class Asker {
 public:
  virtual ~Asker() = default;
  virtual Answer ask(const Question& question) = 0;
  // The platform's standard message for a file that could not be read or written.
  virtual void file_error(const std::string& path, const std::string& reason) = 0;
  // A message (OK) whose text is UTF-8, for names the system code page cannot show.
  virtual void tell_utf8(const std::string& text) = 0;
};

// Result of reading a whole file.
enum class ReadStatus { Ok, Missing, Unreadable, TooLarge };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file for reading (shared with everybody), reads at most `max_bytes` of it from
  // `offset` on into `bytes` (fewer at its end) and tells its size in bytes; nothing when it
  // cannot be opened.
  virtual std::optional<int64_t> read_window(const std::string& path, int64_t offset, size_t max_bytes,
                                             std::string& bytes) = 0;
  // A file name written in UTF-8 as the system's file calls take it (the system code page);
  // nothing when the code page cannot hold it or it is no valid UTF-8. Here: ASCII names only.
  virtual std::optional<std::string> name_from_utf8(const std::string& utf8) {
    for (char c : utf8)
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    return utf8;
  }
  // The size alone.
  std::optional<int64_t> file_size(const std::string& path) {
    std::string none;
    return read_window(path, 0, 0, none);
  }
  virtual bool exists(const std::string& path) = 0;
  // Reads the whole file into `bytes`, refusing files larger than `max_bytes`.
  virtual ReadStatus read_all(const std::string& path, size_t max_bytes, std::string& bytes,
                              std::string& reason) = 0;
  // Writes `bytes` as the new content of `path`; the old content stays intact until the new one
  // is complete (a temporary file beside it replaces it). False with a reason on failure.
  virtual bool write_replace(const std::string& path, const std::string& bytes, std::string& reason) = 0;
  // Copies a file; with `fail_if_exists` an existing target is an error. False with the
  // system's text for the error.
  virtual bool copy(const std::string& from, const std::string& to, bool fail_if_exists, std::string& error) = 0;
  virtual bool remove(const std::string& path) = 0;
};

struct LocalTime {
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970.
  virtual int64_t now() = 0;
  // The local time of day of a moment.
  virtual LocalTime local(int64_t moment) = 0;
  // Today's date (of the local clock) at the given local time.
  virtual int64_t today_at(int hour, int minute, int second) = 0;
  virtual void sleep_ms(int ms) = 0;
};

// The C runtime's pseudo-random generator (seed, then values 0..32767), written out so that the
// shuffles are the same on every build.
class CrtRandom {
 public:
  static constexpr int kMax = 32767;
  void seed(uint32_t s) { state_ = s; }
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_ = 1;
};

// The small modeless progress window (status line, bar, second status line, Cancel).
class Progress {
 public:
  virtual ~Progress() = default;  // closes the window
  virtual void set_title(const std::string& text) = 0;
  virtual void set_range(int low, int high) = 0;
  // Handles the calling thread's pending window messages, then moves the bar.
  virtual void set_position(int position) = 0;
  // Handles pending messages, then returns whether Cancel was pressed since the last check.
  virtual bool check_cancel() = 0;
  virtual void set_status(const std::string& text) = 0;
  virtual void set_second_status(const std::string& text) = 0;
};
