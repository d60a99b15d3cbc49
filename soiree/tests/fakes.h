#pragma once
// Small fakes of Soiree's services for the native tests.
#include <deque>
#include <ostream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "soiree/party_engine.h"
#include "soiree/player_link.h"
#include "soiree/scheduler.h"
#include "soiree/services.h"
#include "soiree/song_list.h"

namespace soiree_test {

// Answers questions from a script (then `fallback`) and records every question.
class FakeAsker : public Asker {
 public:
  std::deque<Answer> script;
  Answer fallback = Answer::Yes;
  std::vector<Question> asked;
  std::vector<std::string> file_errors;
  // Called with each question before answering (tests may act in between).
  std::function<void(const Question&)> on_ask;

  Answer ask(const Question& q) override {
    asked.push_back(q);
    if (on_ask) on_ask(q);
    if (script.empty()) return fallback;
    const Answer a = script.front();
    script.pop_front();
    return a;
  }
  void file_error(const std::string& path, const std::string& reason) override {
    file_errors.push_back(path + ": " + reason);
  }
  std::vector<std::string> told_utf8;
  void tell_utf8(const std::string& text) override { told_utf8.push_back(text); }
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (const auto& q : asked) t.push_back(q.text);
    return t;
  }
};

// Files in memory; a path listed in `locked` cannot be opened, `unwritable` cannot be written.
class FakeFiles : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> locked, unwritable;
  std::map<std::string, int64_t> sizes;  // a size without content (large files)
  std::map<std::string, std::string> copy_errors;  // target -> forced error text
  std::vector<std::string> copies, removed;

  void add(const std::string& path, size_t bytes) { files[path] = std::string(bytes, 'x'); }
  bool is_locked(const std::string& p) const {
    for (const auto& l : locked)
      if (l == p) return true;
    return false;
  }

  std::optional<int64_t> read_window(const std::string& path, int64_t offset, size_t max_bytes,
                                     std::string& bytes) override {
    bytes.clear();
    if (is_locked(path)) return std::nullopt;
    auto s = sizes.find(path);
    if (s != sizes.end()) return s->second;
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    windows_read.push_back({path, offset});
    const std::string& content = it->second;
    if (offset >= 0 && static_cast<uint64_t>(offset) < content.size())
      bytes = content.substr(static_cast<size_t>(offset), max_bytes);
    return static_cast<int64_t>(content.size());
  }
  // The Western code page (1252) as far as the tests need it: ASCII, Latin-1 letters and the euro sign.
  std::optional<std::string> name_from_utf8(const std::string& utf8) override {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
      const auto b = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
      uint32_t cp = b(i);
      size_t n = cp < 0x80 ? 1 : (cp >> 5) == 6 ? 2 : (cp >> 4) == 14 ? 3 : (cp >> 3) == 30 ? 4 : 0;
      if (n == 0 || i + n > utf8.size()) return std::nullopt;
      if (n > 1) cp &= 0x3F >> (n - 1);
      for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return std::nullopt;
        cp = cp << 6 | (b(i + k) & 0x3F);
      }
      i += n;
      if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        out += static_cast<char>(cp);
      else if (cp == 0x20AC)
        out += '\x80';
      else
        return std::nullopt;
    }
    return out;
  }
  // The windows read (path, offset), in order.
  std::vector<std::pair<std::string, int64_t>> windows_read;
  bool exists(const std::string& path) override { return files.count(path) > 0 || sizes.count(path) > 0; }
  ReadStatus read_all(const std::string& path, size_t max_bytes, std::string& bytes, std::string& reason) override {
    if (is_locked(path)) {
      reason = "locked";
      return ReadStatus::Unreadable;
    }
    auto it = files.find(path);
    if (it == files.end()) return ReadStatus::Missing;
    if (it->second.size() > max_bytes) return ReadStatus::TooLarge;
    bytes = it->second;
    return ReadStatus::Ok;
  }
  bool write_replace(const std::string& path, const std::string& bytes, std::string& reason) override {
    for (const auto& u : unwritable)
      if (u == path) {
        reason = "Access is denied.";
        return false;
      }
    files[path] = bytes;
    return true;
  }
  bool copy(const std::string& from, const std::string& to, bool fail_if_exists, std::string& error) override {
    copies.push_back(from + " -> " + to);
    auto forced = copy_errors.find(to);
    if (forced != copy_errors.end()) {
      error = forced->second;
      return false;
    }
    if (!files.count(from)) {
      error = "The system cannot find the file specified.";
      return false;
    }
    if (fail_if_exists && files.count(to)) {
      error = "The file exists.";
      return false;
    }
    files[to] = files[from];
    return true;
  }
  bool remove(const std::string& path) override {
    removed.push_back(path);
    return files.erase(path) > 0;
  }
};

