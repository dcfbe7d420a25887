// zoltadm's commands on small game directories, the files compared byte for
// byte.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "admin/commands.h"
#include "game/files.h"
#include "game/league_play.h"
#include "game/state.h"
#include "tests/support/door_harness.h"

namespace {

using testing_support::TempDir;

// Holds the exit status and the full text of both streams, so a test can check that a refused
// command leaves out empty and puts its reason on err.
struct Result {
  int status = -1;
  std::string out, err;
};

// Every file of the directory, by name.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  // Reads only the directory's top level. Comparing two snapshots catches a file that was added,
  // removed or changed in any byte, which is how the tests show that a command wrote nothing.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files[e.path().filename().string()] = dir.Read(e.path().filename().string());
  return files;
}

std::string Bytes(const std::array<uint8_t, zolt::kRecordSize>& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Each test gets its own game directory, made by InitGameDirectory. The player and settings files
// are opened below with no path, so they rely on the temporary directory being the current one.
struct AdminTest : ::testing::Test {
  TempDir dir;
  std::string fresh;  // ZOLPLAY.DAT as zolt --init writes it

  void SetUp() override {
    std::string message;
    ASSERT_TRUE(zolt::InitGameDirectory(dir.path(), message)) << message;
    fresh = dir.Read(zolt::kPlayerFile);
  }

  // Runs the tool in-process: typed feeds standard input for confirmation prompts, and terminal
  // says whether that input counts as a terminal. The date is fixed, so lastdate=today and the
  // names of kept copies come out the same on every run.
  Result Run(const std::vector<std::string>& args, const std::string& typed = "", bool terminal = false) {
    std::ostringstream out, err;
    std::istringstream in(typed);
    admin::Io io{out, err, in, terminal, core::DateTime{.year = 2026, .month = 12, .day = 13}};
    Result r;
    r.status = admin::Run(args, io);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  zolt::PlayerRecord Put(int slot, const std::string& name, const std::string& alias, int32_t score,
                         int16_t money = 100, const std::string& date = "261210") {
    zolt::PlayerFile file;
    // Starts from what the slot already holds, which on a fresh directory is a free record, so any
    // field not set here keeps init's bytes.
    zolt::PlayerRecord r = file.Read(slot);
    r.RealName = zolt::Padded(name, 30);
    r.Alias = zolt::Padded(alias, 20);
    r.Score = score;
    r.Money = money;
    // Index 0 is not one of the shown counts: pies1 to pies3 are indexes 1 to 3, which the
    // listings show as 5, 6 and 7.
    r.Pies = {0, 5, 6, 7};
    r.EatenPercent = 10;
    r.LastDate = date;
    // Bytes the game never reads must come back as they were.
    for (size_t i = 78; i < zolt::kRecordSize; ++i) r.image[i] = static_cast<uint8_t>(i);
    file.Write(slot, r);
    // Returns the record as read back, so expectations are built from what the file really holds
    // rather than from what was asked for.
    return file.Read(slot);
  }

  zolt::PlayerRecord Slot(int slot) {
    // Opens a new PlayerFile for each read and closes it on return, so it sees what the tool last
    // wrote and keeps nothing open while the tool runs.
    zolt::PlayerFile file;
    return file.Read(slot);
  }

  // ZOLPLAY.DAT as it should be: the fresh file with these slots put in.
  std::string Expected(const std::map<int, zolt::PlayerRecord>& slots) {
    // Each slot overwrites its own record in a copy of the fresh file. Slot N starts at (N - 1) ×
    // kRecordSize, so with 128-byte records (60 slots make 7680 bytes), slot 2 covers bytes 128 to
    // 255.
    std::string bytes = fresh;
    for (const auto& [slot, r] : slots)
      bytes.replace(static_cast<size_t>(slot - 1) * zolt::kRecordSize, zolt::kRecordSize,
                    Bytes(zolt::EncodePlayer(r)));
    return bytes;
  }
};

TEST_F(AdminTest, SetChangesTheNamedFieldsOfThatSlotOnly) {
  const zolt::PlayerRecord pie = Put(1, "John Smith", "PIEMAN", 120);
  const zolt::PlayerRecord bob = Put(2, "Bob Jones", "BOB", 80);
  // The report on out lists the changes in the order the fields are given, each as old -> new,
  // under the alias the record had before the command.
  const Result r = Run({"set", "pieman", "money=500", "pies2=0", "alias=Custard", "dead=yes",
                        "lastdate=today", "eaten=40", "score=-300", "realname=J. Smith", "flip=y"});
  ASSERT_EQ(r.status, 0) << r.err;
  zolt::PlayerRecord want = pie;
  want.Money = 500;
  want.Pies[2] = 0;
  want.Alias = zolt::Padded("CUSTARD", 20);  // stored in capitals
  want.DeadMark = 99;
  want.LastDate = "261213";
  want.EatenPercent = 40;
  want.Score = -300;
  want.RealName = zolt::Padded("J. Smith", 30);
  want.FlipDone = 'Y';
  // Comparing the whole file rather than the one record also shows that slot 2 and the free slots
  // were left untouched.
  EXPECT_EQ(dir.Read(zolt::kPlayerFile), Expected({{1, want}, {2, bob}}));
  EXPECT_EQ(r.out,
            "PIEMAN (slot 1): money 100 -> 500, pies2 6 -> 0, alias PIEMAN -> CUSTARD, dead 0 (alive) -> 99 "
            "(dead: killed), lastdate 261210 -> 261213, eaten 10 -> 40, score 120 -> -300, realname John Smith "
            "-> J. Smith, flip N -> Y\n");
}

TEST_F(AdminTest, BadInputIsRefusedAndEveryFileStaysAsItWas) {
  // Slots 3 and 4 share an alias, so looking that alias up by name is ambiguous.
  Put(1, "John Smith", "PIEMAN", 120);
  Put(2, "Bob Jones", "BOB", 80);
  Put(3, "Al Twin", "TWIN", 1);
  Put(4, "Bo Twin", "TWIN", 2);  // left by an older game that compared as typed
  // A full settings record of nonzero bytes, so any write by a refused prices command would show
  // in the snapshot.
  dir.Write(zolt::kSettingsFile, std::string(128, '\x01'));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"show", "NOBODY"}, "no player has the alias \"NOBODY\""},
      {{"set", "NOBODY", "money=5"}, "no player has the alias \"NOBODY\""},
      {{"delete", "nobody"}, "no player has the alias \"nobody\""},
      {{"set", "twin", "money=5"}, "is the alias of 2 players: name one of them as slot:3 or slot:4"},
      {{"set", "slot:9", "money=5"}, "slot 9 is free"},
      {{"set", "slot:61", "money=5"}, "slot:N takes a slot from 1 to 60"},
      {{"set", "pieman", "money=-1"}, "money: \"-1\" is not a whole number from 0 to 32767"},
      {{"set", "pieman", "money=32768"}, "money: \"32768\" is not a whole number from 0 to 32767"},
      {{"set", "pieman", "money=12abc"}, "money: \"12abc\" is not a whole number"},
      {{"set", "pieman", "money="}, "money: \"\" is not a whole number"},
      {{"set", "pieman", "score=40000"}, "score: \"40000\" is not a whole number from -32768 to 32767"},
      {{"set", "pieman", "pies3=1e3"}, "pies3: \"1e3\" is not a whole number"},
      {{"set", "pieman", "eaten=15"}, "eaten: \"15\" is not 0, 10, 20, 30 or 40"},
      {{"set", "pieman", "dead=maybe"}, "dead: \"maybe\" is not 0 or no"},
      {{"set", "pieman", "lastdate=261332"}, "lastdate: \"261332\" is not a date"},
      {{"set", "pieman", "lastdate=250229"}, "lastdate: \"250229\" is not a date"},
      {{"set", "pieman", "flip=x"}, "flip: \"x\" is not Y or N"},
      {{"set", "pieman", "alias=none "}, "alias: NONE is kept by the game"},
      {{"set", "pieman", "alias=Quit"}, "alias: QUIT is kept by the game"},
      {{"set", "pieman", "alias=X"}, "alias: must be 2 to 20 characters long"},
      {{"set", "pieman", "alias=ABCDEFGHIJKLMNOPQRSTU"}, "alias: must be 2 to 20 characters long"},
      {{"set", "pieman", "alias=bob"}, "alias: BOB is already the alias of slot 2"},
      {{"set", "pieman", "alias= LEAD"}, "alias: must not start with a blank"},
      {{"set", "pieman", "alias=TAB\tX"}, "alias: control characters are not allowed"},
      {{"set", "pieman", "alias=PIE\xe2\x82\xac"}, "alias: holds a character the BBS's screens cannot show"},
      {{"set", "pieman", "alias=PIE\xff"}, "alias: holds a character the BBS's screens cannot show"},
      {{"set", "pieman", "realname=Bob Jones"}, "realname: Bob Jones already plays in slot 2"},
      {{"set", "pieman", "realname=none"}, "realname: NONE marks a free slot"},
      {{"set", "pieman", "colour=red"}, "no field called \"colour\""},
      {{"set", "pieman", "money"}, "\"money\" is not FIELD=VALUE"},
      {{"set", "pieman", "money=1", "MONEY=2"}, "money: given twice"},
      {{"set", "pieman", "money=1", "eaten=5"}, "eaten: \"5\""},  // one bad value stops them all
      {{"add", "Bob Jones", "NEWBIE"}, "realname: Bob Jones already plays in slot 2"},
      {{"add", "New Person", "Pieman"}, "alias: PIEMAN is already the alias of slot 1"},
      {{"prices", "price1=-1"}, "price1: \"-1\" is not default or a whole number from 0 to 32767"},
      {{"prices", "price4=3"}, "no setting called \"price4\""},
      {{"prices", "hit1=3", "miss1=abc"}, "miss1: \"abc\" is not default"},
      {{"new-game"}, "new-game removes every player: run it on a terminal to confirm, or give --yes"},
      {{"-C", "/nonexistent/zolt", "players"}, "/nonexistent/zolt: No such file or directory"},
  };
  const auto before = Snapshot(dir);
  for (const Case& c : cases) {
    // Names each failure by at most its first three arguments.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] + " " : "") + (c.args.size() > 2 ? c.args[2] : ""));
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, admin::kRefused);
    // Only a substring is checked, so the message may sit inside a longer line; the eaten=5 case
    // matches on the start of eaten's message only.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Snapshot(dir), before);
  }
}

