// The command line that starts the text editor, and the texts of its failures.
#include "cuemark/command_line.h"

#include <gtest/gtest.h>

#include "cuemark/editor_texts.h"

namespace {

// The last two cases are the delicate ones. The final backslash of a folder path is doubled so
// that the closing quote still closes, and one backslash before an inner quote becomes three: two
// for itself and one for the quote.
TEST(Notepad, PathIsOneQuotedArgument) {
  struct Case {
    const char* path;
    const char* quoted;
  } cases[] = {
      {"C:\\Lyrics\\My Song.TXT", "\"C:\\Lyrics\\My Song.TXT\""},
      {"plain.txt", "\"plain.txt\""},
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\dir\\", "\"C:\\dir\\\\\""},
      {"C:\\x\\\"y", "\"C:\\x\\\\\\\"y\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quote_argument(c.path), c.quoted) << c.path;
  EXPECT_EQ(notepad_command_line("D:\\My Lyrics\\a b.txt"), "notepad.exe \"D:\\My Lyrics\\a b.txt\"");
}

// Runs through both languages, so an entry left out of either table shows up as a null text.
TEST(EditorTexts, EveryExecFailureHasItsText) {
  for (bool chinese : {false, true}) {
    const EditorTexts& t = editor_texts(chinese);
    for (ExecFailure f : {ExecFailure::not_found, ExecFailure::no_memory, ExecFailure::invalid_argument,
                          ExecFailure::too_long, ExecFailure::bad_format})
      EXPECT_NE(exec_failure_text(t, f), nullptr);
    // A null result is the agreed sign for showing no message.
    EXPECT_EQ(exec_failure_text(t, ExecFailure::other), nullptr);
  }
  EXPECT_STREQ(exec_failure_text(editor_texts(false), ExecFailure::not_found), "Notepad.exe not found");
}

}  // namespace
