// zoltadm's league commands on one board, its binkd directories made by hand:
// what the sysop is told, what lands in the outbound, and what binkd's busy
// lock does.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "admin/commands.h"
#include "game/files.h"
#include "league/exchange.h"
#include "league/packet.h"
#include "league/spool.h"
#include "tests/support/door_harness.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// One admin::Run call's exit status, with its standard output and standard error kept apart so a
// test can check each on its own.
struct Result {
  int status = -1;
  std::string out, err;
};

// Each test gets a fresh temporary game directory. `now` is the clock handed to every command, and
// a test moves it forward (for example by 60 seconds) when a later run must see time pass.
struct LeagueAdmin : ::testing::Test {
  TempDir dir;
  int64_t now = 1765600000;

  // ASSERT stops the test if the game directory cannot be made. The binkd outbound, inbound and
  // spool are made by hand here, as a sysop would, because init only names them and check looks
  // for them.
  void SetUp() override {
    std::string message;
    ASSERT_TRUE(zolt::InitGameDirectory(dir.path(), message)) << message;
    for (const char* d : {"ftn/out", "ftn/in", "spool"}) fs::create_directories(dir.File(d));
  }

  // The command reads from an empty input stream, sees a fixed calendar date and the fixture's
  // `now`, and its output is captured instead of printed.
  Result Run(std::vector<std::string> args) {
    std::ostringstream out, err;
    std::istringstream in;
    admin::Io io{out, err, in, false, core::DateTime{.year = 2026, .month = 12, .day = 13}, now};
    Result r;
    r.status = admin::Run(args, io);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  // League 7 with two members, where member 1 is the hub; `me` picks which member this board is.
  // Every directory is passed as the absolute path under the temporary directory.
  Result Init(int me) {
    return Run({"league", "init", "--league", "7", "--name", "Pie League", "--me", std::to_string(me), "--hub", "1",
                "--member", "1 99:1/1@league Hub BBS", "--member", "2 99:1/2@league Alpha BBS", "--outbound",
                dir.File("ftn/out"), "--inbound", dir.File("ftn/in"), "--spool", dir.File("spool")});
  }
};

// Each of these commands needs league.cfg: each must exit with kRefused and name that file.
// args[1] labels a failure, so for the bulletin the label is "--league".
TEST_F(LeagueAdmin, WithoutLeagueCfgTheCommandsSaySoAndChangeNothing) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"league", "out"}, {"league", "in"}, {"league", "status"}, {"league", "check"},
                                             {"bulletin", "--league"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, admin::kRefused) << args[1];
    EXPECT_NE(r.err.find("league.cfg"), std::string::npos) << r.err;
  }
  // A refused command must leave no league directory or config behind.
  EXPECT_FALSE(dir.Exists("league"));
  EXPECT_FALSE(dir.Exists("league.cfg"));
}

