// Three boards of a league on this machine, each with its own game directory
// and a real binkd: the hub as a server, the members polling it. A throw at
// one member lands on another's player, every board's table equals the
// hub's, and packets delivered twice, lost before binkd took them, of the
// previous season, damaged or signed with the wrong key change nothing.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "admin/commands.h"
#include "game/files.h"
#include "game/league_link.h"
#include "league/exchange.h"
#include "league/spool.h"
#include "tests/support/binkd_node.h"
#include "tests/support/door_harness.h"
#include "tests/support/league_boards.h"

namespace {

using testing_support::BinkdNode;
using testing_support::FreeLoopbackPort;
using testing_support::TempDir;
namespace fs = std::filesystem;

constexpr const char* kHub = testing_support::kLeagueHub;

struct Result {
  int status = -1;
  std::string out, err;
};

// The current directory comes back after each step, as every step moves into
// a board's game directory.
struct Here {
  std::string was = fs::current_path().string();
  ~Here() { fs::current_path(was); }
};

using Board = testing_support::LeagueBoard;

struct LeagueOverBinkd : ::testing::Test {
  TempDir root;
  std::map<int, Board> boards;
  int64_t now = 1765600000;  // the league's clock, moved by the test

  void SetUp() override {
    if (access(testing_support::kBinkd, X_OK) != 0)
      GTEST_SKIP() << testing_support::kBinkd << " is missing: scripts/deps installs the Debian package binkd";
    testing_support::MakeLeagueBoards(root.path(), boards, [this](int id, std::vector<std::string> args) {
      const Result r = Adm(id, std::move(args));
      return std::make_pair(r.status, r.out + r.err);
    });
    if (HasFatalFailure()) return;
    for (const auto& [id, b] : boards)
      EXPECT_EQ(Adm(id, {"league", "check"}).status, 0) << Adm(id, {"league", "check"}).out;
    Add(1, "Hugh Boss", "BOSS", 50);
    Add(2, "Pat Smith", "PIEMAN", 100);
    Add(3, "Terry Jones", "TARGET", 500);
    Add(3, "Olive Other", "OTHER", 40);
    // Mail that is not the league's waits in the member's inbound too.
    std::ofstream(boards[3].binkd->inbound / "0001ffff.pkt") << "\x02\x00 netmail";
    std::ofstream(boards[3].binkd->inbound / "README") << "not a packet\n";
  }

  void TearDown() override {
    for (auto& [id, b] : boards)
      if (b.binkd) b.binkd->Stop();
  }