TEST_F(AdminTest, DamagedOrMissingPlayerFileIsRefusedByEveryCommand) {
  // Every command, including those that only read, must refuse a player file that is absent or not
  // exactly 60 records long, and must leave the directory as it found it.
  Put(1, "John Smith", "PIEMAN", 120);
  const std::string whole = dir.Read(zolt::kPlayerFile);
  const std::vector<std::vector<std::string>> commands = {
      {"players"}, {"show", "PIEMAN"}, {"set", "PIEMAN", "money=1"}, {"delete", "PIEMAN"},
      {"add", "Ann", "ANN"}, {"prices"}, {"prices", "price1=3"}, {"new-game", "--yes"}, {"bulletin"}};
  struct Case {
    const char* name;
    std::string contents;  // empty: no ZOLPLAY.DAT at all
    std::string message;
  } cases[] = {
      {"cut short", whole.substr(0, 5000), "ZOLPLAY.DAT is damaged: 5000 bytes where 60 slots take 7680"},
      {"empty, as a node's open leaves a missing file", "", "ZOLPLAY.DAT is damaged: 0 bytes"},
      {"a slot too long", whole + "x", "ZOLPLAY.DAT is damaged: 7681 bytes"},
      {"missing", "-", "no ZOLPLAY.DAT here: not a game directory"},
  };
  // The cases run in turn on the same directory, and each one replaces the player file that the
  // one before left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The contents "-" removes the file, while an empty string writes a file of 0 bytes.
    if (c.contents == "-")
      std::filesystem::remove(dir.File(zolt::kPlayerFile));
    else
      dir.Write(zolt::kPlayerFile, c.contents);
    // Taken after the case's damage is in place, so the check covers only what the commands do.
    const auto before = Snapshot(dir);
    for (const auto& args : commands) {
      SCOPED_TRACE(args[0]);
      const Result r = Run(args);
      EXPECT_EQ(r.status, admin::kRefused);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(Snapshot(dir), before);
    }
  }
}

