// The pure parts of the league in the door: names in the day's report, the
// choice of a target, the roll, and the hit notices kept for their victims.
#include "game/league_play.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/files.h"
#include "league/config.h"
#include "league/exchange.h"
#include "league/spool.h"
#include "tests/support/camera.h"
#include "tests/support/game_harness.h"

namespace {

using testing_support::GameHarness;

// Every case must also come out at most 20 characters long.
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
  // Mapped glyphs come through as PC bytes, and a missing glyph or broken UTF-8 shows as '?'.
  EXPECT_EQ(zolt::ScreenText("Caf\xc3\xa9"), "Caf\x82");
  EXPECT_EQ(zolt::ScreenText("\xe2\x96\x88"), "\xdb");     // a full block
  EXPECT_EQ(zolt::ScreenText("a\xe6\x97\xa5z"), "a?z");     // no glyph for it
  EXPECT_EQ(zolt::ScreenText("a\xc3"), "a?");               // cut short
  EXPECT_EQ(zolt::ScreenText("\xff\x80ok"), "??ok");        // not UTF-8 at all
}

// A State whose table holds one roster, for `member`, with the given players.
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
  // ZED comes first on 900 though dead. TARGET comes before the mixed-case alias with the same 500
  // because 'R' sorts before 'r', and OTHER is last.
  EXPECT_EQ(order, (std::vector<std::string>{"ZED", "TARGET", "Tart\xc3\xa9", "OTHER"}));
  // Member 2 has no roster, so the list is empty.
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
  // The expected indices are positions in the sorted list p, not in the table.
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
  // Hit chance is 70 minus eaten: 0 for eaten 70, below 0 for 100, and 70 in 100 for 0, about 700
  // of 1000 with 640 to 760 allowed. For eaten 50 it is 20 in 100, about 200 with 150 to 250
  // allowed.
  for (const auto& c : kCases) {
    const zolt::Outcome o = zolt::RollLeaguePies(game.g, prices, c.kind, c.count, c.eaten);
    EXPECT_EQ(o.Hits + o.Misses, c.count);
    EXPECT_GE(o.Hits, c.least) << c.kind << "/" << c.eaten;
    EXPECT_LE(o.Hits, c.most) << c.kind << "/" << c.eaten;
    // 2 + kind is the same index as the code's 3 + kind - 1, and 5 + kind the same as 6 + kind -
    // 1.
    EXPECT_EQ(o.TargetDamage, int64_t{o.Hits} * prices[static_cast<size_t>(2 + c.kind)]);
    EXPECT_EQ(o.OwnDamage, int64_t{o.Misses} * prices[static_cast<size_t>(5 + c.kind)]);
  }
}

TEST(LeaguePlay, HitLinesRoundTripAndDamagedOnesAreRefused) {
  // The thrower's tab comes back as a space; every other field survives as it is.
  const zolt::LeagueHit h{7, "Terry Jones", "PIE\tMAN", "Alpha BBS", 3, 30};
  zolt::LeagueHit back = h;
  back.thrower = "PIE MAN";  // a tab would split the line
  EXPECT_EQ(zolt::ParseHitLine(zolt::HitLine(h) + "\r\n"), back);
  // Refused in turn: empty, five fields, seven fields, slot 0, slot 61, a sign in hits, and a
  // letter in points.
  for (const char* bad : {"", "7\tT\tP\tA\t3", "7\tT\tP\tA\t3\t30\tx", "0\tT\tP\tA\t3\t30", "61\tT\tP\tA\t3\t30",
                          "7\tT\tP\tA\t-3\t30", "7\tT\tP\tA\t3\t3x0"})
    EXPECT_FALSE(zolt::ParseHitLine(bad)) << bad;
  EXPECT_EQ(zolt::HitNotice(h), "PIE?MAN of Alpha BBS hit you with 3 pies for 30 points!");  // no control codes on screen
  EXPECT_EQ(zolt::HitNotice({1, "", "A", "B", 1, 10}), "A of B hit you with 1 pie for 10 points!");
}

