/*
 * Runs the command and reply exchange over one serial line. Sends open the port when needed; waits
 * feed received characters one at a time to an AnyMatcher until an alternative completes or the
 * deadline passes. Bytes taken earlier by the echo are kept in echoed_ and read before new ones,
 * which preserves their order. Once ending_ is set, waits and pauses stop early.
 */
#include "modem_dialogue.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True once `now` has reached `deadline` (counter differences modulo 2^32).
bool reached(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) >= 0; }

}  // namespace

AnyMatcher::AnyMatcher(std::string_view alternatives) {
  if (alternatives.empty()) return;
  size_t start = 0;
  while (alternatives_.size() < kMaxAlternatives) {
    const size_t caret = alternatives.find('^', start);
    std::string_view piece = alternatives.substr(start, caret == std::string_view::npos ? caret : caret - start);
    std::string upper_piece(piece);
    for (char& c : upper_piece) c = upper(c);
    alternatives_.push_back(std::move(upper_piece));
    if (caret == std::string_view::npos) break;
    start = caret + 1;
  }
  matched_.assign(alternatives_.size(), 0);
}

// Each alternative keeps its own progress between calls, so a reply may arrive split over many
// reads.
int AnyMatcher::feed(char received) {
  const char c = upper(received);
  for (size_t k = 0; k < alternatives_.size(); ++k) {
    const std::string& alternative = alternatives_[k];
    if (alternative.empty()) continue;
    size_t& count = matched_[k];
    if (c == alternative[count]) {
      if (++count == alternative.size()) {
        count = 0;
        return static_cast<int>(k + 1);
      }
    } else {
      // The mismatching character may itself begin the text: for "OK", the input "OOK" goes 1, 1,
      // then completes.
      count = c == alternative[0] ? 1 : 0;
    }
  }
  return 0;
}

void ModemDialogue::choose(int port) {
  if (port != port_ && line_.is_open()) close();
  port_ = port;
}

void ModemDialogue::close() {
  line_.close();
  // Drops echoed bytes as well, so a later wait cannot match a reply from the closed connection.
  echoed_.clear();
  echoed_at_ = 0;
}

bool ModemDialogue::open() {
  if (line_.is_open()) return true;
  return line_.open(port_);
}

bool ModemDialogue::send(std::string_view text) {
  if (!open()) return false;
  line_.send(text);
  return true;
}

bool ModemDialogue::idle(uint32_t deadline) {
  if (ending_) return false;
  if (!clock_.idle(deadline)) ending_ = true;
  return !ending_;
}

int ModemDialogue::wait_for_any(std::initializer_list<std::string_view> alternatives, int ticks) {
  std::string joined;
  bool first = true;
  for (const std::string_view a : alternatives) {
    if (!first) joined += '^';
    joined += a;
    first = false;
  }
  return wait_for_any(std::string_view(joined), ticks);
}

int ModemDialogue::wait_for_any(std::string_view alternatives, int ticks) {
  AnyMatcher matcher(alternatives);
  if (matcher.alternative_count() == 0 || ending_) return 0;
  waiting_ = true;
  const uint32_t deadline = clock_.now_ms() + ticks_to_ms(ticks);
  int result = 0;
  while (!reached(clock_.now_ms(), deadline)) {
    char c;
    if (next_received(c)) {
      // Reading stops at the completing character, so whatever follows it is left for the next
      // wait.
      result = matcher.feed(c);
      if (result != 0) break;
    } else if (!idle(deadline)) {
      break;
    }
  }
  waiting_ = false;
  return result;
}

void ModemDialogue::pause(uint32_t ms) {
  const uint32_t deadline = clock_.now_ms() + ms;
  while (!reached(clock_.now_ms(), deadline) && idle(deadline)) {
  }
}

bool ModemDialogue::next_received(char& c) {
  if (echoed_at_ < echoed_.size()) {
    c = echoed_[echoed_at_++];
    if (echoed_at_ == echoed_.size()) {
      echoed_.clear();
      echoed_at_ = 0;
    }
    return true;
  }
  return line_.is_open() && line_.receive(&c, 1) == 1;
}

std::string ModemDialogue::take_for_echo() {
  constexpr size_t kKeep = 8192;  // the size of the port's own input buffer
  std::string out;
  if (!line_.is_open()) return out;
  char buffer[256];
  for (size_t n; (n = line_.receive(buffer, sizeof buffer)) != 0;) out.append(buffer, n);
  // Removes the part a wait has already read, so that the index can return to 0 before new bytes
  // are appended.
  echoed_.erase(0, echoed_at_);
  echoed_at_ = 0;
  echoed_ += out;
  // Discards the oldest bytes first: with 8200 held, the first 8 go.
  if (echoed_.size() > kKeep) echoed_.erase(0, echoed_.size() - kKeep);
  return out;
}
