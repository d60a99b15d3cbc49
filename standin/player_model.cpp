/*
 * Keeps a playlist and works out from a clock which entry is playing and how far it has got; no
 * audio passes through here. Transport commands and the queries that depend on the transport call
 * update() first, so songs that have ended hand over before anything is read or changed. Commands
 * then edit t_, report a line through emit() and publish the new state through changed().
 * start_from() and set_stopped() do not publish: their callers must.
 */
#include "player_model.h"

#include <algorithm>
#include <cstdio>

// With base 2000 taken at clock 10000, clock 13500 reads 5500 while playing and 2000 while paused.
// A snapshot can outlive its song, so the result is held at the length. The inner max keeps the
// upper bound from falling below 0, which std::clamp does not allow.
int64_t transport_position_ms(const TransportSnapshot& t, int64_t now_ms) {
  if (t.state == PlayState::stopped) return 0;
  int64_t pos = t.base_position_ms;
  if (t.state == PlayState::playing) pos += now_ms - t.base_clock_ms;
  return std::clamp<int64_t>(pos, 0, std::max<int64_t>(t.length_ms, 0));
}

// Both are held by reference and must outlive the model.
PlayerModel::PlayerModel(PlayerClock& clock, SongSource& songs) : clock_(clock), songs_(songs) {}

void PlayerModel::emit(const std::string& line) {
  if (sink_) sink_(line);
}

void PlayerModel::changed() {
  if (transport_listener_) transport_listener_(t_);
}

void PlayerModel::refuse_long_path() {
  emit("refused a path longer than " + std::to_string(kMaxPlaylistPathBytes) + " bytes");
}

void PlayerModel::append_path_byte(intptr_t value) {
  if (!takes_path_bytes_) return;
  const char byte = static_cast<char>(static_cast<unsigned char>(value & 0xFF));
  if (byte != 0) {
    // Byte 4097 only sets the flag, so an overlong path is refused whole at its terminating 0 and
    // never added in a shortened form.
    if (pending_path_.size() < kMaxPlaylistPathBytes)
      pending_path_ += byte;
    else
      pending_too_long_ = true;
    return;
  }
  if (pending_too_long_) {
    refuse_long_path();
  } else if (!pending_path_.empty()) {
    add_path(pending_path_);
  }
  pending_path_.clear();
  pending_too_long_ = false;
}

// The scan stops at `size`, so the data needs no terminator. A path of exactly
// kMaxPlaylistPathBytes still passes.
void PlayerModel::add_copied_path(const char* data, size_t size) {
  size_t n = 0;
  while (n < size && data[n] != 0) ++n;
  if (n > kMaxPlaylistPathBytes) {
    refuse_long_path();
    return;
  }
  add_path(std::string(data, n));
}

void PlayerModel::add_path(const std::string& path) {
  if (path.empty()) return;
  // The file is not opened here: a bad path shows up as a "skip" line when its turn comes. Length
  // -1 means not yet known.
  entries_.push_back({path, -1});
  emit("add " + path);
}

void PlayerModel::clear_playlist() {
  update();
  if (t_.state != PlayState::stopped) set_stopped();
  entries_.clear();
  current_ = 0;
  emit("clear");
  changed();
}

// Keeps entry, length and song serial as they were. The seek serial moves because the position
// drops to 0.
void PlayerModel::set_stopped() {
  t_.state = PlayState::stopped;
  t_.base_position_ms = 0;
  t_.base_clock_ms = clock_.now_ms();
  ++t_.seek_serial;
}

// `index` may be one past the last entry: the loop then does nothing and the transport stops.
// Callers pass `start_clock` because a song may have begun, by the clock, before this call.
void PlayerModel::start_from(size_t index, int64_t start_clock) {
  for (size_t i = index; i < entries_.size(); ++i) {
    int64_t length = 0;
    std::string error;
    if (!songs_.open_song(entries_[i].path, length, error)) {
      emit("skip " + entries_[i].path + ": " + error);
      continue;
    }
    entries_[i].length_ms = std::max<int64_t>(length, 0);
    current_ = static_cast<int>(i);
    t_.state = PlayState::playing;
    t_.entry = current_;
    t_.length_ms = entries_[i].length_ms;
    t_.base_position_ms = 0;
    t_.base_clock_ms = start_clock;
    ++t_.song_serial;
    ++t_.seek_serial;
    emit("play " + std::to_string(i + 1) + " " + entries_[i].path);
    return;
  }
  if (!entries_.empty()) current_ = static_cast<int>(entries_.size()) - 1;
  set_stopped();
  emit("end of playlist");
}