TEST(LeaguePlay, TakingASlotsHitsLeavesEveryOtherSlotsAndDropsDamagedLines) {
  GameHarness game;
  // With no hits file yet there is nothing to take.
  EXPECT_TRUE(zolt::TakeLeagueHits(1).empty()) << "no file yet";
  zolt::AppendLeagueHits({{1, "Terry Jones", "PIEMAN", "Alpha BBS", 3, 30}, {2, "Olive Other", "PIEMAN", "Alpha BBS", 1, 10}});
  // A line ParseHitLine refuses, placed between valid ones.
  zolt::AppendLine(zolt::kLeagueHitsFile, "damaged");
  zolt::AppendLeagueHits({{1, "Someone Before", "BOSS", "Hub BBS", 2, 20}});
  // Both slot 1 hits come back in file order. The rewrite keeps slot 2's line and drops the
  // damaged one.
  const std::vector<zolt::LeagueHit> mine = zolt::TakeLeagueHits(1);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].points, 30);
  EXPECT_EQ(mine[1].real_name, "Someone Before");  // the caller's visit keeps only its own
  EXPECT_TRUE(zolt::TakeLeagueHits(1).empty()) << "told once";
  const std::vector<zolt::LeagueHit> other = zolt::TakeLeagueHits(2);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].real_name, "Olive Other");
  // Once slot 2's line is taken, the file is left empty.
  EXPECT_EQ(game.dir.Read(zolt::kLeagueHitsFile), "");
}

// A visit that opens the main menu, presses B, and quits; the main menu's
// first screen as the caller saw it.
struct MenuVisit {
  GameHarness game;
  // Records the screen each time "Enter command: " is shown; shots[0] is the main menu's first
  // screen.
  testing_support::Camera cam{game.h, "Enter command: "};
  int code = -1;
  // With a league.cfg, B reaches the league menu, whose message ends with one more "Continue".
  // Without one, no such answer is queued.
  explicit MenuVisit(const char* league_cfg) {
    if (league_cfg) game.dir.Write("league.cfg", league_cfg);
    game.PutPlayer(1, "JOHN SMITH", "ME", 100, 10);
    auto& port = game.h.port;
    // Answers the "Continue" at the start of the visit.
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
    // Row 9 holds the league line only when a league.cfg is present; every other row must match.
    if (r == 9) {
      EXPECT_EQ(with[r], " (B)BS league");
      EXPECT_EQ(without[r], "");
    } else {
      EXPECT_EQ(with[r], without[r]) << "row " << r;
    }
  }
}

