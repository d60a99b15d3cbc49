#pragma once
// The stand-in player's inner working: playlist, transport, volume, title text and playlist
// file, driven by the player's window messages and by its own buttons. No window code here:
// the Win32 shell decodes messages and calls these members, always from its window thread.
//
// Time comes from a clock interface: real time for a person, a manual clock for tests and
// scripts. The playback position is a function of that clock (position = base + elapsed while
// playing), so every query first lets songs that have ended hand over to the next one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Milliseconds on a monotonic time line. Must be safe to read from any thread.
class PlayerClock {
 public:
  virtual ~PlayerClock() = default;
  virtual int64_t now_ms() const = 0;
};

// A clock that moves only when told to: scripts and tests decide how time passes.
class ManualClock final : public PlayerClock {
 public:
  int64_t now_ms() const override { return now_.load(); }
  void advance(int64_t ms) { now_ += ms > 0 ? ms : 0; }

 private:
  std::atomic<int64_t> now_{0};
};

// Where songs come from. `open_song` is called when a song starts; the implementation keeps
// whatever it loaded for its audio path.
class SongSource {
 public:
  virtual ~SongSource() = default;
  // The song's length in ms, or false with a one-line reason when it cannot be played.
  virtual bool open_song(const std::string& path, int64_t& length_ms, std::string& error) = 0;
  // The length in ms of a song that is not playing (for the playlist file), -1 when unknown.
  virtual int64_t probe_length_ms(const std::string& path) = 0;
};

enum class PlayState : int { stopped = 0, playing = 1, paused = 3 };  // the numbers answer the status query

// The part of the transport the audio and visualization threads follow. A copy is taken under
// a lock; the position is computed from it and the clock.
struct TransportSnapshot {
  PlayState state = PlayState::stopped;
  uint64_t song_serial = 0;   // changes whenever a song starts (a new stream: start the DSP modules)
  uint64_t seek_serial = 0;   // changes whenever the position jumps (song start, jump)
  uint64_t request_serial = 0;  // changes whenever a request (play, next, previous) starts a song,
                                // not when a song hands over to the next by ending
  int entry = 0;              // playlist entry playing
  int64_t length_ms = 0;
  int64_t base_position_ms = 0;  // position at base_clock_ms
  int64_t base_clock_ms = 0;
};

// Position at clock time `now_ms`, 0 .. length (a stopped transport reads 0).
int64_t transport_position_ms(const TransportSnapshot& t, int64_t now_ms);

enum class TitleStyle { file_name, full_path };

// Volume 0..kMaxVolume, moved in steps by the volume commands.
constexpr int kMaxVolume = 255;
constexpr int kVolumeStep = 8;
constexpr int kDefaultVolume = 200;
constexpr int kDefaultPlayerVersion = 0x2081;
// A path longer than this (in bytes, as sent one per message) is refused when it ends.
constexpr size_t kMaxPlaylistPathBytes = 4096;

class PlayerModel {
 public:
  PlayerModel(PlayerClock& clock, SongSource& songs);

  // What happened, one line each ("play 1 C:\a.wav", "stop", "skip C:\b.wav: cannot open file").
  void set_event_sink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
  // Called after every change of the transport with its new state (the shell republishes it).
  void set_transport_listener(std::function<void(const TransportSnapshot&)> listener) {
    transport_listener_ = std::move(listener);
  }

  int version() const { return version_; }
  void set_version(int version) { version_ = version; }
  void set_title_style(TitleStyle style) { title_style_ = style; }
  // Players that take paths only as WM_COPYDATA ignore the byte-per-message form.
  void set_takes_path_bytes(bool takes) { takes_path_bytes_ = takes; }
  // A player that refuses to play: the play request leaves it stopped.
  void set_refuses_play(bool refuses) { refuses_play_ = refuses; }

  // Playlist.
  // One byte of a path as the path message carries it: only the low eight bits count; a 0 ends
  // the path and adds it (an empty path adds nothing). Bytes gathered so far survive a clear.
  void append_path_byte(intptr_t value);
  // A path as WM_COPYDATA carries it: the bytes up to the first NUL (all when there is none).
  void add_copied_path(const char* data, size_t size);
  void add_path(const std::string& path);
  void clear_playlist();
  size_t entry_count() const { return entries_.size(); }
  const std::string& entry_path(size_t index) const { return entries_[index].path; }
  int current_entry() {
    update();
    return current_;
  }

  // Transport.
  void play();              // the current entry from its start (skipping songs that cannot be opened)
  void toggle_pause();      // playing <-> paused; nothing when stopped
  void stop();
  void fade_out_and_stop(); // the fade itself is the shell's (audio gain); here the stop that ends it
  void next();              // the next entry, playing if the transport was not stopped
  void previous();
  // Jumps to a position of the playing or paused song: 0 done, -1 when stopped. A position at
  // or past the end ends the song (the next one starts).
  int jump_to(int64_t position_ms);
  void volume_up();
  void volume_down();
  int volume() const { return volume_; }

  // Queries. Each first lets ended songs hand over (see update()).
  PlayState state();
  int64_t position_ms();  // -1 when stopped
  int length_s();         // current song's length in whole seconds, -1 when stopped
  std::string title();    // "2. Song - Winamp", "... [Paused]", "... [Stopped]"
  TransportSnapshot transport();

  // Lets songs that ended by the clock hand over to the next entry (several when time jumped
  // far), or stops at the end of the playlist. Called by every query and by the shell's timer.
  void update();

  // The playlist file: "m3u" from version 6400 on (extended: "#EXTM3U", "#EXTINF:" lines),
  // else "pl" (one path per line). Lines end with CR LF.
  std::string playlist_extension() const;
  std::string playlist_file_text();
  // The player program's path with its extension replaced ("C:\W\Winamp.exe" -> "C:\W\Winamp.m3u").
  std::string playlist_file_path(const std::string& program_path) const;
  // Writes the playlist file; false when it cannot be written.
  bool write_playlist_file(const std::string& path);

  // The name shown for an entry: the file name without folder and extension, or the path.
  std::string entry_name(size_t index) const;

 private:
  struct Entry {
    std::string path;
    int64_t length_ms = -1;  // known once opened or probed
  };

  void emit(const std::string& line);
  void refuse_long_path();
  void changed();
  // Starts the first entry from `index` on that opens, at clock time `start_clock`; stops
  // (at the last entry) when none does.
  void start_from(size_t index, int64_t start_clock);
  void set_stopped();

  PlayerClock& clock_;
  SongSource& songs_;
  std::function<void(const std::string&)> sink_;
  std::function<void(const TransportSnapshot&)> transport_listener_;
  int version_ = kDefaultPlayerVersion;
  TitleStyle title_style_ = TitleStyle::file_name;
  bool takes_path_bytes_ = true;
  bool refuses_play_ = false;
  std::vector<Entry> entries_;
  std::string pending_path_;
  bool pending_too_long_ = false;
  int current_ = 0;
  int volume_ = kDefaultVolume;
  TransportSnapshot t_;
};