// A clock in whole seconds plus milliseconds; local time is UTC. sleep_ms advances it and calls
// `on_sleep` (the fake player's time passes with it).
class FakeClock : public Clock {
 public:
  int64_t ms = 0;  // since 1970
  int64_t day_start = 20000LL * 86400;
  std::function<void(int)> on_sleep;
  int64_t slept_ms = 0;

  void set_local(int h, int m, int s) { ms = (day_start + h * 3600 + m * 60 + s) * 1000; }
  int64_t now() override { return ms / 1000; }
  LocalTime local(int64_t t) override {
    int64_t d = ((t % 86400) + 86400) % 86400;
    return {static_cast<int>(d / 3600), static_cast<int>(d / 60 % 60), static_cast<int>(d % 60)};
  }
  int64_t today_at(int h, int m, int s) override { return (ms / 1000) / 86400 * 86400 + h * 3600 + m * 60 + s; }
  void sleep_ms(int t) override {
    ms += t;
    slept_ms += t;
    if (on_sleep) on_sleep(t);
  }
};

struct Message {
  WindowHandle window;
  unsigned msg;
  uintptr_t wparam;
  intptr_t lparam;
  bool posted;
  std::string data = {};  // WM_COPYDATA: the bytes (its dwData in wparam)
  bool operator==(const Message&) const = default;
};

inline void PrintTo(const Message& m, std::ostream* os) {
  *os << (m.posted ? "post " : "send ") << m.window << " " << std::hex << m.msg << std::dec << " (" << m.wparam << ", "
      << m.lparam << ")";
  if (!m.data.empty()) *os << " data of " << m.data.size() << " bytes \"" << m.data.c_str() << "\"";
}

constexpr unsigned kWmCopyData = 0x4A;
// A first-generation player's version (byte-per-message paths) and a later one's (WM_COPYDATA).
constexpr int kPlayer1x = 0x16AF;
constexpr int kPlayer2x = 0x2000;

// Player windows behind a transport. Posted messages wait in a queue: like a real message loop,
// the player handles a sent message that reaches it before the messages posted earlier, and
// takes the posted ones after answering it or when time passes.
class FakePlayers : public MessageTransport {
 public:
  struct Player {
    WindowHandle window = 0;
    std::string cls = "Winamp v1.x";
    std::string title = "Winamp";
    int version = kPlayer1x;
    bool takes_path_bytes = true;  // false: paths only as WM_COPYDATA
    bool refuses_play = false;     // the play request leaves it stopped
    std::string program = "winamp.exe";
    uint32_t process_id = 0;  // 0: the window's number
    int state = 0;  // 0 stopped, 1 playing, 3 paused
    std::string building, playlist;
    int song_ms = 0, position_ms = 0;
    std::vector<std::string> started;  // files started, in order
    int stops = 0, fades = 0, pauses = 0, vol_up = 0, vol_down = 0;
  };
  std::vector<Player> players;
  std::vector<WindowHandle> others;  // other top-level windows
  std::vector<Message> log;
  std::deque<Message> queue;
  // Length of a started song in ms, by path (default 3000).
  std::map<std::string, int> song_ms;
  bool record_log = true;

  Player* find(WindowHandle w) {
    for (auto& p : players)
      if (p.window == w) return &p;
    return nullptr;
  }
  Player& add(WindowHandle w, int version = kPlayer1x, std::string title = "Winamp") {
    Player p;
    p.window = w;
    p.version = version;
    p.title = std::move(title);
    players.push_back(p);
    return players.back();
  }

