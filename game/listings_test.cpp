/*
 * Tests that drive ShowHighScores, ReportMenu and ChuckPieMenu. Each test queues keystrokes on the
 * harness's port, runs one command and expects -1 from the run. It then either counts texts in the
 * bytes that were sent or checks screens recorded by a Camera keyed to a prompt text. The Listing
 * fixture starts with every table slot free and today set to 261212, and Players fills the first
 * slots with predictable rows.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "game/commands.h"
#include "core/text.h"
#include "tests/support/camera.h"
#include "tests/support/game_harness.h"

namespace {

using testing_support::DoorHarness;
using testing_support::GameHarness;

using testing_support::Camera;

// Count searches the raw bytes that were sent, so this must equal ShowHighScores's prompt exactly,
// including its trailing blank.
const char kPagePrompt[] = "Hit ENTER to continue or 'Q' to quit ";
// Counting this text tells whether the command ended with the Enter pause, which a Q on the page
// prompt skips.
const char kPause[] = "to Continue ";  // the kit's Enter pause

// Texts placed at 1-based columns of one screen row, trailing blanks removed.
std::string RowOf(std::vector<std::pair<int, std::string>> cells) {
  // This builds an 80-column blank row. col - 1 turns a 1-based column into an index, so {7,
  // "NAME"} puts N at index 6.
  std::string row(80, ' ');
  for (const auto& [col, text] : cells) row.replace(static_cast<size_t>(col - 1), text.size(), text);
  return zolt::TrimTrailing(row);
}

struct Listing {
  GameHarness game;
  // The references are bound to members of game, which is declared first and so is constructed
  // before they bind.
  DoorHarness& h = game.h;
  zolt::Game& g = game.g;

  Listing() {
    g.Today = "261212";
    for (int i = 1; i <= zolt::kSlots; ++i)
      g.table[i] = {static_cast<int16_t>(i), 0, "      ", "NONE", -30000};
  }
  // Players P01, P02, ... at table positions 1..n, scores falling from 1000.
  void Players(int n) {
    for (int i = 1; i <= n; ++i) {
      // Aliases are zero-padded to two digits: P01 through P09, then P10.
      std::string alias = "P" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      // Scores fall by 100 from 900, so P02 has 800 and P16 has -600. Dates end in 10 + i % 10, so
      // P01 gets 261211, P10 gets 261210 and P16 gets 261216.
      g.table[i] = {static_cast<int16_t>(61 - i), 0, "2612" + std::to_string(10 + i % 10), alias,
                    static_cast<int16_t>(1000 - i * 100)};
    }
  }
  int Run(const std::string& script, void (*command)(zolt::Game&)) {
    // The whole script is queued before the command runs, so every prompt reads from it in order.
    h.port.Type(script);
    return h.Run([&] { command(g); });
  }
  size_t Count(const std::string& text) const {
    size_t n = 0;
    // Matches are counted without overlap, because the search resumes after the end of each match.
    for (size_t at = 0; (at = h.port.sent.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
  }
};

// Fourteen players fit on one page. Fifteen fill it and trigger the prompt, and the second Enter
// answers the final pause. A q on the page prompt ends the run with no pause.
TEST(ListingTest, PagesOfFifteen) {
  struct Case {
    int players;
    std::string script;
    size_t page_prompts;
    bool pause;
  } cases[] = {
      {14, "\r", 0, true},
      {15, "\r\r", 1, true},  // the prompt after the 15th, then an empty page
      {16, "\r\r", 1, true},
      {16, "q\r", 1, false},
      {31, "\r\r\r", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.players) + " players, " + c.script);
    Listing l;
    l.Players(c.players);
    EXPECT_EQ(l.Run(c.script, zolt::ShowHighScores), -1);
    EXPECT_EQ(l.Count(kPagePrompt), c.page_prompts);
    EXPECT_EQ(l.Count(kPause), c.pause ? 1u : 0u);
    EXPECT_EQ(l.g.RedrawFlag, 'Y');
  }
}

TEST(ListingTest, RowsColumnsAndTheSecondPage) {
  Listing l;
  l.Players(16);
  // The -7 checks that a negative number prints as "-7" at column 35, while a positive one carries
  // a leading blank, as in " 900".
  l.g.table[2].TableScore = -7;
  // The Camera records the first page at the moment its page prompt is sent.
  Camera pages(l.h, kPagePrompt);
  EXPECT_EQ(l.Run("\r\r", zolt::ShowHighScores), -1);
  ASSERT_EQ(pages.shots.size(), 1u);
  const auto& first = pages.shots[0];
  EXPECT_EQ(first.rows[1], "        Flanderoo BBS Game  Version 1.3");
  const std::string header = RowOf({{1, "NBR"}, {7, "NAME"}, {33, "SCORE"}, {50, "DATE"}});
  EXPECT_EQ(first.rows[3], header);
  // Foreground values follow the PC text palette: 13 is light magenta, 14 is yellow and 10 is
  // light green.
  EXPECT_EQ(first.fg[3][1], 13);
  EXPECT_EQ(first.rows[4], RowOf({{1, " 1"}, {7, "P01"}, {35, " 900"}, {50, "261211"}}));
  EXPECT_EQ(first.rows[5], RowOf({{1, " 2"}, {7, "P02"}, {35, "-7"}, {50, "261212"}}));
  EXPECT_EQ(first.rows[18], RowOf({{1, " 15"}, {7, "P15"}, {35, "-500"}, {50, "261215"}}));
  // The 15th entry sits on row 18, so row 19 stays blank.
  EXPECT_EQ(first.rows[19], "");
  EXPECT_EQ(first.fg[4][2], 14);
  EXPECT_EQ(first.fg[4][7], 10);
  EXPECT_EQ(first.fg[4][36], 10);
  EXPECT_EQ(first.fg[4][50], 10);
  // The prompt is placed at column 20, which is index 19. The expected text drops the prompt's
  // trailing blank because screen rows are trimmed.
  EXPECT_EQ(first.rows[22].substr(19), zolt::TrimTrailing(kPagePrompt));
  EXPECT_EQ(first.fg[22][20], 14);

  // The sixteenth player opens a fresh page under the title and header.
  Listing second;
  second.Players(16);
  // A fresh run with a Camera on the Enter pause records the second page, after the title and
  // header have been redrawn.
  Camera pause(second.h, kPause);
  EXPECT_EQ(second.Run("\r\r", zolt::ShowHighScores), -1);
  ASSERT_EQ(pause.shots.size(), 1u);
  EXPECT_EQ(pause.shots[0].rows[1], "        Flanderoo BBS Game  Version 1.3");
  EXPECT_EQ(pause.shots[0].rows[3], header);
  EXPECT_EQ(pause.shots[0].rows[4], RowOf({{1, " 16"}, {7, "P16"}, {35, "-600"}, {50, "261216"}}));
  EXPECT_EQ(pause.shots[0].rows[5], "");
}

TEST(ListingTest, FreeEntriesAreSkipped) {
  Listing l;
  l.Players(3);
  l.g.table[2].TableAlias = "NONE";
  Camera pause(l.h, kPause);
  EXPECT_EQ(l.Run("\r", zolt::ShowHighScores), -1);
  ASSERT_EQ(pause.shots.size(), 1u);
  // The slot number takes columns 1 and 2, with a leading blank, and the alias starts at column 7.
  EXPECT_EQ(pause.shots[0].rows[4].substr(0, 9), " 1    P01");
  // Slot 3 keeps its own number on the second row rather than being renumbered as 2.
  EXPECT_EQ(pause.shots[0].rows[5].substr(0, 9), " 3    P03");
}

// The activity log holds BOB's damage to ALICE of today.
void LogToday(Listing& l) {
  // log[1] is filled only long enough for WriteActivityLog to record BOB's damage, then it is
  // reset.
  l.g.log[1] = {"ALICE", 35};
  zolt::WriteActivityLog(l.g, "BOB");
  l.g.log[1] = zolt::LogEntry{};
}

// In "S2612\rR", four characters are too short and the menu returns. In the 7-character case, the
// second \r answers ShowDayLog's pause. X matches no command and just redraws the menu.
TEST(ListingTest, ReportDayAndChosenDate) {
  struct Case {
    const char* name;
    std::string script;
    bool listed;      // ShowDayLog ran
    std::string row3;  // the date it shows
    std::string row4;
  } cases[] = {
      {"S with 4 characters lists nothing", "S2612\rR", false, "", ""},
      {"S with 7 characters finds no entry", "S2612120\r\rR", true, "2612120", ""},
      {"S with the date", "S261212\r\rR", true, "261212", "BOB  did  35 points worth of damage to ALICE"},
      {"D takes today", "D\rR", true, "261212", "BOB  did  35 points worth of damage to ALICE"},
      {"d works like D", "d\rR", true, "261212", "BOB  did  35 points worth of damage to ALICE"},
      {"another key does nothing", "XR", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listing l;
    LogToday(l);
    Camera pause(l.h, kPause);
    EXPECT_EQ(l.Run(c.script, zolt::ReportMenu), -1);
    // The report screen and its prompt come back after every command but R.
    EXPECT_EQ(l.Count("Enter command: "), 2u);
    ASSERT_EQ(pause.shots.size(), c.listed ? 1u : 0u);
    if (c.listed) {
      EXPECT_EQ(pause.shots[0].rows[3], c.row3);
      EXPECT_EQ(pause.shots[0].rows[4], c.row4);
    }
    EXPECT_EQ(l.g.RedrawFlag, 'Y');
  }
}

TEST(ListingTest, ReportDatePromptPlace) {
  Listing l;
  Camera date(l.h, "Enter DATE (YYMMDD)  ");
  EXPECT_EQ(l.Run("S\rR", zolt::ReportMenu), -1);
  ASSERT_EQ(date.shots.size(), 1u);
  // The date prompt starts at column 31, which is index 30, and its trailing blanks are trimmed.
  EXPECT_EQ(date.shots[0].rows[21].substr(30), "Enter DATE (YYMMDD)");
  EXPECT_EQ(date.shots[0].fg[21][31], 14);
}

TEST(ListingTest, ReportTodaysHitsShowsOneScreen) {
  struct Case {
    int entries;
    int rows_used;
  } cases[] = {{0, 0}, {2, 2}, {25, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    Listing l;
    // Damage of i - 2 gives T1 the value -1 and T2 the value 0, so negative and zero numbers are
    // both rendered.
    for (int i = 1; i <= c.entries; ++i) l.g.log[i] = {"T" + std::to_string(i), static_cast<int16_t>(i - 2)};
    l.g.LogCount = static_cast<int16_t>(c.entries);
    Camera pause(l.h, kPause);
    EXPECT_EQ(l.Run("T\rR", zolt::ReportMenu), -1);
    ASSERT_EQ(pause.shots.size(), 1u);
    const auto& s = pause.shots[0];
    for (int r = 1; r <= 22; ++r) {
      const std::string want = r <= c.rows_used ? std::string(16, ' ') + "T" + std::to_string(r) +
                                                      "  Hit Damage = " + core::NumberText(r - 2)
                                                : "";
      // Rows beyond rows_used, up to row 22, must be empty. This shows that 25 entries still stop
      // after 21 rows.
      EXPECT_EQ(s.rows[r], want) << r;
    }
    if (c.rows_used > 0) {
      // Light cyan (11) is checked at column 17, where the alias starts after 16 blanks.
      EXPECT_EQ(s.fg[1][17], 11);
    }
  }
}

TEST(ListingTest, ReportNewsAndHelpFiles) {
  Listing l;
  l.game.dir.Write("ZOLNEWS.TXT", "Pie prices are up\r\n");
  // Deleting the help file makes H take the missing-file path.
  std::remove("ZOLHELP.TXT");
  Camera pause(l.h, kPause);
  EXPECT_EQ(l.Run("N\rH\rR", zolt::ReportMenu), -1);
  ASSERT_EQ(pause.shots.size(), 2u);
  EXPECT_NE(pause.shots[0].rows[1].find("Pie prices are up"), std::string::npos);
  EXPECT_NE(l.h.port.sent.find("File not found!"), std::string::npos);
  // There are three prompts, one each before N, H and R.
  EXPECT_EQ(l.Count("Enter command: "), 3u);
}

TEST(ListingTest, TargetViewFromTheThrowingMenu) {
  Listing l;
  l.g.settings = zolt::ReadSettings();
  l.Players(2);
  l.g.me.Alias = zolt::Padded("P01", 20);
  Camera pause(l.h, kPause);
  EXPECT_EQ(l.Run("T\rR", zolt::ChuckPieMenu), -1);
  ASSERT_EQ(pause.shots.size(), 1u);
  // The second list row shows P02, so T in the throwing menu uses the same row layout as the high
  // score listing.
  EXPECT_EQ(pause.shots[0].rows[5].substr(0, 9), " 2    P02");
}

}  // namespace
