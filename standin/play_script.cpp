/*
 * Turns script text into a list of steps. parse_play_script collects bytes into lines and hands
 * each one to parse_play_script_line, which reads a time and a command name, finds the name in
 * kOps and lets that row's argument kind decide how the remainder is checked. The first bad line
 * ends the reading; the line parser gives only the reason and the caller puts the line number in
 * front. Steps read before a failure stay in the vector, so callers must go by the return value.
 */
#include "play_script.h"

#include <cerrno>
#include <cstdlib>

namespace {

// An argument that is one of two words, each making its own step.
struct Choice {
  const char* word;
  ScriptOp op;
};

struct OpName {
  const char* name;
  ScriptOp op;
  enum { none, number, text, choice } argument;
  Choice choices[2] = {};
};

// In a choice row the row's own op is only provisional: the word that follows replaces it, so
// "volume down" ends as volume_down.
constexpr OpName kOps[] = {
    {"add", ScriptOp::add, OpName::text},         {"clear", ScriptOp::clear, OpName::none},
    {"play", ScriptOp::play, OpName::none},       {"pause", ScriptOp::pause, OpName::none},
    {"stop", ScriptOp::stop, OpName::none},       {"fade", ScriptOp::fade, OpName::none},
    {"next", ScriptOp::next, OpName::none},       {"previous", ScriptOp::previous, OpName::none},
    {"jump", ScriptOp::jump, OpName::number},     {"advance", ScriptOp::advance, OpName::number},
    {"volume", ScriptOp::volume_up, OpName::choice, {{"up", ScriptOp::volume_up}, {"down", ScriptOp::volume_down}}},
    {"key", ScriptOp::key, OpName::number},       {"version", ScriptOp::version, OpName::number},
    {"vis", ScriptOp::vis_start, OpName::choice, {{"start", ScriptOp::vis_start}, {"stop", ScriptOp::vis_stop}}},
    {"write-playlist", ScriptOp::write_playlist, OpName::none}, {"quit", ScriptOp::quit, OpName::none},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A whole token as a number in 0 .. kMaxScriptTimeMs (decimal or 0x hexadecimal).
bool parse_number(const std::string& token, int64_t& value) {
  // strtoll would take a sign, so signs are refused before it runs.
  if (token.empty() || token[0] == '-' || token[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(token.c_str(), &end, 0);
  // errno catches a value too big for long long, and the end check refuses trailing characters
  // such as "12ms". `value` is written only on success.
  if (errno != 0 || end != token.c_str() + token.size() || v < 0 || v > kMaxScriptTimeMs) return false;
  value = v;
  return true;
}

// Leaves `pos` just after the token, so repeated calls walk the line. At the end of the line it
// returns an empty string, which callers read as a missing argument.
std::string next_token(const std::string& line, size_t& pos) {
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  const size_t start = pos;
  while (pos < line.size() && !is_blank(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

}  // namespace

bool parse_play_script_line(const std::string& raw, ScriptStep& step, bool& is_step, std::string& error) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  size_t pos = 0;
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  is_step = false;
  // A line without an action is a success with is_step false, and `step` is left untouched.
  if (pos == line.size() || line[pos] == '#') return true;
  const std::string at = next_token(line, pos);
  if (!parse_number(at, step.at_ms)) {
    error = "the time \"" + at + "\" is not a number of milliseconds";
    return false;
  }
  const std::string name = next_token(line, pos);
  const OpName* op = nullptr;
  for (const OpName& o : kOps)
    if (name == o.name) op = &o;
  if (!op) {
    error = "unknown command \"" + name + "\"";
    return false;
  }
  step.op = op->op;
  step.value = 0;
  step.text.clear();
  // The rest of the line is taken before next_token moves `pos`. For "5 add C:\My Music\a.wav",
  // `rest` holds the whole path while `arg` holds only "C:\My". Trailing blanks stay in the path.
  size_t rest_start = pos;
  while (rest_start < line.size() && is_blank(line[rest_start])) ++rest_start;
  const std::string rest = line.substr(rest_start);
  std::string arg = next_token(line, pos);
  const bool extra = !next_token(line, pos).empty();
  switch (op->argument) {
    case OpName::none:
      if (!arg.empty()) {
        error = name + " takes no argument";
        return false;
      }
      break;
    case OpName::number:
      if (extra || !parse_number(arg, step.value)) {
        error = name + " wants one number";
        return false;
      }
      break;
    case OpName::text:
      if (rest.empty()) {
        error = name + " wants a path";
        return false;
      }
      step.text = rest;
      break;
    case OpName::choice: {
      const Choice* chosen = nullptr;
      // A surplus word blocks every match, so "volume up now" fails with the same message as a
      // wrong word.
      for (const Choice& c : op->choices)
        if (!extra && arg == c.word) chosen = &c;
      if (!chosen) {
        error = name + " wants " + op->choices[0].word + " or " + op->choices[1].word;
        return false;
      }
      step.op = chosen->op;
      break;
    }
  }
  is_step = true;
  return true;
}

bool parse_play_script(std::FILE* f, std::vector<ScriptStep>& steps, std::string& error) {
  steps.clear();
  std::string line;
  int line_no = 1;
  for (;;) {
    const int c = std::fgetc(f);
    if (c != EOF && c != '\n') {
      // Checked before the byte is added, so a line of exactly kMaxScriptLineBytes passes.
      if (line.size() >= kMaxScriptLineBytes) {
        error = "line " + std::to_string(line_no) + ": longer than " + std::to_string(kMaxScriptLineBytes) + " bytes";
        return false;
      }
      line += static_cast<char>(c);
      continue;
    }
    // A last line without a line end is still parsed; only an empty remainder ends the loop here.
    if (c == EOF && line.empty()) break;
    if (line.find('\0') != std::string::npos) {
      error = "line " + std::to_string(line_no) + ": holds a zero byte";
      return false;
    }
    ScriptStep step;
    bool is_step = false;
    std::string why;
    if (!parse_play_script_line(line, step, is_step, why)) {
      error = "line " + std::to_string(line_no) + ": " + why;
      return false;
    }
    if (is_step) {
      if (steps.size() >= kMaxScriptSteps) {
        error = "more than " + std::to_string(kMaxScriptSteps) + " actions";
        return false;
      }
      steps.push_back(std::move(step));
    }
    line.clear();
    ++line_no;
    if (c == EOF) break;
  }
  // fgetc returns EOF for a read error as well as for the end of the file, so only ferror tells
  // them apart.
  if (std::ferror(f)) {
    error = "cannot read the script";
    return false;
  }
  return true;
}