  intptr_t handle(const Message& m) {
    Player* p = find(m.window);
    if (!p) return 0;
    if (m.msg == kWmUser) {
      switch (m.lparam) {
        case 0:
          return p->version;
        case 100:
          if (!p->takes_path_bytes) return 0;
          if (m.wparam == 0) {
            p->playlist = p->building;
            p->building.clear();
          } else {
            p->building.push_back(static_cast<char>(m.wparam & 0xFF));
          }
          return 0;
        case 101:
          p->playlist.clear();
          return 0;
        case 102: {
          if (p->playlist.empty() || p->refuses_play) return 0;
          p->state = 1;
          p->position_ms = 0;
          auto it = song_ms.find(p->playlist);
          p->song_ms = it == song_ms.end() ? 3000 : it->second;
          p->started.push_back(p->playlist);
          return 0;
        }
        case 104:
          return p->state;
        case 105:
          if (m.wparam == 1) return p->state ? p->song_ms / 1000 : -1;
          return p->state ? p->position_ms : -1;
      }
      return 0;
    }
    if (m.msg == kWmCopyData) {
      if (m.wparam != 100) return 0;
      p->playlist = m.data.substr(0, m.data.find('\0'));
      return 1;
    }
    if (m.msg == kWmCommand) {
      switch (m.wparam) {
        case 40047:
          ++p->stops;
          p->state = 0;
          break;
        case 40147:
          ++p->fades;
          p->state = 0;
          break;
        case 40046:
          ++p->pauses;
          if (p->state) p->state = p->state == 1 ? 3 : 1;
          break;
        case 40058:
          ++p->vol_up;
          break;
        case 40059:
          ++p->vol_down;
          break;
      }
    }
    return 0;
  }

  // Time passes: queued posted messages are handled, then playing songs advance.
  void advance(int ms) {
    pump();
    for (auto& p : players) {
      if (p.state != 1) continue;
      p.position_ms += ms;
      if (p.position_ms >= p.song_ms) p.state = 0;
    }
  }
  void pump() {
    while (!queue.empty()) {
      Message m = queue.front();
      queue.pop_front();
      handle(m);
    }
  }

  // Windows whose thread hangs: a plain send to them would never return (counted in
  // `blocked_sends`), a bounded one times out (counted in `timed_out`).
  std::set<WindowHandle> hung;
  int blocked_sends = 0, timed_out = 0;

  std::optional<intptr_t> send_bounded(WindowHandle w, unsigned msg, uintptr_t wp, intptr_t lp) override {
    if (hung.count(w)) {
      ++timed_out;
      return std::nullopt;
    }
    return send(w, msg, wp, lp);
  }
  intptr_t send(WindowHandle w, unsigned msg, uintptr_t wp, intptr_t lp) override {
    if (hung.count(w)) {
      ++blocked_sends;
      return 0;
    }
    Message m{w, msg, wp, lp, false};
    if (record_log) log.push_back(m);
    // A player answers a sent message before it takes its posted ones; then, back in its
    // message loop, it handles what was posted.
    const intptr_t answer = handle(m);
    pump();
    return answer;
  }
  std::optional<intptr_t> send_copy_data(WindowHandle w, unsigned long tag, const std::string& data) override {
    if (hung.count(w)) {
      ++timed_out;
      return std::nullopt;
    }
    Message m{w, kWmCopyData, tag, 0, false, data};
    if (record_log) log.push_back(m);
    const intptr_t answer = handle(m);
    pump();
    return answer;
  }
  void post(WindowHandle w, unsigned msg, uintptr_t wp, intptr_t lp) override {
    Message m{w, msg, wp, lp, true};
    if (record_log) log.push_back(m);
    if (find(w)) queue.push_back(m);
  }
  WindowHandle find_window(const char* cls) override {
    for (auto& p : players)
      if (p.cls == cls) return p.window;
    return 0;
  }
  std::vector<WindowHandle> top_level_windows() override {
    std::vector<WindowHandle> all = others;
    for (auto& p : players) all.push_back(p.window);
    return all;
  }
  std::string class_name(WindowHandle w) override {
    Player* p = find(w);
    return p ? p->cls : "Shell_TrayWnd";
  }
  std::string title(WindowHandle w) override {
    Player* p = find(w);
    return p ? p->title : "";
  }
  uint32_t process_id(WindowHandle w) override {
    Player* p = find(w);
    return p ? (p->process_id ? p->process_id : static_cast<uint32_t>(w)) : 0;
  }
  std::string program(WindowHandle w) override {
    Player* p = find(w);
    return p ? p->program : "";
  }
};

