// What a caller's line carries in a whole visit: each screen leaves in one
// piece when the door waits, and the bytes are the same as sent one by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/files.h"
#include "tests/support/game_harness.h"

namespace {

using testing_support::GameHarness;

// A visit in which the caller answers what they see: enrolment, the high
// scores, a throw, the menu again, quitting.
void PlayScriptedVisit(GameHarness& game) {
  game.PutPlayer(2, "ALICE ADAMS", "ALICE", 300, 0);
  auto& port = game.h.port;
  port.Answer("Continue", "\r");
  port.Answer("Alias = ", "Pieman\r");
  port.Answer("Enter command: ", "V");
  port.Answer("Continue", "\r");
  port.Answer("Enter command: ", "P");
  port.Answer("[1,2,3] (Q) ", "1");
  port.Answer("ENTER NBR of pies: ", "2\r");
  port.Answer("Enter command: ", "C");
  port.Answer("Enter command: ", "C");
  port.Answer("Enter target NUMBER or NAME (Q)uit  ", "1\r");
  port.Answer("Enter Pie number to throw: or (Q)uit ", "1\r");
  port.Answer("Enter number of pies to throw: or (*) = ALL, (Q)uit ", "2\r");
  port.Answer("HIT ENTER ", "\r");
  port.Answer("Enter Pie number to throw: or (Q)uit ", "Q\r");
  port.Answer("Enter command: ", "R");
  port.Answer("Enter command: ", "Q");
  EXPECT_EQ(game.Visit(), 0);
  EXPECT_EQ(game.h.port.sent.find("time has expired"), std::string::npos);  // quit, not timed out
  EXPECT_EQ(game.Player(2).Score, 290);                                      // the throw landed
}

TEST(ScreensTest, EachScreenLeavesInOnePieceWithTheSameBytes) {
  GameHarness plain;
  PlayScriptedVisit(plain);
  GameHarness gathered(true);
  PlayScriptedVisit(gathered);

  const auto& writes = gathered.h.port.writes;
  EXPECT_EQ(gathered.h.port.sent, plain.h.port.sent);
  EXPECT_GT(plain.h.port.writes.size(), 4 * writes.size());
  // Every prompt the caller answered came with the whole screen above it.
  int menus = 0;
  for (const std::string& w : writes) {
    if (w.find("Enter command: ") == std::string::npos) continue;
    ++menus;
    EXPECT_NE(w.find("\x1b[2J"), std::string::npos) << w;  // the screen cleared and drawn
  }
  EXPECT_GE(menus, 3);
}

}  // namespace