TEST_F(AdminTest, BadCommandLinesExitWithUsage) {
  // Each line is wrong in its shape rather than its data: no command, an unknown command or
  // option, an option the command does not take, a bad --format or --date, -C with no directory,
  // or too few or too many operands. Each exits kBadUsage and points at --help.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"dance"}, {"players", "--frobnicate"}, {"set", "PIEMAN"},
                                             {"show"}, {"players", "extra"}, {"set", "X", "a=1", "--json"},
                                             {"bulletin", "--format", "pdf"}, {"bulletin", "--date", "1213"},
                                             {"players", "-C"}, {"add", "OnlyAName"}, {"show", "A", "B"},
                                             {"--yes", "players"}, {"players", "--yes"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, admin::kBadUsage) << (args.empty() ? "" : args[0]);
    EXPECT_NE(r.err.find("Try zoltadm --help."), std::string::npos);
  }
}

// Every command has its own --help, wherever it stands on the line, and the
// overall help lists every command there is; asking for help changes nothing.
TEST_F(AdminTest, HelpOfEveryCommand) {
  Put(1, "John Smith", "PIEMAN", 120);
  const auto before = Snapshot(dir);
  const Result overall = Run({"--help"});
  ASSERT_EQ(overall.status, 0);
  EXPECT_EQ(overall.out.rfind("Usage: zoltadm [-C DIR] COMMAND [ARGUMENTS]\n", 0), 0u);
  for (const std::string command : {"players", "show", "set", "delete", "add", "prices", "new-game", "bulletin"}) {
    SCOPED_TRACE(command);
    // The overall help must have a line for each command, indented by two blanks and with a blank
    // after the name.
    EXPECT_NE(overall.out.find("\n  " + command + " "), std::string::npos);
    // Tries three shapes: --help right after the command, -h after a leading -C, and --help after
    // an operand. In the last shape the help must still take the place of running the command,
    // which the snapshot at the end confirms.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {command, "--help"}, {"-C", dir.path(), command, "-h"}, {command, "PIEMAN", "--help"}}) {
      const Result r = Run(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.rfind("Usage: zoltadm [-C DIR] " + command, 0), 0u) << r.out;
      EXPECT_NE(r.out.find("-h, --help"), std::string::npos);
    }
  }
  EXPECT_NE(Run({"bulletin", "--help"}).out.find("--format ansi|text|html|json"), std::string::npos);
  EXPECT_EQ(Snapshot(dir), before);
}