TEST_F(LeagueAdmin, InitWritesAPrivateFileThatChecksSound) {
  const Result r = Init(2);
  ASSERT_EQ(r.status, 0) << r.err;
  // Init prints the binkd lines for the sysop to fill in: a node line for the hub with
  // placeholders, and a domain line tying the outbound to zone 99.
  EXPECT_NE(r.out.find("node 99:1/1@league HOST:PORT PASSWORD"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("domain league " + dir.File("ftn/out") + " 99"), std::string::npos) << r.out;
  struct stat st {};
  ASSERT_EQ(stat(dir.File("league.cfg").c_str(), &st), 0);
  // The file holds the link keys, so only the owner's read and write bits may be set.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Run({"league", "check"}).status, 0);
  // A second init on an existing league.cfg is refused rather than replacing it.
  EXPECT_EQ(Init(2).status, admin::kRefused) << "never written over";

  // Directories named from here are written whole: binkd reads them from elsewhere.
  fs::remove(dir.File("league.cfg"));
  // The directories here are given with a trailing slash, a leading "./" and bare names. The
  // assertions below expect them stored as full paths under the game directory.
  ASSERT_EQ(Run({"league", "init", "--league", "7", "--me", "1", "--hub", "1", "--member", "1 99:1/1 Hub",
                 "--member", "2 99:1/2 Alpha", "--outbound", "ftn/out/", "--inbound", "./ftn/in", "--spool", "spool"})
                .status,
            0);
  const league::Config made = *league::LoadConfig(dir.path());
  EXPECT_EQ(made.outbound, dir.File("ftn/out"));
  EXPECT_EQ(made.inbound, dir.File("ftn/in"));
  EXPECT_EQ(made.spool, dir.File("spool"));
  fs::remove(dir.File("league.cfg"));
  ASSERT_EQ(Init(2).status, 0);

  // What check finds in a file a sysop edited.
  std::string text = dir.Read("league.cfg");
  // Cutting two characters after "key 2 " leaves that key short of 64 digits. The appended line
  // repeats member 2, chmod opens the file to others, and removing spool makes it missing: one
  // problem for each expected message.
  text.replace(text.find("key 2 ") + 6, 2, "");
  text += "member 2 99:1/7@league Twice BBS\n";
  dir.Write("league.cfg", text);
  chmod(dir.File("league.cfg").c_str(), 0644);
  fs::remove(dir.File("spool"));
  const Result c = Run({"league", "check"});
  EXPECT_EQ(c.status, admin::kRefused);
  for (const char* problem : {"key needs 64 hexadecimal digits", "member 2 is listed twice", "spool " /* missing */,
                              "other users may read the keys"})
    EXPECT_NE(c.out.find(problem), std::string::npos) << problem << " in:\n" << c.out;
}

TEST_F(LeagueAdmin, TheGroupsCommandLine) {
  const Result unknown = Run({"league", "bogus"});
  EXPECT_EQ(unknown.status, admin::kBadUsage);
  EXPECT_EQ(unknown.err, "zoltadm: unknown league command \"bogus\"\nTry zoltadm --help.\n");
  // A group name with no subcommand is also bad usage.
  EXPECT_EQ(Run({"league"}).status, admin::kBadUsage);
  const Result help = Run({"league", "init", "--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 only matches at the start, so this checks that the help text begins with
  // the usage line.
  EXPECT_EQ(help.out.rfind("Usage: zoltadm [-C DIR] league init --league INT [--name TEXT] --me INT", 0), 0u) << help.out;
  EXPECT_FALSE(dir.Exists("league"));
}

TEST_F(LeagueAdmin, OnlyTheHubStartsASeason) {
  ASSERT_EQ(Init(2).status, 0);
  // This board is member 2, not the hub, so a season reset is refused.
  const Result r = Run({"league", "reset", "--yes"});
  EXPECT_EQ(r.status, admin::kRefused);
  EXPECT_NE(r.err.find("only the hub"), std::string::npos) << r.err;
}

// binkd holds a node's .bsy while it works on it: the packet waits for the
// next run instead, and then goes under a name of its own.
TEST_F(LeagueAdmin, ABusyNodeMakesThePacketWait) {
  ASSERT_EQ(Init(2).status, 0);
  ASSERT_EQ(Run({"add", "Pat Smith", "PIEMAN"}).status, 0);
  // The flow and lock file name gives net 1 and node 1 as four hex digits each, which is the hub's
  // address 99:1/1. This .bsy is what binkd holds while it works on that node.
  std::ofstream(dir.File("ftn/out/00010001.bsy")) << "binkd\n";
  const Result busy = Run({"league", "out"});
  EXPECT_EQ(busy.status, 0) << busy.err;
  EXPECT_NE(busy.out.find("busy"), std::string::npos) << busy.out;
  EXPECT_FALSE(dir.Exists("ftn/out/00010001.flo"));
  // While the node is busy nothing is written to the spool either, so nothing is half queued.
  EXPECT_TRUE(fs::is_empty(dir.File("spool")));
  EXPECT_TRUE(dir.Exists("ftn/out/00010001.bsy")) << "binkd's lock is not ours to remove";

  fs::remove(dir.File("ftn/out/00010001.bsy"));
  // A flow file whose last line lacks its end keeps that line whole.
  std::ofstream(dir.File("ftn/out/00010001.flo"), std::ios::binary) << "^/var/spool/ftn/other.pkt";
  now += 60;
  const Result later = Run({"league", "out"});
  EXPECT_NE(later.out.find("queued again zolt-7-s1-2to1-1-r2.zlp"), std::string::npos) << later.out;
  EXPECT_EQ(dir.Read("ftn/out/00010001.flo"),
            "^/var/spool/ftn/other.pkt\n^" + dir.File("spool") + "/zolt-7-s1-2to1-1-r2.zlp\n");
  EXPECT_FALSE(dir.Exists("ftn/out/00010001.bsy"));
  // Status reports the packet as waiting for member 1, and reports trouble because nothing has
  // come in from that member.
  const nlohmann::json st = nlohmann::json::parse(Run({"league", "status", "--json"}).out);
  EXPECT_EQ(st.at("members").at(0).at("waiting"), 1);
  EXPECT_EQ(st.at("members").at(0).at("trouble"), "never heard from");
}

// Bad packets go to bad/ beside the inbound, one log line each, and the run
// goes on with the next; other files in the inbound stay where they are.
TEST_F(LeagueAdmin, BadPacketsAreSetAsideAndTheRunGoesOn) {
  ASSERT_EQ(Init(2).status, 0);
  const league::Config c = *league::LoadConfig(dir.path());
  league::Packet good{7, 1, 1, 2, 1, now, 1, {league::News{"1.1", "Welcome to the league.", now}}};
  const std::string bytes = league::WritePacket(good, c.keys.at(2));
  // Each damaged file fails differently: half a packet is truncated, and the next keeps the magic
  // and the signature tail from "HMAC" but has a broken body. The .pkt and partial .dt files are
  // not league packets, and the last is signed properly but for league 8.
  dir.Write("ftn/in/a-truncated.zlp", bytes.substr(0, bytes.size() / 2));
  dir.Write("ftn/in/b-not-json.zlp", std::string(league::kPacketMagic) + "{\"league\":7,\n" + bytes.substr(bytes.rfind("HMAC")));
  dir.Write("ftn/in/c-good.zlp", bytes);
  dir.Write("ftn/in/0001ffff.pkt", "\x02\x00 netmail");
  dir.Write("ftn/in/1a2b3c4d.dt", bytes.substr(0, 40));  // binkd still receiving it
  dir.Write("ftn/in/d-other-league.zlp", league::WritePacket({8, 1, 1, 2, 1, now, 1, {}}, c.keys.at(2)));
  const Result r = Run({"league", "in"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("took c-good.zlp from member 1"), std::string::npos) << r.out;
  std::vector<std::string> bad;
  // Set-aside packets go to ftn/bad, beside the inbound. The directory order is not fixed, so the
  // names are sorted before comparing.
  for (const auto& e : fs::directory_iterator(dir.File("ftn/bad"))) bad.push_back(e.path().filename());
  std::sort(bad.begin(), bad.end());
  EXPECT_EQ(bad, (std::vector<std::string>{"a-truncated.zlp", "b-not-json.zlp", "d-other-league.zlp"}));
  EXPECT_TRUE(dir.Exists("ftn/in/0001ffff.pkt"));
  EXPECT_TRUE(dir.Exists("ftn/in/1a2b3c4d.dt"));
  EXPECT_FALSE(dir.Exists("ftn/in/c-good.zlp"));
  const std::string log = dir.Read("league/league.log");
  for (const char* line : {"in: bad a-truncated.zlp: truncated", "in: bad b-not-json.zlp: its body is not JSON",
                           "in: bad d-other-league.zlp: of league 8, not of this league (7)"})
    EXPECT_NE(log.find(line), std::string::npos) << line << " in:\n" << log;
  // The good packet's news was applied to the board's saved state.
  league::Board b(dir.path());
  EXPECT_EQ(b.state().news.back().text, "Welcome to the league.");
}

TEST_F(LeagueAdmin, TheLeagueBulletinListsEveryBoardsPlayers) {
  ASSERT_EQ(Init(2).status, 0);
  {
    league::Board b(dir.path());
    league::State& s = b.state();
    s.table[1] = {1, 1, now, {{"1.1", "BOSS", 300, 0, true}}};
    s.table[2] = {2, 1, now, {{"2.1", "PIEMAN", 120, 0, true}, {"2.2", "Dög", -11000, 0, false}}};
    b.Save();
  }
  const Result text = Run({"bulletin", "--league", "--format", "text"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The text bulletin ranks players by score, ends lines with CRLF and marks dead players. It
  // writes "Dög" in code page 437, where ö is byte 0x94. The JSON and HTML forms below keep the
  // UTF-8 name.
  EXPECT_EQ(text.out,
            "Pie League: standings of season 1\r\n\r\n"
            "NBR   NAME                  BBS                           SCORE\r\n"
            "1     BOSS                  Hub BBS                         300\r\n"
            "2     PIEMAN                Alpha BBS                       120\r\n"
            "3     D\x94g                   Alpha BBS                    -11000 dead\r\n");
  const nlohmann::json j = nlohmann::json::parse(Run({"bulletin", "--league", "--format", "json"}).out);
  EXPECT_EQ(j.at("standings").size(), 3u);
  EXPECT_EQ(j.at("standings").at(2).at("alias"), "Dög");
  EXPECT_NE(Run({"bulletin", "--league", "--format", "html"}).out.find("<td>Dög (dead)</td>"), std::string::npos);
}

}  // namespace