// This game is member 2 of a league whose table, as last heard, holds
// Beta's players; no binkd: what the door leaves in the spool is looked at.
struct InLeague {
  GameHarness game;
  explicit InLeague(bool member_list = true, int boards = 3, int32_t target_score = 500) {
    // League 7, in which this game is member 2 and member 1 is the hub. Members past Beta are
    // named "Board n".
    league::Config c;
    c.league = 7;
    c.name = "Pie League";
    c.me = 2;
    c.hub = 1;
    for (int id = 1; id <= boards; ++id)
      c.members.push_back({id, *league::ParseAddress("99:1/" + std::to_string(id) + "@league"),
                           id == 1 ? "Hub BBS" : id == 2 ? "Alpha BBS" : id == 3 ? "Beta BBS" : "Board " + std::to_string(id)});
    for (const char* d : {"out", "in", "spool"}) std::filesystem::create_directory(game.dir.File(d));
    c.outbound = game.dir.File("out");
    c.inbound = game.dir.File("in");
    c.spool = game.dir.File("spool");
    // Only this board's own key is set.
    c.keys[2] = league::FreshKey();
    game.dir.Write(league::kConfigFile, league::ConfigText(c));
    league::Board b(".");
    league::State& s = b.state();
    // Without the member list the version stays 0, and ThrowAcross refuses throws.
    if (member_list) {
      // Member list version 1 with the default prices, which are also stored as price version 1.
      s.members = {1, {{1, "99:1/1@league", "Hub BBS"}, {2, "99:1/2@league", "Alpha BBS"}, {3, "99:1/3@league", "Beta BBS"}},
                   {2, 5, 8, 5, 10, 15, 2, 5, 7}};
      s.price_versions[1] = s.members.prices;
    }
    // Beta's roster: TARGET, TOAST below the toast line but alive, and DEAD not alive. With the
    // default 500 they number TARGET 1, DEAD 2, TOAST 3.
    s.table[3] = {3, 1, 0, {{"3.1", "TARGET", target_score, 0, true}, {"3.2", "TOAST", -10001, 0, true},
                            {"3.3", "DEAD", 50, 0, false}}};
    // With more than three boards, the last one gets a single player.
    if (boards > 3) s.table[boards] = {boards, 1, 0, {{std::to_string(boards) + ".1", "FARAWAY", 70, 0, true}}};
    b.Save();
    // The tests below expect this caller to hold no pie 1 and five of pie 2.
    game.PutPlayer(1, "JOHN SMITH", "ME", 100, 10, 0, 5, 0);
  }
  // Into the throw at Beta's players, then `script`, then out of the league
  // menu and the game.
  int Visit(const std::vector<std::pair<std::string, std::string>>& script) {
    auto& port = game.h.port;
    // BBS number 2 is the second board other than member 2, that is Beta. The "Continue" after it
    // closes Beta's player listing.
    for (const auto& [trigger, reply] : std::vector<std::pair<std::string, std::string>>{
             {"Continue", "\r"}, {"Enter command: ", "B"}, {"Enter command: ", "C"}, {"Enter BBS NUMBER (Q)uit  ", "2\r"},
             {"Continue", "\r"}})
      port.Answer(trigger, reply);
    for (const auto& [trigger, reply] : script) port.Answer(trigger, reply);
    port.Answer("Enter command: ", "R");
    port.Answer("Enter command: ", "Q");
    const int code = game.Visit();
    // The door's timeout message means a prompt came that the script had no answer for.
    EXPECT_EQ(port.sent.find("time has expired"), std::string::npos) << "the script ran out before the quit";
    return code;
  }
  // Counts the files the door left in the spool directory.
  size_t Spooled() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(game.dir.File("spool"))) ++n;
    return n;
  }
};

TEST(LeaguePlay, TheThrowAtAnotherBbsRefusesAsTheLocalOneDoes) {
  const char* kTarget = "Enter target NUMBER or NAME (Q)uit  ";
  const char* kPie = "Enter Pie number to throw: or (Q)uit ";
  const char* kCount = "Enter number of pies to throw: or (*) = ALL, (Q)uit ";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> script;
    const char* told;
  } kCases[] = {
      {"a number past Beta's players", {{kTarget, "4\r"}, {"HIT ENTER ", "\r"}, {kTarget, "Q\r"}}, "Try someone playing"},
      {"a toasted player", {{kTarget, "2\r"}, {"HIT ENTER ", "\r"}, {kTarget, "Q\r"}}, "he is already toast!"},
      {"a dead one, by name", {{kTarget, "de\r"}, {"ENTER  Y/N/Q:   ", "Y\r"}, {"HIT ENTER ", "\r"}, {kTarget, "Q\r"}},
       "he is already toast!"},
      {"no such pie", {{kTarget, "1\r"}, {kPie, "4\r"}, {"HIT ENTER ", "\r"}, {kPie, "Q\r"}}, "Valid pie numbers are 1-3"},
      {"none of that pie", {{kTarget, "1\r"}, {kPie, "1\r"}, {"HIT ENTER ", "\r"}, {kPie, "Q\r"}}, "enough pie to throw"},
      {"more pies than held", {{kTarget, "1\r"}, {kPie, "2\r"}, {kCount, "6\r"}, {"HIT ENTER ", "\r"}, {kCount, "Q\r"}},
       "You don't have that many pies!"},
  };
  // Each case starts from a fresh league and must end with no roll shown, pie 2 untouched and
  // nothing spooled.
  for (const auto& c : kCases) {
    InLeague l;
    EXPECT_EQ(l.Visit(c.script), 0) << c.what;
    EXPECT_NE(l.game.h.port.sent.find(c.told), std::string::npos) << c.what;
    EXPECT_EQ(l.game.h.port.sent.find("HITS ="), std::string::npos) << c.what;
    EXPECT_EQ(l.game.Player(1).Pies[2], 5) << c.what;
    EXPECT_EQ(l.Spooled(), 0u) << c.what << ": a visit without throws writes nothing for binkd";
  }
}

