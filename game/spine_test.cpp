/*
 * Tests the game's core: player records, a new game directory, price settings, table sorting,
 * enrolment, allowance, day resets, death, name change, quitting, the activity log, and saves made
 * by several nodes at once. Most tests play a whole Visit from typed keys. Others load a slot into
 * the Game with Me and call one routine directly. The transfer, log and player files are then read
 * back byte for byte.
 */
#include <gtest/gtest.h>

#include <thread>

#include "game/commands.h"
#include "game/files.h"
#include "tests/support/game_harness.h"

namespace {

using testing_support::GameHarness;
using zolt::PlayerRecord;

std::string Trimmed(const std::string& s) { return zolt::TrimTrailing(s); }

struct SpineTest : ::testing::Test {
  GameHarness game;
  testing_support::DoorHarness& h = game.h;
  zolt::Game& g = game.g;
  // The caller's own slot, ready for a direct call of a routine.
  void Me(int slot) {
    g.MySlot = static_cast<int16_t>(slot);
    g.me = game.Player(slot);
    g.score_base = g.me.Score;
    g.Today = "261212";
  }
};

// Each byte gets a different value, so the round trip shows every byte decodes and encodes back
// unchanged.
TEST_F(SpineTest, FilesRoundTripEveryByte) {
  std::array<uint8_t, zolt::kRecordSize> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  const PlayerRecord r = zolt::DecodePlayer(bytes);
  EXPECT_EQ(zolt::EncodePlayer(r), bytes);
  PlayerRecord changed = r;
  changed.Score = -2;
  changed.Money = 300;
  const auto out = zolt::EncodePlayer(changed);
  // Score is four little-endian bytes at 52 to 55, so -2 gives 0xFE and then three 0xFF. Money 300
  // is 1 × 256 + 44 at bytes 56 and 57.
  EXPECT_EQ(out[52], 0xFE);
  EXPECT_EQ(out[55], 0xFF);
  EXPECT_EQ(out[56], 44);
  EXPECT_EQ(out[57], 1);
  for (size_t i = 78; i < 128; ++i) EXPECT_EQ(out[i], bytes[i]);  // reserved bytes as read
}

TEST_F(SpineTest, NewGameDirectoryHasSixtyFreeSlots) {
  // Sixty slots of 128 bytes each.
  EXPECT_EQ(game.dir.Read("ZOLPLAY.DAT").size(), 60u * 128u);
  const PlayerRecord free = game.Player(60);
  EXPECT_EQ(Trimmed(free.RealName), "NONE");
  EXPECT_EQ(free.FlipDone, 'N');
  std::string message;
  EXPECT_FALSE(zolt::InitGameDirectory(game.dir.path(), message));  // never over an existing game
  EXPECT_TRUE(game.dir.Exists("ZOLHELP.TXT"));
}

TEST_F(SpineTest, SettingsDefaultsOnlyForZero) {
  // Only a zero entry takes the default. The stored -3 is kept, and values past the four bytes
  // given come out as defaults.
  game.dir.Write("ZOLPRICE.DAT", std::string("\x00\x00\xfd\xff", 4));
  const zolt::Settings s = zolt::ReadSettings();
  EXPECT_EQ(s.UnitPrice[1], 2);
  EXPECT_EQ(s.UnitPrice[2], -3);
  EXPECT_EQ(s.UnitPrice[3], 8);
  EXPECT_EQ(s.HitPoints[3], 15);
  EXPECT_EQ(s.MissPoints[3], 7);
}

// The sort is by score, highest first. Of two equal scores the later entry comes first: A and B at
// 5 give "BA".
TEST_F(SpineTest, SortTableKeepsTheExchangeOrderOfEqualScores) {
  auto order = [&](std::vector<std::pair<std::string, int16_t>> entries) {
    for (int i = 1; i <= zolt::kSlots; ++i) g.table[i] = {static_cast<int16_t>(i), 0, "", "NONE", -30000};
    for (size_t i = 0; i < entries.size(); ++i)
      g.table[i + 1] = {static_cast<int16_t>(i + 1), 0, "", entries[i].first, entries[i].second};
    zolt::SortTable(g);
    std::string out;
    for (size_t i = 1; i <= entries.size(); ++i) out += g.table[i].TableAlias;
    return out;
  };
  EXPECT_EQ(order({{"A", 5}, {"B", 9}, {"C", 7}}), "BCA");
  EXPECT_EQ(order({{"A", 5}, {"B", 5}, {"C", 9}}), "CBA");
}

TEST_F(SpineTest, NewPlayerIsEnrolledWithTheGiftAndNoAllowance) {
  game.PutPlayer(1, "SOMEONE ELSE", "BOB", 50, 10);
  // Too short; "bob " is BOB in capitals without the blank: a duplicate.
  // DEL, as a terminal's Backspace sends it, takes back the stray x.
  h.port.Type("\rX\rbob \r\rpiemx\x7f" "an\rq");
  EXPECT_EQ(game.Visit(), 0);
  EXPECT_NE(h.port.sent.find("Be original!"), std::string::npos);
  const PlayerRecord me = game.Player(2);
  EXPECT_EQ(Trimmed(me.RealName), "JOHN SMITH");
  EXPECT_EQ(Trimmed(me.Alias), "PIEMAN");
  // A new player holds 75 on the first day.
  EXPECT_EQ(me.Money, 75);
  EXPECT_EQ(me.LastDate, "261212");
}

TEST_F(SpineTest, EnrolmentDuplicateThenNewName) {
  game.PutPlayer(1, "SOMEONE ELSE", "BOB", 50, 10);
  h.port.Type("\rBOB\r\rPieman\rq");
  game.Visit();
  EXPECT_NE(h.port.sent.find("Be original!  Try a non-duplicate name for a change!     ENTER"),
            std::string::npos);
  EXPECT_EQ(Trimmed(game.Player(2).Alias), "PIEMAN");
}

TEST_F(SpineTest, EnrolmentQuitStoresNothing) {
  // Quitting at the alias question leaves slot 1 free and writes no transfer file.
  h.port.Type("\rquit\r");
  EXPECT_EQ(game.Visit(), 0);
  EXPECT_EQ(Trimmed(game.Player(1).RealName), "NONE");
  EXPECT_FALSE(game.dir.Exists("ZOLTRAN.DAT"));
}

TEST_F(SpineTest, FullGameTurnsANewCallerAway) {
  // All sixty slots are filled, so enrolment has nowhere to go.
  for (int i = 1; i <= 60; ++i) game.PutPlayer(i, "P" + std::to_string(i), "A" + std::to_string(i), 0, 0);
  h.port.Type("\rNewbie\r\r");
  EXPECT_EQ(game.Visit(), 0);
  EXPECT_NE(h.port.sent.find("SORRY.....This game is FULL at this time!    Hit ENTER"), std::string::npos);
}

// A newcomer's slot comes from the table read at start-up; another node's
// newcomer may have saved into it before this one's first save.
TEST_F(SpineTest, NewcomersFirstSaveFindsASlotNoOtherNodeTook) {
  const struct {
    const char* name;
    const char* holder;  // who holds slot 1 at the save ("" : still free)
    int taken_up_to;     // slots 2.. taken as well
    int stored_in;       // 0: the game is full
  } cases[] = {
      {"still free", "", 1, 1},
      {"already the caller's", "JOHN SMITH", 1, 1},
      {"taken: the next free slot", "OTHER NODE", 3, 4},
      {"taken and no slot left", "OTHER NODE", 60, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameHarness one;
    one.g.Today = "261212";
    {
      zolt::PlayerFile file;
      one.g.me = file.Read(1);
    }
    one.g.me.RealName = zolt::Padded("JOHN SMITH", 30);
    one.g.me.Alias = zolt::Padded("PIEMAN", 20);
    one.g.me.Money = 75;
    one.g.MySlot = 1;
    one.g.slot_unconfirmed = true;
    for (int i = 1; i <= zolt::kSlots; ++i) one.g.table[i] = {static_cast<int16_t>(i), 0, "", "NONE", -30000};
    // The start-up table already shows slot 1 as PIEMAN's.
    one.g.table[1] = {1, 0, "261212", "PIEMAN", 0};
    if (*c.holder != '\0') one.PutPlayer(1, c.holder, "FIRST", 40, 75);
    for (int i = 2; i <= c.taken_up_to; ++i) one.PutPlayer(i, "P" + std::to_string(i), "A" + std::to_string(i), 0, 0);
    // Kept so the full case can show the file untouched.
    const std::string before = one.dir.Read("ZOLPLAY.DAT");

    one.h.port.Type("\r");
    one.h.Run([&] { zolt::SaveMyRecord(one.g); });
    if (c.stored_in == 0) {
      EXPECT_NE(one.h.port.sent.find("SORRY.....This game is FULL at this time!"), std::string::npos);
      EXPECT_EQ(one.dir.Read("ZOLPLAY.DAT"), before);
      continue;
    }
    EXPECT_EQ(one.g.MySlot, c.stored_in);
    EXPECT_EQ(Trimmed(one.Player(c.stored_in).Alias), "PIEMAN");
    EXPECT_EQ(one.Player(c.stored_in).Money, 75);
    if (c.stored_in != 1) {
      EXPECT_EQ(Trimmed(one.Player(1).Alias), "FIRST");  // the other newcomer kept
      // The table names who holds which slot now.
      for (const zolt::TableEntry& t : one.g.table) {
        if (t.TableAlias == "PIEMAN") {
          EXPECT_EQ(t.TableSlot, c.stored_in);
        } else if (t.TableAlias == "FIRST") {
          EXPECT_EQ(t.TableSlot, 1);
        }
      }
      // FIRST's 40 points sort ahead of PIEMAN's 0.
      EXPECT_EQ(one.g.table[1].TableAlias, "FIRST");  // sorted: 40 points lead
    }
    // Confirmed once: later saves keep to the slot.
    EXPECT_FALSE(one.g.slot_unconfirmed);
  }
}

// Gains: score 1000 gets 190, 1001 gets 135, 600 gets 105, and 500 down to -1200 gets 50. Scores
// from -1201 to -2500 get 90, and -2501 gets 50. Money of 500 gets nothing, while 490 still gets
// 50.
TEST_F(SpineTest, AllowanceBandsAndTheMoneyRule) {
  struct Case {
    int32_t score;
    int16_t money;
    int16_t money_after;
  } cases[] = {{1000, 499, 689}, {1001, 100, 235}, {600, 0, 105}, {500, 0, 50},  {-1200, 0, 50},
               {-1201, 0, 90},   {-2500, 0, 90},   {-2501, 0, 50}, {0, 500, 500}, {0, 490, 540}};
  for (const Case& c : cases) {
    GameHarness one;
    one.PutPlayer(3, "JOHN SMITH", "JOHNNY", c.score, c.money, 0, 0, 0, "261211");
    one.h.port.Type("\rq");
    one.Visit();
    EXPECT_EQ(one.Player(3).Money, c.money_after) << c.score << " " << c.money;
  }
}

// The older date clears the daily flags and counts and adds 50, so 10 becomes 60. A second visit
// on the same day adds nothing.
TEST_F(SpineTest, SameDayNoAllowanceNewDayResets) {
  PlayerRecord r = game.Player(4);
  r.RealName = zolt::Padded("JOHN SMITH", 30);
  r.Alias = zolt::Padded("JOHNNY", 20);
  r.Money = 10;
  r.FlipDone = r.ThreeFlipDone = 'Y';
  r.ScoreSold = 1;
  r.EatenPercent = 30;
  r.LastDate = "991231";
  game.WritePlayer(4, r);
  h.port.Type("\rq");
  game.Visit();
  const PlayerRecord after = game.Player(4);
  EXPECT_EQ(after.FlipDone, 'N');
  EXPECT_EQ(after.ThreeFlipDone, 'N');
  EXPECT_EQ(after.ScoreSold, 0);
  EXPECT_EQ(after.EatenPercent, 0);
  EXPECT_EQ(after.Money, 60);
  EXPECT_NE(h.port.sent.find(" Your allowance was given today $ 50"), std::string::npos);
  GameHarness again;  // same day: nothing
  again.WritePlayer(4, after);
  again.h.port.Type("\rq");
  again.Visit();
  EXPECT_EQ(again.Player(4).Money, 60);
}

// A dead player's date is still updated, and no transfer line is written.
TEST_F(SpineTest, DeadPlayerSeesOnlyTheDeadPrompt) {
  PlayerRecord r = game.Player(2);
  r.RealName = zolt::Padded("JOHN SMITH", 30);
  r.Alias = zolt::Padded("GHOST", 20);
  r.DeadMark = 55;
  r.LastDate = "261201";
  game.WritePlayer(2, r);
  h.port.Type("\r");
  EXPECT_EQ(game.Visit(), 0);
  EXPECT_NE(h.port.sent.find("YOU ARE DEAD..Try tomorrow! ...HIT ENTER"), std::string::npos);
  EXPECT_EQ(h.port.sent.find("Enter command"), std::string::npos);
  EXPECT_EQ(game.Player(2).LastDate, "261212");
  EXPECT_FALSE(game.dir.Exists("ZOLTRAN.DAT"));
}

TEST_F(SpineTest, KillYourselfNeedsCapitalYes) {
  game.PutPlayer(1, "JOHN SMITH", "JOHNNY", 10, 10);
  // The first k is answered with lower-case "yes", which is refused. The second k gets "YES" from
  // the Answer hook.
  h.port.Type("\rkyes\rk");  // "yes" keeps the player alive
  h.port.Answer("kill your player", "YES\r");
  game.Visit();
  EXPECT_EQ(game.Player(1).DeadMark, 99);
}

TEST_F(SpineTest, ScoreBelowMinusTenThousandKills) {
  game.PutPlayer(1, "JOHN SMITH", "JOHNNY", -10001, 10);
  // One key is enough to trigger the death check at -10001.
  h.port.Type("\rx");
  EXPECT_EQ(game.Visit(), 0);
  EXPECT_EQ(game.Player(1).DeadMark, 55);
  GameHarness edge;
  edge.PutPlayer(1, "JOHN SMITH", "JOHNNY", -10000, 10);
  edge.h.port.Type("\rxq");
  edge.Visit();
  EXPECT_EQ(edge.Player(1).DeadMark, 0);
}

// "ab" is too short. A rename with 399 is refused, and one with 400 costs all 400. Names already
// in use are refused, as are q and "quit ", in any case and with trailing blanks.
TEST_F(SpineTest, NameChangeRules) {
  struct Case {
    int16_t money;
    const char* answer;
    const char* alias;
    int16_t money_after;
  } cases[] = {{500, "ab", "JOHNNY", 500},  {399, "abc", "JOHNNY", 399}, {400, "abc", "ABC", 0},
               {900, "JOHNNY", "JOHNNY", 900}, {900, "BOB", "JOHNNY", 900}, {900, "q", "JOHNNY", 900},
               // As stored: in capitals and without trailing blanks. "none "
               // would have made the slot read as free.
               {900, "none ", "JOHNNY", 900}, {900, "bob", "JOHNNY", 900}, {900, "Bob  ", "JOHNNY", 900},
               {900, "quit ", "JOHNNY", 900}};
  for (const Case& c : cases) {
    GameHarness one;
    one.PutPlayer(1, "JOHN SMITH", "JOHNNY", 10, c.money);
    one.PutPlayer(2, "ROBERT", "BOB", 10, 0);
    one.h.port.Type(std::string("\rn") + c.answer + "\rq");
    one.Visit();
    EXPECT_EQ(Trimmed(one.Player(1).Alias), c.alias) << c.answer;
    EXPECT_EQ(one.Player(1).Money, c.money_after) << c.answer;
  }
}

TEST_F(SpineTest, QuitWritesTransferBonusRecordDamageAndLog) {
  game.PutPlayer(1, "JOHN SMITH", "JOHNNY", 100, 10, 1, 2, 3);
  game.PutPlayer(2, "VICTIM ONE", "ALICE", -19990, 0);
  game.PutPlayer(3, "VICTIM TWO", "BOB", -19990, 0);
  Me(1);
  g.SessionPoints = 1001;
  g.FlipsThisSession = 1;
  g.HitsByPie[1] = 3;
  g.MissesByPie[2] = 1;
  g.BoughtByPie[1] = 10;
  // -19990 - 20 = -20010 is below -20000, so the damage is dropped. BOB's -19990 - 10 lands
  // exactly on -20000 and is applied.
  g.hits[1] = {2, 20};  // would cross the floor: dropped
  g.hits[2] = {3, 10};
  g.log[1] = {"ALICE", 20};
  g.log[2] = {"BOB", 10};
  g.LogCount = 2;
  EXPECT_EQ(h.Run([&] { zolt::QuitGame(g); }), 0);
  EXPECT_EQ(game.dir.Read("ZOLTRAN.DAT"), "3,0,0,0,1,0,10,0,0,0,0,0,\"JOHN SMITH\"\r\n");
  const PlayerRecord me = game.Player(1);
  // 1001 session points give a bonus of 25 to each kind: 1 + 25 = 26 and 3 + 25 = 28.
  EXPECT_EQ(me.Pies[1], 26);
  EXPECT_EQ(me.Pies[3], 28);
  EXPECT_EQ(me.FlipDone, 'Y');
  EXPECT_EQ(game.Player(2).Score, -19990);
  EXPECT_EQ(game.Player(3).Score, -20000);
  EXPECT_NE(h.caller.Text().find("Thanks for using the door...Good pie THROWING!...you got a BONUS!"),
            std::string::npos);
  const std::string log = game.dir.Read("ZOLLOG.DAT");
  // Two log entries of 128 bytes. Slot 0 also carries the header in bytes 6 and 7, little-endian.
  ASSERT_EQ(log.size(), 256u);
  EXPECT_EQ(log.substr(0, 6), "261212");
  EXPECT_EQ(log.substr(6, 2), std::string("\x02\x00", 2));  // the header points at slot 2
  EXPECT_EQ(log.substr(8, 40), zolt::Padded("JOHNNY", 20) + zolt::Padded("ALICE", 20));
  // The damage, 20, is stored as two little-endian bytes after the thrower and victim names.
  EXPECT_EQ(log.substr(48, 2), std::string("\x14\x00", 2));
  EXPECT_EQ(log.substr(128 + 28, 20), zolt::Padded("BOB", 20));
}

TEST_F(SpineTest, DoubleQuoteInTheNameLeavesTheTransferLineWhole) {
  game.PutPlayer(1, "JOE \"BUD\" SMITH", "BUD", 0, 0);
  Me(1);
  h.Run([&] { zolt::QuitGame(g); });
  // A double quote in the real name becomes a single quote, so the quoted field stays whole.
  EXPECT_EQ(game.dir.Read("ZOLTRAN.DAT"), "0,0,0,0,0,0,0,0,0,0,0,0,\"JOE 'BUD' SMITH\"\r\n");
}

TEST_F(SpineTest, ClosingBonusTiers) {
  struct Case {
    int16_t points, bonus;
  } cases[] = {{1000, 0}, {1001, 25}, {1500, 30}, {1800, 35}, {2400, 40}, {3200, 45}, {4100, 50}};
  for (const Case& c : cases) {
    GameHarness one;
    // Kind 1 starts full, to show the bonus clamps there. Kind 2 starts at 0, so it shows the
    // bonus itself.
    one.PutPlayer(1, "JOHN SMITH", "JOHNNY", 0, 0, 32767, 0, 0);
    one.g.MySlot = 1;
    one.g.me = one.Player(1);
    one.g.SessionPoints = c.points;
    one.h.Run([&] { zolt::QuitGame(one.g); });
    EXPECT_EQ(one.Player(1).Pies[2], c.bonus) << c.points;
    EXPECT_EQ(one.Player(1).Pies[1], 32767);  // clamped, not wrapped
  }
}

// The header says slot 300 was the last one written. The next entry wraps to slot 1 at offset 128,
// and the header then points at 2.
TEST_F(SpineTest, LogRingWrapsFromSlotThreeHundredToTwo) {
  std::string log(300 * 128, '\0');
  log[6] = static_cast<char>(300 & 0xFF);
  log[7] = static_cast<char>(300 >> 8);
  // Writing an entry leaves bytes 6 and 7 of its own slot alone.
  log[128 + 6] = 'k';  // bytes 6-7 of other slots stay as they were
  game.dir.Write("ZOLLOG.DAT", log);
  Me(1);
  g.log[1] = {"ALICE", 5};
  zolt::WriteActivityLog(g, "JOHNNY");
  const std::string after = game.dir.Read("ZOLLOG.DAT");
  EXPECT_EQ(after.substr(128, 6), "261212");
  EXPECT_EQ(after[128 + 6], 'k');
  EXPECT_EQ(after[6], 2);
  EXPECT_EQ(after[7], 0);
}

// Twenty entries force a pause after fifteen lines. Answering Q at the pause ends the listing
// without a further prompt.
TEST_F(SpineTest, DayLogPagesAfterFifteenLines) {
  Me(1);
  for (int i = 1; i <= 20; ++i) g.log[i] = {"T" + std::to_string(i), static_cast<int16_t>(i)};
  zolt::WriteActivityLog(g, "BOB");
  h.port.Type("\r\r");
  h.Run([&] { zolt::ShowDayLog(g, "261212"); });
  EXPECT_NE(h.port.sent.find("Hit ENTER to continue or 'Q' to quit "), std::string::npos);
  EXPECT_NE(h.caller.Text().find("BOB  did  20 points worth of damage to T20"), std::string::npos);
  GameHarness quitting;
  quitting.g.Today = "261212";
  for (int i = 1; i <= 20; ++i) quitting.g.log[i] = {"T" + std::to_string(i), 1};
  zolt::WriteActivityLog(quitting.g, "BOB");
  quitting.h.port.Type("q\r");
  quitting.h.Run([&] { zolt::ShowDayLog(quitting.g, "261212"); });
  EXPECT_EQ(quitting.h.port.sent.find("Press"), std::string::npos);  // no pause after Q
}

// The listing starts at the first run of the date and stops at a different date. Rows 4 to 6 show
// the lines listed.
TEST_F(SpineTest, DayLogListsTheFirstRunOfTheDateUpToAFreeThrower) {
  const struct {
    const char* date;
    const char* thrower;
  } slots[] = {{"261211", "OLD"}, {"261212", "BOB"}, {"261212", "AL"}, {"261213", "NEW"},
               {"261212", "LATE"}};  // a second run of the date is not reached
  std::string log;
  for (const auto& s : slots) {
    std::string slot = std::string(s.date) + std::string(2, '\0') + zolt::Padded(s.thrower, 20) +
                       zolt::Padded("VIC", 20) + std::string("\x05\x00", 2);
    slot.resize(128, '\0');
    log += slot;
  }
  auto listed = [&](const std::string& logFile) {
    GameHarness one;
    one.dir.Write("ZOLLOG.DAT", logFile);
    one.h.port.Type("\r");
    one.h.Run([&] { zolt::ShowDayLog(one.g, "261212"); });
    std::string lines;
    for (int row = 4; row <= 6; ++row) lines += Trimmed(one.h.caller.Row(row)) + "|";
    return lines;
  };
  EXPECT_EQ(listed(log),
            "BOB  did  5 points worth of damage to VIC|AL  did  5 points worth of damage to VIC||");
  std::string freeThrower = log;
  // The third slot's thrower becomes NONE, so the listing stops after BOB.
  freeThrower.replace(2 * 128 + 8, 20, zolt::Padded("NONE", 20));  // ends the list like an empty entry
  EXPECT_EQ(listed(freeThrower), "BOB  did  5 points worth of damage to VIC|||");
}

TEST_F(SpineTest, TwoNodesQuittingAgainstOneVictimLoseNoDamage) {
  game.PutPlayer(1, "NODE ONE", "ONE", 0, 0);
  game.PutPlayer(2, "NODE TWO", "TWO", 0, 0);
  game.PutPlayer(3, "VICTIM", "VIC", 0, 0);
  constexpr int kRounds = 40;
  // Each round loads the node's slot afresh, adds one point, hits VIC for 7, and quits.
  auto node = [&](int slot) {
    for (int round = 0; round < kRounds; ++round) {
      testing_support::DoorHarness door;
      door.RemoteAnsiCaller();
      zolt::Game one(door.door);
      one.Today = "261212";
      one.MySlot = static_cast<int16_t>(slot);
      {
        zolt::PlayerFile file;
        one.me = file.Read(slot);
      }
      one.score_base = one.me.Score;
      one.me.Score += 1;  // this visit's own points
      one.hits[1] = {3, 7};
      door.Run([&] { zolt::QuitGame(one); });
    }
  };
  std::thread a(node, 1), b(node, 2);
  a.join();
  b.join();
  // 2 nodes × 40 rounds × 7 = 560 lost. Slot 1 ending at 40 shows each save kept only its own
  // point.
  EXPECT_EQ(game.Player(3).Score, -2 * kRounds * 7);
  EXPECT_EQ(game.Player(1).Score, kRounds);
}

TEST_F(SpineTest, OtherNodesScoreChangesSurviveTheCallersOwnSave) {
  const struct {
    const char* meanwhileOwner;  // who holds slot 1 when the caller saves
    int32_t meanwhileScore;
    int32_t saved;
  } cases[] = {
      {"JOHN SMITH", 50, 80},  // another node's quit took 50 points: kept
      {"NEWCOMER", 500, 130},  // another node enrolled into the same slot: no base
  };
  // The stored score is 100 and the caller gained 30. When the same owner was cut to 50 meanwhile,
  // 50 + 30 = 80 is saved. A different owner in the slot leaves no base, so the caller's 130 is
  // saved.
  for (const auto& c : cases) {
    game.PutPlayer(1, "JOHN SMITH", "JOHNNY", 100, 0);
    Me(1);
    g.me.Score += 30;  // scored during the visit
    PlayerRecord meanwhile = game.Player(1);
    meanwhile.RealName = zolt::Padded(c.meanwhileOwner, 30);
    meanwhile.Score = c.meanwhileScore;
    game.WritePlayer(1, meanwhile);
    zolt::SaveMyRecord(g);
    EXPECT_EQ(game.Player(1).Score, c.saved) << c.meanwhileOwner;
  }
}

}  // namespace
