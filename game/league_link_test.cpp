// The league's way into the game's files: what it reads of the players and
// prices, and throws from other boards landing under the player-file lock.
#include "game/league_link.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "game/files.h"
#include "game/state.h"
#include "tests/support/game_harness.h"

namespace {

using testing_support::GameHarness;

TEST(LeagueLink, TheLiveRosterInTheLeaguesCharacters) {
  GameHarness game;
  game.PutPlayer(2, "Pat Smith", "PIEMAN", 120, 0);
  game.PutPlayer(5, "Dora D\x94rr", "D\x99RR", -10001, 0);
  zolt::PlayerRecord killed = game.Player(5);
  killed.EatenPercent = 30;
  game.WritePlayer(5, killed);
  game.PutPlayer(7, "Kim", "KILLED", 0, 0);
  zolt::PlayerRecord dead = game.Player(7);
  dead.DeadMark = 99;
  game.WritePlayer(7, dead);
  const std::vector<league::LivePlayer> live = zolt::LeagueLink().Roster();
  ASSERT_EQ(live.size(), 3u) << "free slots are nobody";
  EXPECT_EQ(live[0].slot, 2);
  EXPECT_EQ(live[0].alias, "PIEMAN");
  EXPECT_EQ(live[0].real_name, "Pat Smith");
  EXPECT_TRUE(live[0].alive);
  EXPECT_EQ(live[1].alias, "DÖRR");
  EXPECT_EQ(live[1].real_name, "Dora Dörr");
  EXPECT_EQ(live[1].eaten, 30);
  EXPECT_FALSE(live[1].alive) << "toast below -10000";
  EXPECT_FALSE(live[2].alive) << "killed";
}

TEST(LeagueLink, PricesInForceDefaultsForUnset) {
  GameHarness game;
  EXPECT_EQ(zolt::LeagueLink().BoardPrices(), (league::Prices{2, 5, 8, 5, 10, 15, 2, 5, 7}));
  std::array<uint8_t, zolt::kRecordSize> record{};
  zolt::EncodeSettings({3, 0, 0, 0, 12, 0, 0, 0, 9}, record);
  game.dir.Write(zolt::kSettingsFile, std::string(reinterpret_cast<const char*>(record.data()), record.size()));
  EXPECT_EQ(zolt::LeagueLink().BoardPrices(), (league::Prices{3, 5, 8, 5, 12, 15, 2, 5, 9}));
}

TEST(LeagueLink, ThrowsLandOnlyOnThePlayerTheLeagueMeant) {
  GameHarness game;
  game.PutPlayer(1, "Terry Jones", "TARGET", 500, 0);
  game.PutPlayer(2, "Nora New", "NEWBIE", 0, 0);
  game.PutPlayer(3, "Low Larry", "LOW", -9950, 0);
  game.PutPlayer(4, "Gone Gus", "GUS", 10, 0);
  zolt::PlayerRecord dead = game.Player(4);
  dead.DeadMark = 99;
  game.WritePlayer(4, dead);
  const std::vector<league::Landed> landed = zolt::LeagueLink().Land({
      {1, "TARGET", "Terry Jones", 70},
      {1, "TARGET", "Terry Jones", 30},   // a second throw in the same hold
      {2, "OLDIE", "Olive Old", 50},      // the slot has another player now
      {3, "LOW", "Low Larry", 10100},     // past -20000: the game's rule lands nothing
      {4, "GUS", "Gone Gus", 5},          // dead
      {9, "NOBODY", "No One", 5},         // a free slot
  });
  ASSERT_EQ(landed.size(), 6u);
  const league::Landing kLanded = league::Landing::kLanded, kGone = league::Landing::kGone;
  EXPECT_EQ(landed[0].how, kLanded);
  EXPECT_EQ(landed[0].points, 70);
  EXPECT_EQ(landed[1].points, 30);
  EXPECT_EQ(landed[2].how, kGone);
  EXPECT_EQ(landed[3].how, kLanded);
  EXPECT_EQ(landed[3].points, 0);
  EXPECT_EQ(landed[4].how, league::Landing::kDead);
  EXPECT_EQ(landed[5].how, kGone);
  EXPECT_EQ(game.Player(1).Score, 400);
  EXPECT_EQ(game.Player(2).Score, 0);
  EXPECT_EQ(game.Player(3).Score, -9950);
  EXPECT_EQ(game.Player(4).Score, 10);
}

// The target is playing when the throw lands: the visit's save keeps it, as
// it keeps another node's damage.
TEST(LeagueLink, AThrowLandingWhileTheTargetPlaysIsKept) {
  GameHarness game;
  game.PutPlayer(1, "Terry Jones", "TARGET", 500, 0);
  zolt::Game& g = game.g;
  g.MySlot = 1;
  g.me = game.Player(1);
  g.score_base = g.me.Score;
  g.Today = "261212";
  g.me.Score += 30;  // scored during the visit
  zolt::LeagueLink().Land({{1, "TARGET", "Terry Jones", 70}});
  zolt::SaveMyRecord(g);
  EXPECT_EQ(game.Player(1).Score, 500 + 30 - 70);
}

}  // namespace