// Operands that look like options: a number is an operand as it stands,
// anything else after --; options may follow the operands, -C the command,
// and the last of a repeated option counts.
TEST_F(AdminTest, OperandsAndOptionsInAnyOrder) {
  // The alias -12 reads as a negative number, so it passes as an operand without --; the alias
  // -=PIE=- does not.
  Put(1, "John Smith", "-12", 120);
  Put(2, "Bob Jones", "-=PIE=-", 80);
  EXPECT_EQ(Run({"set", "-12", "money=5"}).status, 0);
  EXPECT_EQ(Slot(1).Money, 5);
  const Result dashed = Run({"set", "-=PIE=-", "money=6"});
  EXPECT_EQ(dashed.status, admin::kBadUsage);
  EXPECT_NE(dashed.err.find("unknown option -=PIE=- (an operand that starts with - goes after --)"),
            std::string::npos)
      << dashed.err;
  // After --, the operand still finds slot 2's alias even though it is typed in lowercase.
  EXPECT_EQ(Run({"set", "--", "-=pie=-", "money=6"}).status, 0);
  EXPECT_EQ(Slot(2).Money, 6);
  // After --, an option's name is an operand too.
  EXPECT_NE(Run({"set", "--", "-12", "--json"}).err.find("\"--json\" is not FIELD=VALUE"), std::string::npos);

  const Result json = Run({"show", "-12", "--json", "-C", dir.path()});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"slot\": 1, \"alias\": \"-12\"", 0), 0u) << json.out;
  // The later --format text wins, so the output is the text screen, whose first line is the title
  // ending in CR LF, rather than JSON.
  const Result last = Run({"bulletin", "--format=json", "--format", "text"});
  ASSERT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(last.out.rfind("ZOLT high scores\r\n", 0), 0u);
}