void PlayerModel::update() {
  // Each pass ends one song; a bounded number of passes, so songs of length 0 cannot loop.
  for (size_t pass = 0; pass <= entries_.size() && t_.state == PlayState::playing; ++pass) {
    const int64_t now = clock_.now_ms();
    const int64_t pos = t_.base_position_ms + (now - t_.base_clock_ms);
    if (pos < t_.length_ms) return;
    // The clock time at which the song ended, not the time it was noticed, so a late call loses
    // nothing. Three songs of 3000, 3000 and 5000 ms started at 0 and first checked at 7000: the
    // second starts at 3000, the third at 6000 and already stands at 1000.
    const int64_t end_clock = t_.base_clock_ms + (t_.length_ms - t_.base_position_ms);
    start_from(static_cast<size_t>(current_) + 1, end_clock);
    changed();
  }
}

void PlayerModel::play() {
  update();
  if (refuses_play_) {
    emit("refused to play");
    return;
  }
  if (entries_.empty()) {
    emit("play: the playlist is empty");
    return;
  }
  ++t_.request_serial;
  // The empty list is ruled out above; with it the upper bound would be -1.
  start_from(static_cast<size_t>(std::clamp<int>(current_, 0, static_cast<int>(entries_.size()) - 1)),
             clock_.now_ms());
  changed();
}

void PlayerModel::toggle_pause() {
  update();
  const int64_t now = clock_.now_ms();
  if (t_.state == PlayState::playing) {
    // The position must be taken while state and base clock are still the old ones. Played from 0
    // at clock 1000 and paused at 4000, the base becomes 3000. Resuming at 9000 resets only the
    // clock, so 10000 reads 4000 and the pause does not count.
    t_.base_position_ms = transport_position_ms(t_, now);
    t_.base_clock_ms = now;
    t_.state = PlayState::paused;
    emit("pause");
  } else if (t_.state == PlayState::paused) {
    t_.base_clock_ms = now;
    t_.state = PlayState::playing;
    emit("resume");
  } else {
    return;
  }
  changed();
}

void PlayerModel::stop() {
  update();
  // Read before set_stopped() overwrites it, so that stopping a stopped player does not call the
  // listener.
  const bool was = t_.state != PlayState::stopped;
  set_stopped();
  emit("stop");
  if (was) changed();
}

void PlayerModel::fade_out_and_stop() {
  update();
  set_stopped();
  emit("fade out and stop");
  changed();
}

void PlayerModel::next() {
  update();
  if (entries_.empty()) return;
  // No wrap-around: at the last entry a playing song simply plays on.
  if (static_cast<size_t>(current_) + 1 >= entries_.size()) {
    emit("next: at the last entry");
    return;
  }
  // While stopped only the selection moves, and no file is opened until play().
  if (t_.state == PlayState::stopped) {
    ++current_;
    emit("select " + std::to_string(current_ + 1));
  } else {
    ++t_.request_serial;
    start_from(static_cast<size_t>(current_) + 1, clock_.now_ms());
  }
  changed();
}

void PlayerModel::previous() {
  update();
  if (entries_.empty() || current_ == 0) return;
  if (t_.state == PlayState::stopped) {
    --current_;
    emit("select " + std::to_string(current_ + 1));
  } else {
    ++t_.request_serial;
    start_from(static_cast<size_t>(current_) - 1, clock_.now_ms());
  }
  changed();
}