  Result Adm(int id, std::vector<std::string> args) {
    Here here;
    std::ostringstream out, err;
    std::istringstream in;
    admin::Io io{out, err, in, false, core::DateTime{.year = 2026, .month = 12, .day = 13}, now};
    args.insert(args.begin(), {"-C", boards[id].game.string()});
    Result r;
    r.status = admin::Run(args, io);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  void Add(int id, const std::string& name, const std::string& alias, int score) {
    ASSERT_EQ(Adm(id, {"add", name, alias}).status, 0);
    ASSERT_EQ(Adm(id, {"set", alias, "score=" + std::to_string(score)}).status, 0);
  }

  int32_t Score(int id, const std::string& alias) {
    Here here;
    fs::current_path(boards[id].game);
    zolt::PlayerFile file;
    for (int slot = 1; slot <= zolt::kSlots; ++slot) {
      const zolt::PlayerRecord r = file.Read(slot);
      if (zolt::TrimTrailing(r.Alias) == alias) return r.Score;
    }
    ADD_FAILURE() << alias << " is not at board " << id;
    return 0;
  }

  // Every board writes what is due, the members poll the hub, every board
  // reads what came.
  void Round(const std::function<void()>& after_polls = {}) {
    for (int id : {1, 2, 3}) ASSERT_EQ(Adm(id, {"league", "out"}).status, 0);
    for (int id : {2, 3}) ASSERT_TRUE(boards[id].binkd->PollOnce(kHub)) << boards[id].binkd->Log();
    if (after_polls) after_polls();
    for (int id : {1, 2, 3}) {
      const Result r = Adm(id, {"league", "in"});
      ASSERT_EQ(r.status, 0) << r.err;
    }
    now += 60;
  }

  league::State StateOf(int id) { return league::Board(boards[id].game.string()).state(); }

  // Rounds until every board's table equals the hub's and nothing is left in
  // flight; returns the round in which the tables became equal.
  int Settle(int most = 8) {
    int equal = 0;
    for (int n = 1; n <= most; ++n) {
      Round();
      if (HasFailure()) return n;
      const league::State hub = StateOf(1);
      bool same = true, quiet = true;
      for (int id : {2, 3}) {
        const league::State s = StateOf(id);
        same = same && s.table == hub.table && s.table_version == hub.table_version;
      }
      for (int id : {1, 2, 3})
        for (const auto& [peer, l] : StateOf(id).links) quiet = quiet && l.pending.empty() && l.outbox.empty();
      if (same && equal == 0) equal = n;
      if (!same) equal = 0;
      if (same && quiet) return equal;
    }
    ADD_FAILURE() << "the league did not settle in " << most << " rounds";
    return most;
  }

  // PIEMAN at Alpha throws `hits` of 10 pies of kind 2 at TARGET at Beta.
  int Throw(int hits) {
    Here here;
    fs::current_path(boards[2].game);
    league::Board board(".");
    zolt::LeagueLink game;
    const league::State& s = board.state();
    league::Throw t;
    t.thrower_alias = "PIEMAN";
    t.target_member = 3;
    for (const league::PlayerEntry& p : s.table.at(3).players)
      if (p.alias == "TARGET") t.target_id = p.id;
    t.target_alias = "TARGET";
    t.kind = 2;
    t.count = 10;
    t.hits = hits;
    t.points = league::ThrowPoints(s.members.prices, 2, hits);
    int slot = 0;
    for (const league::LivePlayer& p : game.Roster())
      if (p.alias == "PIEMAN") slot = p.slot;
    league::RecordThrow(board, game, slot, t, now);
    return t.points;
  }

  // Puts a file in the hub's spool and lists it for Beta, as binkd's outbound takes it.
  void HubSendsToBeta(const std::string& name, const std::string& bytes) {
    league::WriteWhole(boards[1].spool.string(), name, bytes);
    std::ofstream(boards[1].binkd->FlowFile("99:1/3@league", "hlo"), std::ios::app)
        << "^" << (boards[1].spool / name).string() << "\n";
  }

  std::vector<std::string> Bad(int id) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(boards[id].binkd->dir / "bad", ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(LeagueOverBinkd, ThrowsCrossOnceWhateverGoesWrongOnTheWay) {
  EXPECT_LE(Settle(), 3);
  ASSERT_EQ(StateOf(2).table.size(), 3u) << "every board's roster in the table";

  const int first = Throw(7);
  // Keep what the hub sends Beta: it comes again, later, in several forms.
  std::string to_beta;
  for (int n = 0; n < 6 && to_beta.empty(); ++n)
    Round([&] {
      for (const std::string& path : league::PacketsIn(boards[3].binkd->inbound.string()))
        if (league::ReadWhole(path).find("\"type\":\"throw\"") != std::string::npos) to_beta = league::ReadWhole(path);
    });
  Settle();
  EXPECT_EQ(Score(3, "TARGET"), 500 - first);
  EXPECT_EQ(StateOf(1).table.at(3).players.at(0).score, 500 - first);

  // binkd delivers the same packet again, under another name.
  ASSERT_FALSE(to_beta.empty()) << "no packet of the hub for Beta was seen in the spool";
  HubSendsToBeta("again.zlp", to_beta);
  Settle();
  EXPECT_EQ(Score(3, "TARGET"), 500 - first) << "applied once";

  // A packet deleted from the outbound before binkd saw it: sent again once
  // the resend time has passed.
  const int second = Throw(4);
  ASSERT_EQ(Adm(2, {"league", "out"}).status, 0);
  for (const auto& e : fs::directory_iterator(boards[2].spool)) fs::remove(e.path());
  Round();
  Round();
  EXPECT_EQ(Score(3, "TARGET"), 500 - first);
  now += 49 * 3600;
  const Result resent = Adm(2, {"league", "out"});
  EXPECT_NE(resent.out.find("queued again"), std::string::npos) << resent.out;
  Settle();
  EXPECT_EQ(Score(3, "TARGET"), 500 - first - second);

  // A damaged packet and one signed with a key that is not the link's.
  std::string flipped = to_beta;
  flipped[flipped.find("\"time\":") + 8] ^= 0x01;
  HubSendsToBeta("flipped.zlp", flipped);
  league::Packet forged{7, 1, 1, 3, 999, now, 1, {}};
  forged.records.push_back(league::News{"1.999", "forged news", now});
  HubSendsToBeta("forged.zlp", league::WritePacket(forged, league::FreshKey()));
  Settle();

  // A new season, and a packet of the old one coming late.
  ASSERT_EQ(Adm(1, {"league", "reset", "--yes"}).status, 0);
  EXPECT_LE(Settle(), 3);
  for (int id : {1, 2, 3}) EXPECT_EQ(StateOf(id).season, 2) << "board " << id;
  HubSendsToBeta("late.zlp", to_beta);
  Settle();

  // The end is as it would be without the faults.
  EXPECT_EQ(Score(3, "TARGET"), 500 - first - second);
  EXPECT_EQ(Score(3, "OTHER"), 40);
  const league::State hub = StateOf(1);
  EXPECT_EQ(hub.table.at(3).players.at(0).score, 500 - first - second);
  for (int id : {2, 3}) {
    EXPECT_EQ(StateOf(id).table, hub.table) << "board " << id;
    const league::Config c = *league::LoadConfig(boards[id].game.string());
    EXPECT_EQ(c.season, 2) << "the season line follows the hub";
  }
  EXPECT_EQ(Bad(3), (std::vector<std::string>{"flipped.zlp", "forged.zlp", "late.zlp"}));
  EXPECT_TRUE(Bad(1).empty());
  EXPECT_TRUE(Bad(2).empty());
  const std::string log = league::ReadWhole((boards[3].game / "league" / "league.log").string());
  EXPECT_NE(log.find("bad flipped.zlp: its tag is wrong"), std::string::npos) << log;
  EXPECT_NE(log.find("bad forged.zlp: its tag is wrong"), std::string::npos) << log;
  EXPECT_NE(log.find("bad late.zlp: of season 1, before this season (2)"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(boards[3].binkd->inbound / "0001ffff.pkt")) << "other mail is left alone";
  EXPECT_TRUE(fs::exists(boards[3].binkd->inbound / "README"));

  for (int id : {1, 2, 3}) {
    const Result st = Adm(id, {"league", "status", "--json"});
    EXPECT_TRUE(nlohmann::json::parse(st.out).at("healthy").get<bool>()) << "board " << id << ":\n" << st.out;
  }
  const Result text = Adm(3, {"league", "status"});
  EXPECT_NE(text.out.find("Bad packets set aside: 3"), std::string::npos) << text.out;
}

}  // namespace
