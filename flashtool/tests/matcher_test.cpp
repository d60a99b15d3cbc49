/*
 * Tests the matcher that looks for several alternatives in a received character stream, and the
 * modem dialogue that waits for such replies. match feeds characters one at a time and returns the
 * 1-based number of the alternative that completes first, or 0 for none. The dialogue tests run on
 * a ModemBank and a FakeClock, so waits are measured in simulated time and can be compared
 * exactly.
 */
#include <gtest/gtest.h>

#include "flashtool/modem_dialogue.h"
#include "test_support.h"

namespace {

int match(std::string_view alternatives, std::string_view received) {
  AnyMatcher m(alternatives);
  // Feeding stops at the first completion, so the rest of received has no say in the result.
  for (const char c : received) {
    if (const int r = m.feed(c)) return r;
  }
  return 0;
}

struct MatchCase {
  const char* alternatives;
  const char* received;
  int expected;
};

TEST(AnyMatcher, Cases) {
  const MatchCase cases[] = {
      {"OK^Boot>", "\r\nOK\r\n", 1},
      {"OK^Boot>", "\r\nok\r\n", 1},                   // case is ignored
      {"ok^boot>", "\r\nBOOT>", 2},                    // both sides upper-cased
      {"OK^Boot>", "\r\nERROR\r\n", 0},
      {"ERROR^V90", "P2109-V90\r\nERROR", 2},          // whichever completes first in the stream
      {"ERROR^V90", "ERROR V90", 1},
      {"R^ER", "ER", 1},                               // tie on the same character: the earlier wins
      {"ER^R", "ER", 1},
      {"ER^R", "XR", 2},
      {"001", "0001", 0},                              // the restart looks back one character only
      {"001", "001", 1},
      {"OOK", "OOOK", 0},
      {"ABAB", "ABABAB", 1},
      {"", "anything", 0},                             // no alternatives
      {"ERROR^", "ERROR", 1},
      {"^Boot>", "Boot>", 2},                          // an empty alternative never completes
      {"Starting Modem Code^Corrupt^Missing", "\r\nMissing\r\nBoot>", 3},
      {"016", "\r\n016\r\nOK", 1},
      {"016", "\r\n0016\r\n", 1},                    // a repeated first character restarts at 1
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(match(c.alternatives, c.received), c.expected) << c.alternatives << " / " << c.received;
  }
}

TEST(AnyMatcher, AtMost127Alternatives) {
  std::string many;
  for (int i = 0; i < 130; ++i) {
    if (i) many += '^';
    // The marks on both sides keep a short number from completing inside a longer one; without
    // them the entry 1 would complete at the first digit of 126.
    many += '#';
    many += std::to_string(i);
    many += '#';
  }
  AnyMatcher m(many);
  EXPECT_EQ(m.alternative_count(), 127u);
  // Entries count from 0 and results from 1, so #126# is alternative 127, the last one kept.
  EXPECT_EQ(match(many, "#126#"), 127);
  EXPECT_EQ(match(many, "#127#"), 0) << "the 128th alternative is dropped";
}

// The dialogue on a simulated modem and clock.
TEST(ModemDialogue, SilentPortTimesOutAfter36Ticks) {
  FakeClock clock;
  ModemBank bank(clock);
  // Ports are chosen from 1 while modems is indexed from 0, so this is the modem behind choose(1).
  bank.modems[0].silent = true;
  ModemDialogue modem(bank, clock);
  modem.choose(1);
  ASSERT_TRUE(modem.send("AT\r"));
  const uint32_t start = clock.now_ms();
  EXPECT_EQ(modem.wait_for_any("OK^Boot>", 36), 0);
  EXPECT_EQ(clock.now_ms() - start, ticks_to_ms(36));
  EXPECT_NEAR(ticks_to_ms(36), 1978, 1);
}

TEST(ModemDialogue, SendOpensAClosedPortAndReportsAFailedOpen) {
  FakeClock clock;
  ModemBank bank(clock);
  bank.modems[2].exists = false;
  ModemDialogue modem(bank, clock);
  modem.choose(1);
  EXPECT_FALSE(modem.is_open());
  EXPECT_TRUE(modem.send("AT\r"));
  EXPECT_TRUE(modem.is_open());
  EXPECT_EQ(modem.wait_for_any("OK", 36), 1);
  EXPECT_LT(clock.now_ms(), 100u) << "a reply ends the wait at once";
  modem.choose(3);
  EXPECT_FALSE(modem.is_open()) << "choosing another port closes the open one";
  EXPECT_FALSE(modem.send("AT\r"));
}

TEST(ModemDialogue, PauseWaitsAtLeastTheTimeAndEndingStopsEverything) {
  FakeClock clock;
  ModemBank bank(clock);
  ModemDialogue modem(bank, clock);
  modem.pause(500);
  EXPECT_EQ(clock.now_ms(), 500u);
  clock.now_ = 0xFFFFFF00u;  // the counter wraps during the pause
  modem.pause(1000);
  // Both sides wrap as 32-bit values: 0xFFFFFF00 + 1000 is 744. A pause that waited for the clock
  // to exceed a wrapped end time would return at once here.
  EXPECT_EQ(clock.now_ms(), 0xFFFFFF00u + 1000u);
  clock.ending = true;
  // Taken after ending is set: from here on neither the pause nor the 72-tick wait may move the
  // clock.
  const uint32_t before = clock.now_ms();
  modem.pause(5000);
  modem.choose(1);
  modem.send("AT\r");
  EXPECT_EQ(modem.wait_for_any("OK", 72), 0);
  EXPECT_EQ(clock.now_ms(), before);
}

TEST(ModemDialogue, EchoSeesRepliesWithoutTakingThemFromTheNextWait) {
  FakeClock clock;
  ModemBank bank(clock);
  ModemDialogue modem(bank, clock);
  modem.choose(1);
  modem.send("AT\r");
  clock.advance(100);
  EXPECT_EQ(modem.take_for_echo(), "\r\nOK\r\n");
  // The limit of one tick leaves no room for a new exchange, so the match has to come from the
  // reply the echo has already been given.
  EXPECT_EQ(modem.wait_for_any("OK", 1), 1);
}

}  // namespace