TEST(LeaguePlay, ABigLeaguesBoardsArePagedBeforeTheChoice) {
  InLeague l(true, 18);  // 17 others: two pages
  auto& port = l.game.h.port;
  testing_support::Camera cam(l.game.h, "Hit ENTER to continue or 'Q' to quit ");
  port.Answer("Continue", "\r");
  port.Answer("Enter command: ", "B");
  port.Answer("Enter command: ", "C");
  port.Answer("Hit ENTER to continue or 'Q' to quit ", "\r");
  port.Answer("Continue", "\r");
  // The others are members 1 and 3 to 18, so number 17 is Board 18.
  port.Answer("Enter BBS NUMBER (Q)uit  ", "17\r");
  port.Answer("Continue", "\r");
  port.Answer("Enter target NUMBER or NAME (Q)uit  ", "Q\r");
  port.Answer("Enter command: ", "R");
  port.Answer("Enter command: ", "Q");
  EXPECT_EQ(l.game.Visit(), 0);
  // Only the first page prompts: its 15 rows fill it, and the last two rows end with PressEnter's
  // "Continue".
  ASSERT_EQ(cam.shots.size(), 1u);
  // Rows 4 to 18 of the first page hold numbers 1 to 15.
  EXPECT_EQ(cam.shots[0].rows[4], " 1    Hub BBS");
  EXPECT_EQ(cam.shots[0].rows[18], " 15   Board 16");
  EXPECT_NE(port.sent.find("OF Board 18"), std::string::npos) << "the 17th of the others";
  EXPECT_NE(port.sent.find("FARAWAY"), std::string::npos);
}

// Toasting a player of another BBS pays as toasting a local one, and the
// toasted player is no target for the rest of the visit.
TEST(LeaguePlay, ToastingAnotherBoardsPlayerGivesTheBonus) {
  // With pie 2 at 10 points a hit, any hit takes -9995 to -10005 or lower, below the toast line.
  InLeague l(true, 3, -9995);  // second by score, after DEAD
  const char* kTarget = "Enter target NUMBER or NAME (Q)uit  ";
  // The second round re-enters the throw. The menu's view keeps the lowered score, so target 2 is
  // refused as toast.
  EXPECT_EQ(l.Visit({{kTarget, "2\r"},
                     {"Enter Pie number to throw: or (Q)uit ", "2\r"},
                     {"Enter number of pies to throw: or (*) = ALL, (Q)uit ", "*\r"},
                     {"HIT ENTER ", "\r"},
                     {"Enter command: ", "C"},
                     {"Enter BBS NUMBER (Q)uit  ", "2\r"},
                     {"Continue", "\r"},
                     {kTarget, "2\r"},
                     {"HIT ENTER ", "\r"},
                     {kTarget, "Q\r"}}),
            0);
  const std::string& sent = l.game.h.port.sent;
  // If every pie missed there was no toast, and the test stops rather than check the bonus.
  ASSERT_EQ(sent.find("HITS =  0"), std::string::npos) << "the roll missed every time";
  // After the bonus each pie kind is 100, pie 2 included though all of it was thrown.
  EXPECT_EQ(l.game.Player(1).Pies, (std::array<int16_t, 4>{0, 100, 100, 100}));
  EXPECT_NE(sent.find("he is already toast!"), std::string::npos);
}