int PlayerModel::jump_to(int64_t position_ms) {
  update();
  if (t_.state == PlayState::stopped) return -1;
  const int64_t now = clock_.now_ms();
  t_.base_position_ms = std::clamp<int64_t>(position_ms, 0, t_.length_ms);
  t_.base_clock_ms = now;
  ++t_.seek_serial;
  emit("jump " + std::to_string(t_.base_position_ms));
  changed();
  if (t_.base_position_ms >= t_.length_ms && t_.state == PlayState::paused) {
    // A paused song jumped to its end ends like a playing one would.
    t_.state = PlayState::playing;
  }
  // A jump to the end leaves base equal to length, which update() takes as ended, so the next
  // entry starts at once. It acts only on a playing transport, hence the switch from paused above.
  update();
  return 0;
}

void PlayerModel::volume_up() {
  // Seven steps up from 200 would make 256 and are held at 255; steps down from there give 247,
  // 239 and so on.
  volume_ = std::min(kMaxVolume, volume_ + kVolumeStep);
  emit("volume " + std::to_string(volume_));
}

void PlayerModel::volume_down() {
  volume_ = std::max(0, volume_ - kVolumeStep);
  emit("volume " + std::to_string(volume_));
}

PlayState PlayerModel::state() {
  update();
  return t_.state;
}

int64_t PlayerModel::position_ms() {
  update();
  if (t_.state == PlayState::stopped) return -1;
  return transport_position_ms(t_, clock_.now_ms());
}

int PlayerModel::length_s() {
  update();
  if (t_.state == PlayState::stopped) return -1;
  return static_cast<int>(t_.length_ms / 1000);
}

TransportSnapshot PlayerModel::transport() {
  update();
  return t_;
}

// `index` must be below entry_count(); it is not checked.
std::string PlayerModel::entry_name(size_t index) const {
  const std::string& path = entries_[index].path;
  if (title_style_ == TitleStyle::full_path) return path;
  const size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // Only the last extension goes, so "a.b.wav" shows as "a.b". A name whose only dot comes first,
  // such as ".wav", stays whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string PlayerModel::title() {
  update();
  std::string text;
  if (entries_.empty()) {
    text = "Winamp";
  } else {
    const size_t i = static_cast<size_t>(std::clamp<int>(current_, 0, static_cast<int>(entries_.size()) - 1));
    text = std::to_string(i + 1) + ". " + entry_name(i) + " - Winamp";
  }
  if (t_.state == PlayState::stopped) text += " [Stopped]";
  if (t_.state == PlayState::paused) text += " [Paused]";
  return text;
}

// The default version 0x2081 is 8321, so it gives "m3u".
std::string PlayerModel::playlist_extension() const { return version_ >= 6400 ? "m3u" : "pl"; }

std::string PlayerModel::playlist_file_text() {
  update();
  std::string text;
  const bool extended = playlist_extension() == "m3u";
  if (extended) text += "#EXTM3U\r\n";
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (extended) {
      // A known length is kept for later calls; one that stays -1 is probed again each time.
      if (entries_[i].length_ms < 0) entries_[i].length_ms = songs_.probe_length_ms(entries_[i].path);
      // -1 is passed through by hand, since -1 / 1000 is 0 and would claim an empty song.
      const int64_t secs = entries_[i].length_ms < 0 ? -1 : entries_[i].length_ms / 1000;
      text += "#EXTINF:" + std::to_string(secs) + "," + entry_name(i) + "\r\n";
    }
    text += entries_[i].path + "\r\n";
  }
  return text;
}

std::string PlayerModel::playlist_file_path(const std::string& program_path) const {
  const size_t dot = program_path.rfind('.');
  const size_t slash = program_path.find_last_of("\\/");
  // A dot counts only after the last slash: "C:\My.Apps\player" has no extension and gets one
  // appended.
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_ext ? program_path.substr(0, dot + 1) : program_path + ".") + playlist_extension();
}

bool PlayerModel::write_playlist_file(const std::string& path) {
  const std::string text = playlist_file_text();
  // Binary mode, since text mode on Windows would turn each CR LF into CR CR LF.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    emit("cannot write the playlist file " + path);
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Closed whether or not the write succeeded, and checked because buffered text may fail only at
  // this point.
  const bool closed = std::fclose(f) == 0;
  if (!(ok && closed)) emit("cannot write the playlist file " + path);
  else emit("wrote the playlist file " + path);
  return ok && closed;
}