class FakeLinkUi : public PlayerLinkUi {
 public:
  int no_player_count = 0;
  int choice = 0;
  std::vector<std::vector<std::string>> offered;
  void no_player() override { ++no_player_count; }
  int choose_player(const std::vector<std::string>& titles) override {
    offered.push_back(titles);
    return choice;
  }
};

// The window thread is the test thread: on_window runs at once; threads are kept for the test
// to run.
class FakeWindow : public WindowSide {
 public:
  std::map<Ctl, bool> enabled;
  std::map<Ctl, std::string> captions;
  std::vector<std::string> hints, titles, told;
  std::map<int, bool> blinking;
  std::vector<std::function<void()>> threads;
  FakeClock* clock = nullptr;

  void on_window(const std::function<void()>& work) override { work(); }
  void enable(Ctl c, bool e) override { enabled[c] = e; }
  void set_caption(Ctl c, const std::string& t) override { captions[c] = t; }
  void set_next_hint(const std::string& t) override { hints.push_back(t); }
  void set_title(const std::string& t) override { titles.push_back(t); }
  void start_blink(int t) override { blinking[t] = true; }
  void stop_blink(int t) override { blinking[t] = false; }
  void tell(const std::string& t) override { told.push_back(t); }
  void start_thread(std::function<void()> work) override { threads.push_back(std::move(work)); }
  void wait_serving(int ms) override {
    if (clock && ms > 0) clock->sleep_ms(ms);
  }
  // Runs and forgets the threads started so far (and those they start).
  void run_threads() {
    while (!threads.empty()) {
      auto t = std::move(threads.front());
      threads.erase(threads.begin());
      t();
    }
  }
};

class FakeProgress : public Progress {
 public:
  struct Log {
    std::vector<std::string> titles, statuses, seconds;
    std::vector<int> positions;
    int low = 0, high = 0;
    int cancel_checks = 0;
    bool destroyed = false;
    std::function<bool(int)> cancel_at;  // by check number
    // Called inside set_position, where the real window pumps messages (and so runs whatever
    // the user or a worker does to the lists meanwhile).
    std::function<void(int)> on_position;
  };
  explicit FakeProgress(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  ~FakeProgress() override { log_->destroyed = true; }
  void set_title(const std::string& t) override { log_->titles.push_back(t); }
  void set_range(int l, int h) override {
    log_->low = l;
    log_->high = h;
  }
  void set_position(int p) override {
    log_->positions.push_back(p);
    if (log_->on_position) log_->on_position(p);
  }
  bool check_cancel() override {
    const int n = ++log_->cancel_checks;
    return log_->cancel_at && log_->cancel_at(n);
  }
  void set_status(const std::string& t) override { log_->statuses.push_back(t); }
  void set_second_status(const std::string& t) override { log_->seconds.push_back(t); }

 private:
  std::shared_ptr<Log> log_;
};

// A song list with its services.
struct ListFixture {
  FakeAsker asker;
  FakeFiles files;
  FakeClock clock;
  ListServices services() { return {&asker, &files, &clock}; }
};

// The three party lists, a player link over fake players and a party engine; every sleep of the
// clock moves the players on by the time slept.
struct PartyRig {
  ListFixture fx;
  FakePlayers players;
  FakeLinkUi ui;
  FakeWindow window;
  CPlayerLink link{players, ui};
  SongList main{ListKind::Songs, fx.services()};
  SongList support{ListKind::Songs, fx.services()};
  SongList played{ListKind::Songs, fx.services()};
  PartyEngine party{main, support, played, link, window, fx.clock};
  // Called on every sleep after the player's time has passed.
  std::function<void()> each_sleep;

  PartyRig() {
    played.set_played(true);
    window.clock = &fx.clock;
    fx.clock.on_sleep = [this](int ms) {
      players.advance(ms);
      if (each_sleep) each_sleep();
    };
  }
  PartyRig(const PartyRig&) = delete;
  PartyRig& operator=(const PartyRig&) = delete;
  FakePlayers::Player& player() { return players.players[0]; }
};

}  // namespace soiree_test