// A visit's throws were counted with the prices and players of the season
// they were made in: one that ended meanwhile takes none of them.
TEST(LeaguePlay, ThrowsOfASeasonThatEndedDuringTheVisitAreNotSent) {
  for (const bool ended : {false, true}) {
    InLeague l;
    zolt::Game& g = l.game.g;
    g.MySlot = 1;
    g.LeagueSeason = 1;
    league::Throw t;
    t.thrower_alias = "ME";
    t.target_member = 3;
    t.target_id = "3.1";
    t.target_alias = "TARGET";
    t.kind = 2;
    t.count = 3;
    t.hits = 2;
    t.points = 20;
    t.prices = 1;
    g.LeagueThrows = {t};
    // Here a new season 2 is started on the board before the send.
    if (ended) {
      league::Board b(".");
      league::StartSeason(b.state(), b.config(), 2);
      b.Save();
    }
    zolt::SendLeagueThrows(g);
    EXPECT_TRUE(g.LeagueThrows.empty());
    const league::State s = league::Board(".").state();
    // next_throw moves from 1 to 2 only when the throw is recorded.
    EXPECT_EQ(s.next_throw, ended ? 1 : 2) << "ended: " << ended;
    const std::string log = l.game.dir.Read("league/league.log");
    // The skipped throw leaves its reason in league/league.log.
    EXPECT_EQ(log.find("not sent: it was counted in season 1, which has ended") != std::string::npos, ended) << log;
  }
}

TEST(LeaguePlay, NoThrowsBeforeTheHubsMemberList) {
  InLeague l(false);
  auto& port = l.game.h.port;
  // Replies in order: the opening "Continue", B, C, the "Continue" after the not-ready message, R
  // and Q.
  for (const char* reply : {"\r", "B", "C", "\r", "R", "Q"}) port.Answer(reply[0] == '\r' ? "Continue" : "Enter command: ", reply);
  EXPECT_EQ(l.game.Visit(), 0);
  EXPECT_NE(port.sent.find("The league is not ready for throws yet"), std::string::npos);
}

TEST(LeaguePlay, AThrowAllCountsForTheThrowerAndLeavesAtQuit) {
  InLeague l;
  EXPECT_EQ(l.Visit({{"Enter target NUMBER or NAME (Q)uit  ", "1\r"},
                     {"Enter Pie number to throw: or (Q)uit ", "2\r"},
                     {"Enter number of pies to throw: or (*) = ALL, (Q)uit ", "*\r"},
                     {"HIT ENTER ", "\r"}}),
            0);
  const size_t at = l.game.h.port.sent.find("HITS =");
  ASSERT_NE(at, std::string::npos);
  int hits = 0, misses = 0, points = 0, own = 0;
  ASSERT_EQ(std::sscanf(l.game.h.port.sent.c_str() + at, "HITS = %d  MISS = %d  Target damage = %d Your damage = %d", &hits,
                        &misses, &points, &own),
            4);
  // All five pies of kind 2 are thrown; the default prices give 10 a hit and 5 a miss.
  EXPECT_EQ(hits + misses, 5);
  EXPECT_EQ(points, hits * 10);
  EXPECT_EQ(own, misses * 5);
  const zolt::PlayerRecord me = l.game.Player(1);
  EXPECT_EQ(me.Pies[2], 0);
  // The caller's score gains the target damage and loses their own damage.
  EXPECT_EQ(me.Score, 100 + points - own);
  EXPECT_EQ(l.Spooled(), 1u);
  const league::State s = league::Board(".").state();
  // The throw waits on the link to member 1, the hub, as one packet in the spool.
  ASSERT_EQ(s.links.at(1).pending.size(), 1u);
  const std::string packet = league::ReadWhole(l.game.dir.File("spool") + "/" + s.links.at(1).pending[0].name);
  EXPECT_NE(packet.find("\"type\":\"throw\""), std::string::npos) << packet;
  EXPECT_NE(packet.find("\"points\":" + std::to_string(points)), std::string::npos) << packet;
  EXPECT_NE(l.game.dir.Read("out/00010001.flo").find("^"), std::string::npos) << "listed for binkd";
}

}  // namespace
