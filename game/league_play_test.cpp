// The pure parts of the league in the door: names in the day's report, the
// choice of a target, the roll, and the hit notices kept for their victims.
#include "game/league_play.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/files.h"
#include "tests/support/camera.h"
#include "tests/support/game_harness.h"

namespace {

using testing_support::GameHarness;

TEST(LeaguePlay, LogNamesFitTheLogsTwentyCharacters) {
  const struct {
    const char* alias;
    const char* bbs;
    const char* want;
  } kCases[] = {
      {"PIEMAN", "Hub BBS", "PIEMAN@HUB"},
      {"ABCDEFGHIJKLMNOPQRST", "Alpha BBS", "ABCDEFGHIJKLMN@ALPHA"},  // the alias gives way
      {"X", "Supercalifragilistic Pies", "X@SUPERCAL"},               // a long first word is cut
      {"X", "  -- The Pie Palace", "X@THE"},                          // leading punctuation skipped
      {"X", "Caf\xc3\xa9 Cr\xc3\xa8me", "X@CAF"},                     // letters beyond ASCII end the word
      {"X", "***", "X@BBS"},                                          // nothing to take
      {"BOB   ", "Beta", "BOB@BETA"},                                 // the alias as stored, blanks and all
  };
  for (const auto& c : kCases) {
    const std::string got = zolt::LeagueLogName(c.alias, c.bbs);
    EXPECT_EQ(got, c.want) << c.alias << " / " << c.bbs;
    EXPECT_LE(got.size(), 20u);
  }
}

TEST(LeaguePlay, ScreenTextIsThePcCharacterSet) {
  EXPECT_EQ(zolt::ScreenText("Caf\xc3\xa9"), "Caf\x82");
  EXPECT_EQ(zolt::ScreenText("\xe2\x96\x88"), "\xdb");     // a full block
  EXPECT_EQ(zolt::ScreenText("a\xe6\x97\xa5z"), "a?z");     // no glyph for it
  EXPECT_EQ(zolt::ScreenText("a\xc3"), "a?");               // cut short
  EXPECT_EQ(zolt::ScreenText("\xff\x80ok"), "??ok");        // not UTF-8 at all
}

league::State TableOf(int member, std::vector<league::PlayerEntry> players) {
  league::State s;
  s.table[member] = league::Roster{member, 1, 0, std::move(players)};
  return s;
}

TEST(LeaguePlay, TargetsAreNumberedByScoreAndFoundByPartOfTheAlias) {
  const league::State s = TableOf(3, {{"3.1", "TARGET", 500, 0, true},
                                      {"3.2", "OTHER", 40, 0, true},
                                      {"3.3", "Tart\xc3\xa9", 500, 0, true},
                                      {"3.4", "ZED", 900, 0, false}});
  const std::vector<league::PlayerEntry> p = zolt::BbsPlayers(s, 3);
  std::vector<std::string> order;
  for (const auto& e : p) order.push_back(e.alias);
  EXPECT_EQ(order, (std::vector<std::string>{"ZED", "TARGET", "Tart\xc3\xa9", "OTHER"}));
  EXPECT_TRUE(zolt::BbsPlayers(s, 2).empty());

  const struct {
    const char* search;
    std::vector<size_t> want;
  } kCases[] = {
      {"TAR", {1, 2}},         // capitals match the mixed-case alias too
      {"TART\x82", {2}},       // typed in the PC character set
      {"ER", {3}},
      {"NOBODY", {}},
  };
  for (const auto& c : kCases) EXPECT_EQ(zolt::NameMatches(p, c.search), c.want) << c.search;
}

TEST(LeaguePlay, PiesAreRolledAgainstTheTargetsEatenPercentWithTheLeaguesPoints) {
  GameHarness game;
  // Every setting different, so a wrong index shows.
  const league::Prices prices = {2, 5, 8, 11, 13, 17, 3, 7, 9};
  const struct {
    int kind, eaten, count, least, most;
  } kCases[] = {
      {1, 70, 40, 0, 0},      // nothing can hit
      {2, 100, 40, 0, 0},     // below nothing
      {3, 0, 1000, 640, 760}, // seven in ten
      {2, 50, 1000, 150, 250},
  };
  for (const auto& c : kCases) {
    const zolt::Outcome o = zolt::RollLeaguePies(game.g, prices, c.kind, c.count, c.eaten);
    EXPECT_EQ(o.Hits + o.Misses, c.count);
    EXPECT_GE(o.Hits, c.least) << c.kind << "/" << c.eaten;
    EXPECT_LE(o.Hits, c.most) << c.kind << "/" << c.eaten;
    EXPECT_EQ(o.TargetDamage, int64_t{o.Hits} * prices[static_cast<size_t>(2 + c.kind)]);
    EXPECT_EQ(o.OwnDamage, int64_t{o.Misses} * prices[static_cast<size_t>(5 + c.kind)]);
  }
}

TEST(LeaguePlay, HitLinesRoundTripAndDamagedOnesAreRefused) {
  const zolt::LeagueHit h{7, "Terry Jones", "PIE\tMAN", "Alpha BBS", 3, 30};
  zolt::LeagueHit back = h;
  back.thrower = "PIE MAN";  // a tab would split the line
  EXPECT_EQ(zolt::ParseHitLine(zolt::HitLine(h) + "\r\n"), back);
  for (const char* bad : {"", "7\tT\tP\tA\t3", "7\tT\tP\tA\t3\t30\tx", "0\tT\tP\tA\t3\t30", "61\tT\tP\tA\t3\t30",
                          "7\tT\tP\tA\t-3\t30", "7\tT\tP\tA\t3\t3x0"})
    EXPECT_FALSE(zolt::ParseHitLine(bad)) << bad;
  EXPECT_EQ(zolt::HitNotice(h), "PIE?MAN of Alpha BBS hit you with 3 pies for 30 points!");  // no control codes on screen
  EXPECT_EQ(zolt::HitNotice({1, "", "A", "B", 1, 10}), "A of B hit you with 1 pie for 10 points!");
}

TEST(LeaguePlay, TakingASlotsHitsLeavesEveryOtherSlotsAndDropsDamagedLines) {
  GameHarness game;
  EXPECT_TRUE(zolt::TakeLeagueHits(1).empty()) << "no file yet";
  zolt::AppendLeagueHits({{1, "Terry Jones", "PIEMAN", "Alpha BBS", 3, 30}, {2, "Olive Other", "PIEMAN", "Alpha BBS", 1, 10}});
  zolt::AppendLine(zolt::kLeagueHitsFile, "damaged");
  zolt::AppendLeagueHits({{1, "Someone Before", "BOSS", "Hub BBS", 2, 20}});
  const std::vector<zolt::LeagueHit> mine = zolt::TakeLeagueHits(1);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].points, 30);
  EXPECT_EQ(mine[1].real_name, "Someone Before");  // the caller's visit keeps only its own
  EXPECT_TRUE(zolt::TakeLeagueHits(1).empty()) << "told once";
  const std::vector<zolt::LeagueHit> other = zolt::TakeLeagueHits(2);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].real_name, "Olive Other");
  EXPECT_EQ(game.dir.Read(zolt::kLeagueHitsFile), "");
}

