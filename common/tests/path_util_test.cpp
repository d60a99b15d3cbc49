/*
 * Checks that file_beside keeps a module path up to and including its last backslash and appends
 * the given name, or returns that name alone without one.
 */
#include "common/path_util.h"

#include <gtest/gtest.h>

TEST(PathUtil, FileBesideCutsAfterTheLastBackslash) {
  struct {
    const char* module;
    const char* expected;
  } cases[] = {
      {"C:\\Program Files\\Winamp\\Plugins\\dsp_brio.dll", "C:\\Program Files\\Winamp\\Plugins\\plugin.ini"},
      {"C:\\dsp_brio.dll", "C:\\plugin.ini"},
      {"dsp_brio.dll", "plugin.ini"},
      {"", "plugin.ini"},
      {"Z:\\a/b\\c.dll", "Z:\\a/b\\plugin.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_beside(c.module, "plugin.ini"), c.expected) << c.module;
}