// An older game let players share an alias (it compared as typed): each can
// still be changed by its slot, and renamed apart.
TEST_F(AdminTest, PlayersSharingAnAliasAreFixedBySlot) {
  // Put writes an alias exactly as given, so slot 4 holds it in lowercase; set would have stored
  // it in capitals.
  Put(3, "Al Twin", "TWIN", 1);
  Put(4, "Bo Twin", "twin", 2);
  ASSERT_EQ(Run({"set", "slot:4", "money=9"}).status, 0);
  EXPECT_EQ(Slot(4).Money, 9);
  // Renaming slot 4 leaves TWIN to slot 3 alone, so show by name is no longer ambiguous and its
  // first line names slot 3.
  ASSERT_EQ(Run({"set", "slot:4", "alias=Twin Two"}).status, 0);
  EXPECT_EQ(Run({"show", "twin"}).out.substr(0, 12), "slot       3");
}

TEST_F(AdminTest, DeleteLeavesTheSlotAsAFreeSlotReads) {
  Put(1, "John Smith", "PIEMAN", 120);
  const zolt::PlayerRecord bob = Put(2, "Bob Jones", "BOB", 80);
  const Result r = Run({"delete", "Pieman"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Freed slot 1: PIEMAN (John Smith) is no longer in the game.\n");
  // The file must equal the fresh one with only slot 2 laid over it, so slot 1 is now byte for
  // byte the free record that init writes.
  EXPECT_EQ(dir.Read(zolt::kPlayerFile), Expected({{2, bob}}));
  EXPECT_EQ(Run({"delete", "slot:1"}).status, admin::kRefused);  // already free
}

TEST_F(AdminTest, AddEnrolsInTheFirstFreeSlotAsTheGameWould) {
  Put(1, "John Smith", "PIEMAN", 120);
  Put(2, "Bob Jones", "BOB", 80);
  // Frees slot 1, so add must take it ahead of slot 3 and the other free slots after it.
  Run({"delete", "PIEMAN"});
  const Result r = Run({"add", "Ann Lee", "custard pie"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Enrolled CUSTARD PIE (Ann Lee) in slot 1 with 75 dollars.\n");
  zolt::PlayerRecord want = zolt::FreeRecord();
  want.RealName = zolt::Padded("Ann Lee", 30);
  want.Alias = zolt::Padded("CUSTARD PIE", 20);
  want.LastDate = "261213";
  want.Money = 75;  // the newcomer's gift
  EXPECT_EQ(Bytes(zolt::EncodePlayer(Slot(1))), Bytes(zolt::EncodePlayer(want)));

  for (int slot = 3; slot <= zolt::kSlots; ++slot) Put(slot, "P" + std::to_string(slot), "A" + std::to_string(slot), 0);
  const auto before = Snapshot(dir);
  const Result full = Run({"add", "Late Comer", "LATE"});
  EXPECT_EQ(full.status, admin::kRefused);
  EXPECT_EQ(full.err, "zoltadm: the game is full: all 60 slots have players\n");
  EXPECT_EQ(Snapshot(dir), before);
}

TEST_F(AdminTest, SettingsChangeInTheirRecordOnly) {
  // The door's defaults apply to a game directory without ZOLPRICE.DAT.
  Result r = Run({"prices"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "SETTING  STORED  IN FORCE\n"
            "price1        0         2  (default)\nprice2        0         5  (default)\n"
            "price3        0         8  (default)\nhit1          0         5  (default)\n"
            "hit2          0        10  (default)\nhit3          0        15  (default)\n"
            "miss1         0         2  (default)\nmiss2         0         5  (default)\n"
            "miss3         0         7  (default)\n");
  EXPECT_FALSE(dir.Exists(zolt::kSettingsFile));

  // A file written by another tool: 9 stored values, then bytes that are not
  // ours, and a second record.
  std::string file(256, '\0');
  // Bytes 18 onward hold their own offsets, and these bytes must be written back unchanged, along
  // with the whole second 128-byte record.
  for (size_t i = 18; i < file.size(); ++i) file[i] = static_cast<char>(i);
  // Each setting takes two bytes, in the order price1 to price3, hit1 to hit3, then miss1 to
  // miss3, so miss3 sits at offset 16 and hit2 at offset 8.
  file[16] = 9;  // miss3
  dir.Write(zolt::kSettingsFile, file);
  // Field names are matched regardless of case, and the value default stores 0.
  r = Run({"prices", "price1=3", "HIT2=12", "miss3=default"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want = file;
  want[0] = 3;
  want[8] = 12;
  want[16] = 0;
  EXPECT_EQ(dir.Read(zolt::kSettingsFile), want);
  // The door's arrays are indexed from 1. miss3 reads 7 because a stored 0 falls back to its
  // default.
  const zolt::Settings s = zolt::ReadSettings();  // as the door reads it
  EXPECT_EQ(s.UnitPrice[1], 3);
  EXPECT_EQ(s.HitPoints[2], 12);
  EXPECT_EQ(s.MissPoints[3], 7);

  std::filesystem::remove(dir.File(zolt::kSettingsFile));
  ASSERT_EQ(Run({"prices", "price3=300"}).status, 0);
  // Without a file, one whole zero record is made and only price3 is set: 300 is 0x012C, stored
  // low byte first at offsets 4 and 5.
  want = std::string(128, '\0');  // one whole record
  want[4] = 0x2c, want[5] = 0x01;
  EXPECT_EQ(dir.Read(zolt::kSettingsFile), want);
}

// The listing's order is the door's own sort, equal scores included: checked
// against the game's SortTable on the same table.
TEST_F(AdminTest, PlayersAreListedInTheGamesOrder) {
  // The scores include ties at 5, a negative score, a 0, and 70000, which does not fit in 16 bits.
  const int32_t scores[] = {5, 5, 9, 70000, -2, 5, 0, 100};
  for (int i = 0; i < 8; ++i) Put(i + 1, "Name " + std::to_string(i + 1), "P" + std::to_string(i + 1), scores[i]);
  {
    // The braces close this PlayerFile before the tool runs; an open one makes the tool wait, as
    // ChangesWaitForTheNodesLock shows.
    zolt::PlayerFile file;  // a free slot's alias but a real name: listed nowhere, sorted as a player
    zolt::PlayerRecord odd = file.Read(9);
    odd.RealName = zolt::Padded("Odd", 30);
    odd.Score = 50;
    file.Write(9, odd);
  }
  // The harness supplies the door that a Game needs, so the game's own SortTable can be run on a
  // table built here.
  testing_support::DoorHarness h;
  zolt::Game g(h.door);
  for (int i = 1; i <= zolt::kSlots; ++i) {
    const zolt::PlayerRecord r = Slot(i);
    const bool free = zolt::TrimTrailing(r.RealName) == "NONE";
    // The table is 1-based by slot. A free slot goes in with score -30000, and each score is cut
    // to int16_t, so 70000 becomes 70000 - 65536 = 4464.
    g.table[i] = {static_cast<int16_t>(i), r.EatenPercent, r.LastDate, zolt::TrimTrailing(r.Alias),
                  free ? int16_t{-30000} : static_cast<int16_t>(r.Score)};
  }
  zolt::SortTable(g);
  std::string want;
  for (int i = 1; i <= zolt::kSlots; ++i)
    if (g.table[i].TableAlias != "NONE")
      want += std::to_string(i) + ":" + std::to_string(g.table[i].TableSlot) + " ";
  const Result r = Run({"players", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string got;
  // Pulls the position and slot out of each JSON object by hand; 12 and 8 are the lengths of
  // "position": and "slot": including their trailing blank.
  for (size_t at = 0; (at = r.out.find("\"position\": ", at)) != std::string::npos; ++at) {
    const size_t slot = r.out.find("\"slot\": ", at);
    got += std::to_string(std::stoi(r.out.substr(at + 12))) + ":" + std::to_string(std::stoi(r.out.substr(slot + 8))) + " ";
  }
  EXPECT_EQ(got, want);
  // Slot 9 sorts third with 50 but has a free slot's alias, so position 3 is missing; the three
  // scores of 5 come out as slots 6, 2 and 1.
  EXPECT_EQ(got, "1:4 2:8 4:3 5:6 6:2 7:1 8:7 9:5 ");  // 70000 lists as 4464
}

TEST_F(AdminTest, ListingAndShowForms) {
  Put(1, "John Smith", "PIEMAN", 120, 75, "261213");
  Put(2, "J\x84rgen", "BOB", 980);  // CP437 in the file, UTF-8 on the sysop's terminal
  Result r = Run({"players"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Rows come in score order and are numbered by place, and the real name's CP437 byte comes out
  // as UTF-8.
  EXPECT_EQ(r.out,
            "NBR  SLOT  ALIAS   REAL NAME   SCORE  MONEY  PIES1  PIES2  PIES3  EATEN  LAST\n"
            "  1     2  BOB     J\xc3\xa4rgen        980    100      5      6      7     10  261210\n"
            "  2     1  PIEMAN  John Smith    120     75      5      6      7     10  261213\n");
  r = Run({"players", "--json"});
  EXPECT_EQ(r.out,
            "[\n  {\"position\": 1, \"slot\": 2, \"alias\": \"BOB\", \"realname\": \"J\xc3\xa4rgen\", \"score\": 980, "
            "\"money\": 100, \"pies1\": 5, \"pies2\": 6, \"pies3\": 7, \"eaten\": 10, \"lastdate\": \"261210\"},\n"
            "  {\"position\": 2, \"slot\": 1, \"alias\": \"PIEMAN\", \"realname\": \"John Smith\", \"score\": 120, "
            "\"money\": 75, \"pies1\": 5, \"pies2\": 6, \"pies3\": 7, \"eaten\": 10, \"lastdate\": \"261213\"}\n]\n");
  r = Run({"show", "bob"});
  // show lists every field, then the 50 reserved bytes in hex, 25 to a line.
  EXPECT_EQ(r.out,
            "slot       2\n"
            "alias      BOB\n"
            "realname   J\xc3\xa4rgen\n"
            "score      980\n"
            "money      100\n"
            "pies1      5\n"
            "pies2      6\n"
            "pies3      7\n"
            "eaten      10\n"
            "dead       0 (alive)\n"
            "lastdate   261210\n"
            "flip       N\n"
            "threeflip  N\n"
            "scoresold  0\n"
            "bonus      0\n"
            "reserved   bytes 78-127, kept as they are:\n"
            "           4e 4f 50 51 52 53 54 55 56 57 58 59 5a 5b 5c 5d 5e 5f 60 61 62 63 64 65 66\n"
            "           67 68 69 6a 6b 6c 6d 6e 6f 70 71 72 73 74 75 76 77 78 79 7a 7b 7c 7d 7e 7f\n");
  EXPECT_EQ(Run({"show", "slot:3"}).out.substr(0, 19), "slot       3 (free)");
  std::filesystem::remove(dir.File(zolt::kPlayerFile));
  dir.Write(zolt::kPlayerFile, fresh);
  // With every slot free, the text listing and the JSON listing each have their own empty form.
  EXPECT_EQ(Run({"players"}).out, "No players yet.\n");
  EXPECT_EQ(Run({"players", "--json"}).out, "[]\n");
}

// Quotes, backslashes and the PC's characters come out as JSON any parser
// reads back to the sysop's text.
TEST_F(AdminTest, JsonReadsBackAsTheFieldsAre) {
  // Quotes and backslashes must survive a JSON parser, and the alias's last byte, a control byte
  // in the file, must come back as a UTF-8 character rather than as a raw byte.
  Put(1, "Jo \"Pie\" \\ J\x84rgen", "Q\"\\\x01", 120);
  const std::string alias = "Q\"\\\xe2\x98\xba", name = "Jo \"Pie\" \\ J\xc3\xa4rgen";
  const nlohmann::json players = nlohmann::json::parse(Run({"players", "--json"}).out);
  EXPECT_EQ(players.at(0).at("alias"), alias);
  EXPECT_EQ(players.at(0).at("realname"), name);
  const nlohmann::json show = nlohmann::json::parse(Run({"show", "slot:1", "--json"}).out);
  EXPECT_EQ(show.at("alias"), alias);
  EXPECT_EQ(show.at("score"), 120);
  EXPECT_EQ(show.at("reserved").get<std::string>().substr(0, 5), "4e 4f");
  const nlohmann::json bulletin = nlohmann::json::parse(Run({"bulletin", "--format", "json"}).out);
  EXPECT_EQ(bulletin.at("players").at(0).at("alias"), alias);
}

TEST_F(AdminTest, NewGameKeepsTheOldFilesAndStartsAfresh) {
  Put(1, "John Smith", "PIEMAN", 120);
  Put(2, "Bob Jones", "BOB", 80);
  // Three 128-byte log records, one transfer line and a settings record, so each can be checked as
  // emptied, copied or kept.
  dir.Write(zolt::kLogFile, std::string(3 * 128, 'L'));
  dir.Write(zolt::kTransferFile, "1,0,0,0,0,0,0,0,0,0,0,0,\"John Smith\"\r\n");
  dir.Write(zolt::kSettingsFile, std::string(128, '\x02'));
  // A hit from another BBS not yet told: it was for a player now removed.
  const std::string hit = "1\tJohn Smith\tTHROWER\tAlpha BBS\t2\t20\n";
  dir.Write(zolt::kLeagueHitsFile, hit);
  const auto before = Snapshot(dir);

  // Asked on a terminal: anything but yes changes nothing.
  Result r = Run({"new-game"}, "no\n", true);
  EXPECT_EQ(r.status, admin::kRefused);
  EXPECT_NE(r.out.find("removes all 2 players"), std::string::npos) << r.out;
  EXPECT_EQ(Snapshot(dir), before);

  r = Run({"new-game"}, "y\n", true);
  ASSERT_EQ(r.status, 0) << r.err;
  auto after = Snapshot(dir);
  EXPECT_EQ(after[zolt::kPlayerFile], fresh);
  EXPECT_EQ(after[zolt::kLogFile], "");
  EXPECT_EQ(after[zolt::kTransferFile], "");
  // The old player, log and transfer files are kept under their own names with the run's date
  // added.
  EXPECT_EQ(after["ZOLPLAY-20261213.DAT"], before.at(zolt::kPlayerFile));
  EXPECT_EQ(after["ZOLLOG-20261213.DAT"], before.at(zolt::kLogFile));
  EXPECT_EQ(after["ZOLTRAN-20261213.DAT"], before.at(zolt::kTransferFile));
  EXPECT_EQ(after.count(zolt::kLeagueHitsFile), 0u);
  for (const auto& [name, bytes] : before) {  // the settings and the screens stay
    if (name != zolt::kPlayerFile && name != zolt::kLogFile && name != zolt::kTransferFile &&
        name != zolt::kLeagueHitsFile) {
      EXPECT_EQ(after[name], bytes) << name;
    }
  }
  // Three copies are added and the hits file is gone, which makes two more files than before.
  EXPECT_EQ(after.size(), before.size() + 2);

  // A second season on the same day keeps the first one's copies.
  Put(1, "Ann Lee", "ANN", 5);
  r = Run({"new-game", "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "A new game has begun: 1 players removed, the activity log and the visits' lines emptied.\n"
                   "Kept: ZOLPLAY-20261213-2.DAT\n");
  EXPECT_EQ(dir.Read("ZOLPLAY-20261213.DAT"), before.at(zolt::kPlayerFile));
  EXPECT_EQ(dir.Read(zolt::kPlayerFile), fresh);
}

// Every change waits for the lock a node holds on the player file, and makes
// its whole read-modify-write inside it.
TEST_F(AdminTest, ChangesWaitForTheNodesLock) {
  Put(1, "John Smith", "PIEMAN", 120);
  // Declared outside the block because the future that std::async returns waits for its task when
  // destroyed. Destroying it inside the block, while held still has the file, would never finish.
  std::future<Result> set;
  std::future<Result> list;
  {
    zolt::PlayerFile held;  // as a node holds it
    set = std::async(std::launch::async, [&] { return Run({"set", "PIEMAN", "score=1000"}); });
    // 300 ms without a result is taken to mean the tool is waiting; a ready status here would mean
    // it ran past the lock.
    EXPECT_EQ(set.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // The node writes while the tool waits: the tool must read after it.
    zolt::PlayerRecord r = held.Read(1);
    r.Money = 7;
    // The node's write lands while the tool waits, and ending the block releases the lock.
    held.Write(1, r);
  }
  const Result done = set.get();
  ASSERT_EQ(done.status, 0) << done.err;
  // Both changes survive only if the tool reads slot 1 after taking the lock; a read made before
  // it would put money 100 back.
  EXPECT_EQ(Slot(1).Score, 1000);
  EXPECT_EQ(Slot(1).Money, 7);
  {
    zolt::PlayerFile held;
    list = std::async(std::launch::async, [&] { return Run({"players"}); });
    EXPECT_EQ(list.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  }
  EXPECT_EQ(list.get().status, 0);
}

}  // namespace