// A visit that opens the main menu, presses B, and quits; the main menu's
// first screen as the caller saw it.
struct MenuVisit {
  GameHarness game;
  testing_support::Camera cam{game.h, "Enter command: "};
  int code = -1;
  explicit MenuVisit(const char* league_cfg) {
    if (league_cfg) game.dir.Write("league.cfg", league_cfg);
    game.PutPlayer(1, "JOHN SMITH", "ME", 100, 10);
    auto& port = game.h.port;
    port.Answer("Continue", "\r");
    port.Answer("Enter command: ", "B");
    if (league_cfg) port.Answer("Continue", "\r");
    port.Answer("Enter command: ", "Q");
    code = game.Visit();
  }
};

TEST(LeaguePlay, OnlyAGameInALeagueShowsTheLeagueLineAndKey) {
  MenuVisit plain(nullptr);
  EXPECT_EQ(plain.code, 0);
  EXPECT_EQ(plain.game.h.port.sent.find("(B)BS"), std::string::npos);
  EXPECT_EQ(plain.game.h.port.sent.find("league"), std::string::npos) << "B is no command without a league";

  // A league.cfg the door cannot use: the caller is told, the visit goes on.
  MenuVisit in(" damaged\n");
  EXPECT_EQ(in.code, 0);
  EXPECT_NE(in.game.h.port.sent.find("The league cannot be reached now"), std::string::npos);
  ASSERT_FALSE(plain.cam.shots.empty());
  ASSERT_FALSE(in.cam.shots.empty());
  const auto& with = in.cam.shots[0].rows;
  const auto& without = plain.cam.shots[0].rows;
  for (size_t r = 0; r < with.size(); ++r) {
    if (r == 9) {
      EXPECT_EQ(with[r], " (B)BS league");
      EXPECT_EQ(without[r], "");
    } else {
      EXPECT_EQ(with[r], without[r]) << "row " << r;
    }
  }
}

}  // namespace
