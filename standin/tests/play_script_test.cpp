/*
 * Feeds script text to the parser through an in-memory stream and checks the steps or the error
 * text that come back. One test reads a well-formed script, one pairs faulty lines with their
 * exact messages, and the last damages a good script by cutting it short and overwriting bytes.
 * The steps are only inspected, not carried out, so no player model or clock is needed.
 */
#include "standin/play_script.h"

#include <gtest/gtest.h>

#include <random>

namespace {

bool parse_text(std::string text, std::vector<ScriptStep>& steps, std::string& error) {
  // fmemopen may refuse a zero-length buffer, so empty text becomes one blank line, which yields
  // no step.
  if (text.empty()) text.push_back('\n');
  std::FILE* f = fmemopen(text.data(), text.size(), "rb");
  const bool ok = parse_play_script(f, steps, error);
  std::fclose(f);
  return ok;
}

TEST(PlayScript, ReadsEveryCommand) {
  std::vector<ScriptStep> steps;
  std::string error;
  // The comment and the blank line give no step, so 18 steps remain. The mix covers CR LF and bare
  // LF, a leading space, a tab as separator, a hexadecimal number and a last line without a
  // newline.
  ASSERT_TRUE(parse_text("# a comment\n\n0 add C:\\My Music\\a b.wav \r\n 100 play\n200\tadvance 0x10\n"
                         "300 jump 2500\n400 volume up\n400 volume down\n500 key 67\n600 version 6399\n"
                         "700 vis start\n700 vis stop\n800 write-playlist\n900 pause\n900 stop\n900 fade\n"
                         "900 next\n900 previous\n900 clear\n1000 quit",
                         steps, error))
      << error;
  ASSERT_EQ(steps.size(), 18u);
  EXPECT_EQ(steps[0].op, ScriptOp::add);
  // The blank before the CR stays in the path; only the line ending is dropped.
  EXPECT_EQ(steps[0].text, "C:\\My Music\\a b.wav ");
  EXPECT_EQ(steps[1].at_ms, 100);
  EXPECT_EQ(steps[2].op, ScriptOp::advance);
  EXPECT_EQ(steps[2].value, 16);
  EXPECT_EQ(steps[3].value, 2500);
  EXPECT_EQ(steps[4].op, ScriptOp::volume_up);
  EXPECT_EQ(steps[5].op, ScriptOp::volume_down);
  EXPECT_EQ(steps[6].value, 67);
  EXPECT_EQ(steps[7].value, 6399);
  EXPECT_EQ(steps[8].op, ScriptOp::vis_start);
  EXPECT_EQ(steps[9].op, ScriptOp::vis_stop);
  EXPECT_EQ(steps[10].op, ScriptOp::write_playlist);
  EXPECT_EQ(steps[17].op, ScriptOp::quit);
  EXPECT_EQ(steps[17].at_ms, 1000);
}

TEST(PlayScript, NamesTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"0 play\nsoon play\n", "line 2: the time \"soon\" is not a number of milliseconds"},
      {"0 dance\n", "line 1: unknown command \"dance\""},
      {"0 play now\n", "line 1: play takes no argument"},
      {"0 jump\n", "line 1: jump wants one number"},
      {"0 jump -5\n", "line 1: jump wants one number"},
      {"0 jump 5 6\n", "line 1: jump wants one number"},
      {"0 add\n", "line 1: add wants a path"},
      {"0 volume loud\n", "line 1: volume wants up or down"},
      {"0 vis\n", "line 1: vis wants start or stop"},
      {"-1 play\n", "line 1: the time \"-1\" is not a number of milliseconds"},
      {"99999999999999999999 play\n", "line 1: the time \"99999999999999999999\" is not a number of milliseconds"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(parse_text(c.text, steps, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  std::vector<ScriptStep> steps;
  std::string error;
  // One byte over the limit. The line is all digits, yet the length is what gets reported, not a
  // bad time.
  EXPECT_FALSE(parse_text(std::string(kMaxScriptLineBytes + 1, '1'), steps, error));
  EXPECT_EQ(error, "line 1: longer than 8192 bytes");
  // The explicit count of 10 keeps the bytes after the embedded zero; without it the string would
  // end at "a".
  EXPECT_FALSE(parse_text(std::string("0 add a\0b\n", 10), steps, error));
  EXPECT_EQ(error, "line 1: holds a zero byte");
}

TEST(PlayScript, SurvivesTruncationAndByteFlips) {
  const std::string good = "0 add C:\\a.wav\n10 play\n20 advance 500\n30 jump 100\n40 key 0x43\n50 vis start\n60 quit\n";
  std::mt19937 rng(1234);
  for (size_t n = 0; n <= good.size(); ++n) {
    std::vector<ScriptStep> steps;
    std::string error;
    const bool ok = parse_text(good.substr(0, n), steps, error);
    // A cut may leave a valid shorter script, so success is allowed, but a failure must give a
    // reason.
    EXPECT_TRUE(ok || !error.empty());
    EXPECT_LE(steps.size(), 7u);
  }
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = good;
    const int flips = 1 + static_cast<int>(rng() % 6);
    // Positions may repeat and a new byte may equal the old one, so a round changes at most six
    // bytes. The fixed seed makes a failing round repeatable.
    for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    std::vector<ScriptStep> steps;
    std::string error;
    const bool ok = parse_text(bytes, steps, error);
    EXPECT_TRUE(ok || error.rfind("line ", 0) == 0) << error;
    // Checked after failed parses too: whatever steps were handed back must stay within bounds.
    for (const ScriptStep& s : steps) {
      EXPECT_LE(s.at_ms, kMaxScriptTimeMs);
      EXPECT_LE(s.text.size(), bytes.size());
    }
  }
}

}  // namespace
