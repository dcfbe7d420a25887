/*
 * Drives the chuck-pie menu with typed keystrokes and checks the screen and the game's memory; the
 * last test also checks the files a whole visit writes. The Throwing fixture places the caller and
 * the targets straight into memory. Menu queues a script in the door harness and runs ChuckPieMenu
 * until it returns, and Camera collects a shot of the screen's rows and colours each time its
 * prompt is sent. Each target's eaten percent is set so that every pie hits it or every pie misses
 * it, which makes every figure known in advance. Each script ends with answers that lead the menu
 * to return.
 */
#include <gtest/gtest.h>

#include <array>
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

// A caller "ME" at table position 1 and the players a test needs, set
// directly in the game's memory; the chuck-pie menu is then run on its own.
struct Throwing {
  GameHarness game;
  DoorHarness& h = game.h;
  zolt::Game& g = game.g;

  // Every position starts empty, with alias NONE, its own number as slot and a score of -30000, so
  // a throw at one stops at error 1.
  Throwing(int32_t myScore = 100) {
    g.settings = zolt::ReadSettings();
    g.Today = "261212";
    for (int i = 1; i <= zolt::kSlots; ++i)
      g.table[i] = {static_cast<int16_t>(i), 0, "      ", "NONE", -30000};
    g.me.Alias = zolt::Padded("ME", 20);
    g.me.Score = myScore;
    At(1, "ME", static_cast<int16_t>(myScore));
  }
  // A player at a table position; slot 0 keeps the position's own number.
  void At(int pos, const std::string& alias, int16_t score, int16_t eaten = 0, int16_t slot = 0) {
    g.table[pos] = {slot != 0 ? slot : static_cast<int16_t>(pos), eaten, "261212", alias, score};
  }
  // Index 0 is unused, and kinds 1..3 follow, since the game indexes pies by kind.
  void Pies(int16_t p1, int16_t p2 = 0, int16_t p3 = 0) { g.me.Pies = {0, p1, p2, p3}; }
  // Runs the chuck-pie menu on a typed script; -1 when the menu returned.
  int Menu(const std::string& script) {
    h.port.Type(script);
    // The keys are queued before the run, so a whole script must be typed in one call.
    return h.Run([&] { zolt::ChuckPieMenu(g); });
  }
  size_t Count(const std::string& text) const {
    size_t n = 0;
    // Counts non-overlapping occurrences in everything the door sent, stepping past each match.
    for (size_t at = 0; (at = h.port.sent.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
  }
};

// A target that every pie hits (70 - -30 = 100 %) or every pie misses.
constexpr int16_t kAlwaysHit = -30;
// 70 - 70 = 0 %, and no roll of 1..100 is at most 0.
constexpr int16_t kNeverHit = 70;

// Which of the dialogue's prompts (or the menu's) the door sent first from `from`.
std::string NextPrompt(const std::string& sent, size_t from) {
  static const char* kPrompts[] = {"Enter target NUMBER or NAME (Q)uit  ",
                                   "Enter Pie number to throw: or (Q)uit ",
                                   "Enter number of pies to throw: or (*) = ALL, (Q)uit ",
                                   "Enter command: "};
  // The prompt found earliest after from wins; if none is found, best stays at npos and "none" is
  // returned.
  size_t best = std::string::npos;
  std::string which = "none";
  for (const char* p : kPrompts) {
    const size_t at = sent.find(p, from);
    if (at < best) {
      best = at;
      which = p;
    }
  }
  return which;
}

TEST(ThrowTest, MenuScreen) {
  Throwing t;
  t.g.me.Money = 7;
  t.Pies(1, 2, 3);
  Camera cam(t.h, "Enter command: ");
  EXPECT_EQ(t.Menu("R"), -1);
  ASSERT_EQ(cam.shots.size(), 1u);
  const auto& s = cam.shots[0];
  // Nine blanks follow the money so that the alias starts at column 40, where ThrowStatusBlock
  // draws it.
  EXPECT_EQ(s.rows[4], " YOUR Score:  100   Money =  7" + std::string(9, ' ') + "ME");
  EXPECT_EQ(s.fg[4][40], 10);
  EXPECT_EQ(s.rows[5], "      Pie 1:  1");
  EXPECT_EQ(s.rows[7], "      Pie 3:  3");
  EXPECT_EQ(s.rows[10], " (T)arget selection view (this is not a high score listing)");
  EXPECT_EQ(s.rows[11], " (C)huck a pie at someone");
  EXPECT_EQ(s.rows[12], " (R)eturn to main menu");
  EXPECT_EQ(s.fg[12][2], 12);
  EXPECT_EQ(t.g.RedrawFlag, 'Y');
}

TEST(ThrowTest, ErrorTableMessagesAndWhereTheyContinue) {
  const std::string kTarget = "Enter target NUMBER or NAME (Q)uit  ";
  const std::string kPie = "Enter Pie number to throw: or (Q)uit ";
  const std::string kCount = "Enter number of pies to throw: or (*) = ALL, (Q)uit ";
  const std::string kMenu = "Enter command: ";
  // In "self by name", m upper-cases to M and first matches ME at position 1. In "self and toast",
  // the caller has -10001, so error 2 is overwritten by 6. In "at the maximum", the score of 25000
  // makes AskPie refuse the pie.
  struct Case {
    const char* name;
    int32_t myScore;
    int16_t targetScore;
    std::string script;  // the answers up to the one that fails
    const char* message;
    std::string next;
  } cases[] = {
      {"free slot", 100, 0, "C3\r", "Try someone playing the game! Its more fun               ", kTarget},
      {"self", 100, 0, "C1\r", "Really BRIGHT attacking yourself...Are you going to win? ", kTarget},
      {"self by name", 100, 0, "Cm\rY\r", "Really BRIGHT attacking yourself...Are you going to win? ",
       kTarget},
      {"toast target", 100, -10001, "C2\r", "Why waste your time...he is already toast!               ",
       kTarget},
      {"self and toast: the later check wins", -10001, 0, "C1\r",
       "Why waste your time...he is already toast!               ", kTarget},
      {"pie 4", 100, 0, "C2\r4\r", "Valid pie numbers are 1-3                                ", kPie},
      {"pie 0", 100, 0, "C2\r0\r", "Valid pie numbers are 1-3                                ", kPie},
      {"pie letter", 100, 0, "C2\rx\r", "Valid pie numbers are 1-3                                ", kPie},
      {"no pie of the kind", 100, 0, "C2\r2\r", "You don't have enough pie to throw:                      ",
       kPie},
      {"more than owned", 100, 0, "C2\r1\r6\r", "You don't have that many pies!                           ",
       kCount},
      {"at the maximum", 25000, 0, "C2\r1\r", "YOU is at the maximum points !!!                         ",
       kMenu},
      {"maximum beats a bad pie number", 25000, 0, "C2\r9\r",
       "YOU is at the maximum points !!!                         ", kMenu},
  };
  // Each script stops at the failing answer. The added \r answers HIT ENTER, Q answers whichever
  // prompt follows, and R leaves the menu; the prompt sent after HIT ENTER shows where the
  // dialogue resumed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Throwing t(c.myScore);
    t.At(2, "ALICE", c.targetScore);
    t.Pies(5);
    Camera cam(t.h, "HIT ENTER ");
    EXPECT_EQ(t.Menu(c.script + "\r" + "Q\r" + "R"), -1);
    ASSERT_EQ(cam.shots.size(), 1u);
    EXPECT_EQ(std::string(c.message).size(), 57u);
    // The 57-character message, seven blanks, then HIT ENTER at column 65.
    EXPECT_EQ(cam.shots[0].rows[21], std::string(c.message) + std::string(7, ' ') + "HIT ENTER");
    EXPECT_EQ(cam.shots[0].fg[21][1], 12);
    const std::string& sent = t.h.port.sent;
    EXPECT_EQ(NextPrompt(sent, sent.find("HIT ENTER ")), c.next);
    EXPECT_EQ(t.g.me.Pies[1], 5);  // nothing was thrown
    EXPECT_EQ(t.g.hits[1].HitSlot, 0);
  }
}

// Answers that are asked again without an error. 61 is outside 1..60 and matches no alias as text,
// and ali matches ALICE but gets Q or N. Counts of 0 and -2 are below 1.
TEST(ThrowTest, SilentReasks) {
  struct Case {
    const char* name;
    std::string script;
    std::string prompt;
    size_t times;
  } cases[] = {
      {"number past 60 matching no alias", "C61\rQ\rR", "Enter target NUMBER or NAME (Q)uit  ", 2},
      {"name search ended by Q", "Cali\rQ\rQ\rR", "Enter target NUMBER or NAME (Q)uit  ", 2},
      {"name search without a yes", "Cali\rN\rQ\rR", "Enter target NUMBER or NAME (Q)uit  ", 2},
      {"count 0", "C2\r1\r0\rQ\rR", "Enter number of pies to throw: or (*) = ALL, (Q)uit ", 2},
      {"count -2", "C2\r1\r-2\rQ\rR", "Enter number of pies to throw: or (*) = ALL, (Q)uit ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Throwing t;
    t.At(2, "ALICE", 0);
    t.Pies(5);
    EXPECT_EQ(t.Menu(c.script), -1);
    // Asked twice: once before the bad answer and once after it.
    EXPECT_EQ(t.Count(c.prompt), c.times);
    EXPECT_EQ(t.Count("HIT ENTER "), 0u);
  }
}

TEST(ThrowTest, TargetNumberIsTheTablePositionNotTheSlot) {
  Throwing t;
  // CAROL sits at position 3 with slot 7 and is always hit, so the hit list must show slot 7, not
  // 3.
  t.At(3, "CAROL", 0, kAlwaysHit, 7);
  t.Pies(1);
  Camera cam(t.h, "Enter Pie number");
  EXPECT_EQ(t.Menu("C3\r1\r1\r\rQ\rR"), -1);
  ASSERT_FALSE(cam.shots.empty());
  EXPECT_EQ(cam.shots[0].rows[11].substr(29), "Your current target is CAROL");
  EXPECT_EQ(cam.shots[0].fg[11][30], 11);
  EXPECT_EQ(t.g.hits[1].HitSlot, 7);
  // The expected 5 is one hit of kind 1 at the points ReadSettings supplies.
  EXPECT_EQ(t.g.hits[1].HitDamage, 5);
  // Leaving the menu sorted the table: CAROL moved up a place.
  EXPECT_EQ(t.g.table[2].TableAlias, "CAROL");
  // ME, now at 105, stays ahead, and CAROL's -5 beats the empty positions at -30000.
  EXPECT_EQ(t.g.table[2].TableScore, -5);
}

TEST(ThrowTest, NameSearchAsksInTableOrder) {
  Throwing t;
  t.At(2, "BOB", 0, kAlwaysHit);
  t.At(3, "ALICE", 0);
  t.At(4, "ROBO", 0, kAlwaysHit);
  t.Pies(1);
  Camera cam(t.h, "ENTER  Y/N/Q:   ");
  // bo upper-cases to BO, which matches BOB (declined), skips ALICE, then matches ROBO (accepted),
  // so the hit list holds slot 4.
  EXPECT_EQ(t.Menu("Cbo\rN\rY\r1\r1\r\rQ\rR"), -1);
  ASSERT_EQ(cam.shots.size(), 2u);
  EXPECT_EQ(cam.shots[0].rows[20], "    Is your target: BOB");
  EXPECT_EQ(cam.shots[0].fg[20][5], 12);
  EXPECT_EQ(cam.shots[0].rows[21].substr(62), "ENTER  Y/N/Q:");
  EXPECT_EQ(cam.shots[1].rows[20], "    Is your target: ROBO");
  EXPECT_EQ(t.g.hits[1].HitSlot, 4);
}

TEST(ThrowTest, ReportLineAfterAThrow) {
  struct Case {
    int16_t eaten;
    std::string row20;
    int16_t log_damage;
  } cases[] = {
      {kAlwaysHit, "HITS =  3  MISS =  0  Target damage =  45 Your damage =  0", 45},
      {kNeverHit, "HITS =  0  MISS =  3  Target damage =  0 Your damage =  21 EAT%", 0},
  };
  // Three pies of kind 3. Against -30 every pie hits for 45 in all, with no EAT% because -30 is
  // not above zero. Against 70 all three miss, which costs 21, shows EAT% and logs nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row20);
    Throwing t;
    t.At(2, "ALICE", 0, c.eaten);
    t.Pies(0, 0, 5);
    Camera cam(t.h, "HIT ENTER ");
    EXPECT_EQ(t.Menu("C2\r3\r3\r\rQ\rR"), -1);
    ASSERT_EQ(cam.shots.size(), 1u);
    EXPECT_EQ(cam.shots[0].rows[20], c.row20);
    EXPECT_EQ(cam.shots[0].fg[20][1], 10);
    EXPECT_EQ(cam.shots[0].rows[21].substr(50), "HIT ENTER");
    EXPECT_EQ(t.g.me.Pies[3], 2);
    EXPECT_EQ(t.g.HitsByPie[3] + t.g.MissesByPie[3], 3);
    // Even a throw that did no damage enters the target in the hit list.
    EXPECT_EQ(t.g.hits[1].HitSlot, 2);
    EXPECT_EQ(t.g.log[1].LogAlias, c.log_damage > 0 ? "ALICE" : "NONE");
    EXPECT_EQ(t.g.log[1].LogDamage, c.log_damage);
  }
}

TEST(ThrowTest, HitListClampsAndToast) {
  struct Case {
    const char* name;
    int16_t start;
    int16_t first;   // damage of an earlier throw at the same target; 0 for none
    int16_t second;  // damage of the throw under test
    int16_t table_after;
    int16_t hit_damage;
    bool toast;
  } cases[] = {
      {"new entry below -25000 clamps to -25000", -10000, 0, 20000, -25000, 20000, true},
      {"new entry from -6000", -6000, 0, 20000, -25000, 20000, true},
      {"new entry at exactly -10000 is no toast", -8500, 0, 1500, -10000, 1500, false},
      {"new entry below -10000 is toast", -9000, 0, 1500, -10500, 1500, true},
      {"listed entry below -25000 clamps to -15000", -5000, 1000, 20000, -15000, 21000, true},
      {"listed entry above the line", -5000, 1000, 3000, -9000, 4000, false},
      {"listed entry below -10000 is toast", -5000, 1000, 5000, -11000, 6000, true},
      {"damage over 20000 reaches the target as 10000", 0, 0, 20001, -10000, 10000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The caller starts at 0, and ALICE is slot 9 and always hit. An optional first pie of kind 1
    // is worth c.first, then one of kind 2 is worth c.second; the 32700 pies of kind 3 show the
    // toast gift's clamp.
    Throwing t(0);
    t.At(2, "ALICE", c.start, kAlwaysHit, 9);
    t.Pies(1, 1, 32700);
    t.g.settings.HitPoints[1] = c.first;
    t.g.settings.HitPoints[2] = c.second;
    const std::string first = c.first != 0 ? "1\r1\r\r" : "";
    EXPECT_EQ(t.Menu("C2\r" + first + "2\r1\r\rQ\rR"), -1);
    // For example, from -5000 an earlier 1000 gives -6000, and 20000 more gives -26000, which is
    // stored as -15000 because the entry is already listed.
    EXPECT_EQ(t.g.table[2].TableScore, c.table_after);
    EXPECT_EQ(t.g.hits[1].HitSlot, 9);
    EXPECT_EQ(t.g.hits[1].HitDamage, c.hit_damage);
    EXPECT_EQ(t.g.hits[2].HitSlot, 0);
    // The thrower's score and the session's points count the full damage.
    EXPECT_EQ(t.g.me.Score, c.first + c.second);
    EXPECT_EQ(t.g.SessionPoints, c.first + c.second);
    EXPECT_EQ(t.g.table[1].TableScore, c.first + c.second);
    EXPECT_EQ(t.g.BonusNotice, c.toast ? 'Y' : 'N');
    // The gift of 100 pies of each kind stops at the 16-bit limit.
    EXPECT_EQ(t.g.me.Pies[3], c.toast ? 32767 : 32700);
    EXPECT_EQ(t.g.me.Pies[2], c.toast ? 100 : 0);
  }
}

TEST(ThrowTest, ToastTargetRefusesTheNextPie) {
  Throwing t;
  t.At(2, "ALICE", -9000, kAlwaysHit);
  t.Pies(100, 5);
  // 100 pies of kind 1 at 15 points: -9000 - 1500 = -10500.
  t.g.settings.HitPoints[1] = 15;
  EXPECT_EQ(t.Menu("C2\r1\r100\r\r2\r\rQ\rR"), -1);
  EXPECT_EQ(t.g.table[2].TableScore, -10500);
  // All 100 pies are thrown, then the toast gift adds 100 of each kind: 0 + 100 and 5 + 100.
  EXPECT_EQ(t.g.me.Pies[1], 100);
  EXPECT_EQ(t.g.me.Pies[2], 105);
  const std::string& sent = t.h.port.sent;
  const size_t at = sent.find("Why waste your time...he is already toast!               ");
  ASSERT_NE(at, std::string::npos);
  // Error 6 at the pie step sends the dialogue back to choosing a target.
  EXPECT_EQ(NextPrompt(sent, at), "Enter target NUMBER or NAME (Q)uit  ");
}

TEST(ThrowTest, ScoreCapAndNoFloor) {
  struct Case {
    int32_t start;
    int16_t eaten;
    int32_t end;
    bool maximum;  // the next pie answer reports error 7
  } cases[] = {
      {24990, kAlwaysHit, 25000, true},  // +20 capped
      {24970, kAlwaysHit, 24990, false},
      {24999, kNeverHit, 24985, false},  // 2 misses of 7
      {-9990, kNeverHit, -10004, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Throwing t(c.start);
    t.At(2, "ALICE", 0, c.eaten);
    t.Pies(0, 0, 5);
    t.g.settings.HitPoints[3] = 10;
    // Two pies of kind 3 at 10 points each, then pie 3 again: that second answer shows error 7
    // only when the score reached 25000.
    EXPECT_EQ(t.Menu("C2\r3\r2\r\r3\r\rQ\rQ\rR"), -1);
    EXPECT_EQ(t.g.me.Score, c.end);
    EXPECT_EQ(t.Count("YOU is at the maximum points !!!                         "), c.maximum ? 1u : 0u);
  }
}

TEST(ThrowTest, LogListHoldsTwentyFiveAliases) {
  Throwing t;
  for (int i = 1; i <= 25; ++i) t.g.log[i] = {"T" + std::to_string(i), 1};
  t.g.LogCount = 25;
  t.At(2, "NEWCOMER", 0, kAlwaysHit);
  t.At(3, "T3", 0, kAlwaysHit);
  t.Pies(2);
  // T3 is already logged with 1 and takes 5 more; NEWCOMER finds the log full and is dropped.
  EXPECT_EQ(t.Menu("C2\r1\r1\r\rQ\rC3\r1\r1\r\rQ\rR"), -1);
  EXPECT_EQ(t.g.LogCount, 25);
  EXPECT_EQ(t.g.log[3].LogDamage, 6);
  for (int i = 1; i <= 25; ++i) EXPECT_NE(t.g.log[i].LogAlias, "NEWCOMER");
  // The hit list still takes the new target: its stored score drops at quit.
  EXPECT_EQ(t.g.hits[1].HitSlot, 2);
  EXPECT_EQ(t.g.hits[1].HitDamage, 5);
}

TEST(ThrowTest, LogListAccumulatesPerAlias) {
  Throwing t;
  t.At(2, "ALICE", 0, kAlwaysHit);
  t.At(3, "BOB", 0, kAlwaysHit);
  t.Pies(3, 1);
  // BOB is hit first, so he takes log entry 1. ALICE then takes two pies of kind 1 for 10 and one
  // of kind 2 for 10.
  EXPECT_EQ(t.Menu("C3\r1\r1\r\rQ\rC2\r1\r2\r\r2\r1\r\rQ\rR"), -1);
  EXPECT_EQ(t.g.LogCount, 2);
  EXPECT_EQ(t.g.log[1].LogAlias, "BOB");
  EXPECT_EQ(t.g.log[1].LogDamage, 5);
  EXPECT_EQ(t.g.log[2].LogAlias, "ALICE");
  EXPECT_EQ(t.g.log[2].LogDamage, 20);
  EXPECT_EQ(t.g.hits[2].HitDamage, 20);
}

TEST(ThrowTest, ThrowAllFinishesTheDialogue) {
  Throwing t;
  t.At(2, "ALICE", 0, kAlwaysHit);
  t.Pies(4);
  // The Enter answers HIT ENTER; the dialogue has already ended, so R leaves at once.
  EXPECT_EQ(t.Menu("C2\r1\r*\r\rR"), -1);
  EXPECT_EQ(t.g.me.Pies[1], 0);
  EXPECT_EQ(t.g.HitsByPie[1], 4);
  // The pie prompt appeared only once, before the throw.
  EXPECT_EQ(t.Count("Enter Pie number to throw: or (Q)uit "), 1u);
}

TEST(ThrowTest, LeavingAfterAThrowSortsTheTable) {
  struct Case {
    const char* name;
    std::string script;
    bool sorted;
  } cases[] = {
      {"after a throw", "C3\r1\r1\r\rQ\rR", true},
      {"Q at the count prompt after a throw", "C3\r1\r1\r\r1\rQ\rR", false},
      {"no throw", "C3\rQ\rR", false},
  };
  // HIGH starts at 900 and loses 1 to a throw, still above ME's 100, so a sort puts HIGH first.
  // Choosing pie 1 again resets PieThrownFlag, so Q there leaves the table unsorted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Throwing t;
    t.At(2, "LOW", 10);
    t.At(3, "HIGH", 900, kAlwaysHit);
    t.Pies(5);
    t.g.settings.HitPoints[1] = 1;
    EXPECT_EQ(t.Menu(c.script), -1);
    EXPECT_EQ(t.g.table[1].TableAlias, c.sorted ? "HIGH" : "ME");
  }
}

TEST(ThrowTest, HitRollFollowsTheEatenPercent) {
  struct Case {
    int16_t eaten;
    double rate;
  } cases[] = {{0, 0.70}, {40, 0.30}, {20, 0.50}};
  const int kPies = 4000;
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 77u, 20261212u}) {
      SCOPED_TRACE(std::to_string(c.eaten) + " seed " + std::to_string(seed));
      Throwing t;
      t.At(2, "ALICE", 30000, c.eaten);
      t.Pies(kPies);
      t.h.sys.Seed(seed);
      EXPECT_EQ(t.Menu("C2\r1\r*\r\rR"), -1);
      // At 70 %, sqrt(4000 × 0.7 × 0.3) is about 29 pies, or 0.0072 as a rate, and four of those
      // make 0.029, hence the 0.03 tolerance.
      EXPECT_EQ(t.g.HitsByPie[1] + t.g.MissesByPie[1], kPies);
      // Four standard deviations of a binomial count of 4000.
      EXPECT_NEAR(static_cast<double>(t.g.HitsByPie[1]) / kPies, c.rate, 0.03);
      // The single result line carries EAT% only for a target that has eaten.
      EXPECT_EQ(t.Count(" EAT%"), c.eaten > 0 ? 1u : 0u);
    }
  }
}

TEST(ThrowTest, WholeVisitThrowsByNumberAndByName) {
  GameHarness game;
  DoorHarness& h = game.h;
  game.PutPlayer(1, "JOHN SMITH", "JOHNNY", 100, 20, 10, 3, 0);
  game.PutPlayer(2, "ALICE ADAMS", "ALICE", 300, 0);
  game.PutPlayer(5, "BOB BROWN", "BOBBY", 200, 0);
  for (int slot : {2, 5}) {
    zolt::PlayerRecord r = game.Player(slot);
    r.EatenPercent = kAlwaysHit;  // every pie hits, so the figures are known
    game.WritePlayer(slot, r);
  }
  // Table order by score: ALICE 1, BOBBY 2, JOHNNY 3.
  h.port.Type(
      "\r"                        // opening screen
      "C" "C" "1\r" "1\r" "5\r" "\r" "Q\r"  // 5 pies of kind 1 at number 1
      "C" "bob\r" "Y\r" "2\r" "*\r" "\r"    // all pies of kind 2 at "bob"
      "R" "Q");
  // Enter passes the opening screen, and C C reaches the dialogue. Five pies of kind 1 go at
  // position 1 (ALICE), then Q at the pie prompt. A search for bob confirms BOBBY and throws every
  // pie of kind 2, and R and Q end the visit.
  EXPECT_EQ(game.Visit(), 0);
  EXPECT_NE(h.port.sent.find("Is your target: BOBBY"), std::string::npos);

  // The damage reached the stored records at quit: 300 - 25 and 200 - 30, while the caller gained
  // both, 100 + 55.
  EXPECT_EQ(game.Player(2).Score, 275);  // 5 hits of 5
  EXPECT_EQ(game.Player(5).Score, 170);  // 3 hits of 10
  const zolt::PlayerRecord me = game.Player(1);
  EXPECT_EQ(me.Score, 155);
  EXPECT_EQ(me.Pies[1], 5);
  EXPECT_EQ(me.Pies[2], 0);

  EXPECT_EQ(game.dir.Read("ZOLTRAN.DAT"), "5,3,0,0,0,0,0,0,0,0,0,0,\"JOHN SMITH\"\r\n");

  const std::string log = game.dir.Read("ZOLLOG.DAT");
  ASSERT_GE(log.size(), 128u + 50u);
  // The activity log holds 128-byte records. Their first 50 bytes are read as a six-character
  // date, two slot bytes, two 20-character aliases and a little-endian 16-bit damage.
  auto entry = [&](int slot) { return log.substr(static_cast<size_t>(slot - 1) * 128, 50); };
  auto damage = [&](int slot) {
    const std::string e = entry(slot);
    return static_cast<int16_t>(static_cast<uint8_t>(e[48]) | (static_cast<uint8_t>(e[49]) << 8));
  };
  EXPECT_EQ(entry(1).substr(0, 6), "261212");
  EXPECT_EQ(entry(1)[6], 2);  // the slot written last
  EXPECT_EQ(entry(1)[7], 0);
  EXPECT_EQ(entry(1).substr(8, 40), zolt::Padded("JOHNNY", 20) + zolt::Padded("ALICE", 20));
  EXPECT_EQ(damage(1), 25);
  EXPECT_EQ(entry(2).substr(0, 6), "261212");
  EXPECT_EQ(entry(2).substr(8, 40), zolt::Padded("JOHNNY", 20) + zolt::Padded("BOBBY", 20));
  EXPECT_EQ(damage(2), 30);
}

}  // namespace
