// Whole visits of the door on three boards of a league, each with its own
// game directory and a real binkd: a caller at one board throws at another
// board's player, the throw leaves when the visit quits, the target's board
// takes what the thrower was shown, and the victim hears of it once.
#include <pty.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "admin/commands.h"
#include "game/files.h"
#include "game/league_play.h"
#include "game/state.h"
#include "league/exchange.h"
#include "league/spool.h"
#include "tests/support/binkd_node.h"
#include "tests/support/camera.h"
#include "tests/support/door_harness.h"
#include "tests/support/door_process.h"
#include "tests/support/fixtures.h"
#include "tests/support/league_boards.h"

namespace {

using testing_support::BinkdNode;
using testing_support::TempDir;
namespace fs = std::filesystem;

constexpr const char* kHub = testing_support::kLeagueHub;

struct Here {
  std::string was = fs::current_path().string();
  ~Here() { fs::current_path(was); }
};

using Script = std::vector<std::pair<std::string, std::string>>;

// A caller's visit at a board: the door harness in the board's game directory.
struct Caller {
  Here here;
  testing_support::DoorHarness h;
  zolt::Game g{h.door};
  Caller(const fs::path& game, const std::string& user, const Script& script) {
    fs::current_path(game);
    h.RemoteAnsiCaller();
    h.door.s.UserName = user;
    for (const auto& [trigger, reply] : script) h.port.Answer(trigger, reply);
  }
  int Visit() {
    const int code = h.Run([&] { zolt::PlayVisit(g); });
    EXPECT_EQ(h.port.sent.find("time has expired"), std::string::npos) << "the script ran out before the quit";
    return code;
  }
  size_t Count(const std::string& text) const {
    size_t n = 0;
    for (size_t at = 0; (at = h.port.sent.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
  }
};

struct Shown {
  int hits = -1, misses = -1, points = -1, own = -1;
};

Shown ThrowShown(const std::string& sent) {
  std::smatch m;
  Shown s;
  if (std::regex_search(sent, m, std::regex("HITS = +(-?\\d+)  MISS = +(-?\\d+)  Target damage = +(-?\\d+) Your damage = +(-?\\d+)"))) {
    s.hits = std::stoi(m[1]);
    s.misses = std::stoi(m[2]);
    s.points = std::stoi(m[3]);
    s.own = std::stoi(m[4]);
  }
  return s;
}

using Board = testing_support::LeagueBoard;

struct LeagueDoor : ::testing::Test {
  TempDir root;
  std::map<int, Board> boards;
  int64_t now = 0;

  void SetUp() override {
    if (access(testing_support::kBinkd, X_OK) != 0)
      GTEST_SKIP() << testing_support::kBinkd << " is missing: scripts/deps installs the Debian package binkd";
    // The league's clock starts where the door's fake clock does.
    std::tm start{};
    start.tm_year = 2026 - 1900;
    start.tm_mon = 11;
    start.tm_mday = 12;
    start.tm_hour = 15;
    start.tm_isdst = -1;
    now = static_cast<int64_t>(mktime(&start));
    testing_support::MakeLeagueBoards(root.path(), boards, [this](int id, std::vector<std::string> args) {
      return AdmRun(id, std::move(args));
    });
    if (HasFatalFailure()) return;
    Add(1, "HUGH BOSS", "BOSS", 50);
    Add(2, "PAT SMITH", "PIEMAN", 100);
    Adm(2, {"set", "PIEMAN", "pies2=50", "pies3=50"});
    Adm(1, {"set", "BOSS", "pies2=50"});
    Add(3, "TERRY JONES", "TARGET", 500);
    Add(3, "OLIVE OTHER", "OTHER", 40);
    Add(3, "GARY GONE", "GONER", 300);
    Settle();
  }

  void TearDown() override {
    for (auto& [id, b] : boards)
      if (b.binkd) b.binkd->Stop();
  }

  // zoltadm at a board: its exit status and what it said.
  std::pair<int, std::string> AdmRun(int id, std::vector<std::string> args) {
    Here here;
    std::ostringstream out, err;
    std::istringstream in;
    admin::Io io{out, err, in, false, core::DateTime{.year = 2026, .month = 12, .day = 12}, now};
    args.insert(args.begin(), {"-C", boards[id].game.string()});
    const int status = admin::Run(args, io);
    return {status, status == 0 ? out.str() : out.str() + err.str()};
  }

  std::string Adm(int id, std::vector<std::string> args) {
    const auto [status, out] = AdmRun(id, std::move(args));
    EXPECT_EQ(status, 0) << out;
    return out;
  }

  void Add(int id, const std::string& name, const std::string& alias, int score) {
    Adm(id, {"add", name, alias});
    Adm(id, {"set", alias, "score=" + std::to_string(score)});
  }

  zolt::PlayerRecord Player(int id, const std::string& alias) {
    Here here;
    fs::current_path(boards[id].game);
    zolt::PlayerFile file;
    for (int slot = 1; slot <= zolt::kSlots; ++slot) {
      const zolt::PlayerRecord r = file.Read(slot);
      if (zolt::TrimTrailing(r.Alias) == alias) return r;
    }
    ADD_FAILURE() << alias << " is not at board " << id;
    return {};
  }

  league::State StateOf(int id) { return league::Board(boards[id].game.string()).state(); }

  // Rounds of league out, the members' polls and league in until nothing is
  // left in flight.
  void Settle() {
    for (int n = 1; n <= 8; ++n) {
      for (int id : {1, 2, 3}) Adm(id, {"league", "out"});
      for (int id : {2, 3}) ASSERT_TRUE(boards[id].binkd->PollOnce(kHub)) << boards[id].binkd->Log();
      for (int id : {1, 2, 3}) Adm(id, {"league", "in"});
      now += 60;
      const league::State hub = StateOf(1);
      bool quiet = true;
      for (int id : {1, 2, 3}) {
        const league::State s = StateOf(id);
        quiet = quiet && s.table == hub.table;
        for (const auto& [peer, l] : s.links) quiet = quiet && l.pending.empty() && l.outbox.empty();
      }
      if (quiet) return;
    }
    ADD_FAILURE() << "the league did not settle";
  }

  // A caller at Alpha (or the hub) throws 20 pies of kind 2 at the Beta player found by
  // `name`, and quits unless the carrier drops first.
  Script ThrowAt(const std::string& name) {
    return {{"Continue", "\r"},
            {"Enter command: ", "b"},
            {"Enter command: ", "C"},
            {"Enter BBS NUMBER (Q)uit  ", "2\r"},  // Hub BBS is 1, Beta BBS 2
            {"Continue", "\r"},
            {"Enter target NUMBER or NAME (Q)uit  ", name + "\r"},
            {"ENTER  Y/N/Q:   ", "Y\r"},
            {"Enter Pie number to throw: or (Q)uit ", "2\r"},
            {"Enter number of pies to throw: or (*) = ALL, (Q)uit ", "20\r"},
            {"HIT ENTER ", "\r"},
            {"Enter Pie number to throw: or (Q)uit ", "Q\r"},
            {"Enter command: ", "R"},
            {"Enter command: ", "Q"}};
  }

  std::vector<fs::path> Spooled(int id) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(boards[id].spool)) files.push_back(e.path());
    return files;
  }

  std::vector<zolt::DayLogEntry> DayLog(int id) {
    Here here;
    fs::current_path(boards[id].game);
    zolt::SlotFile file(zolt::kLogFile);
    return zolt::FindDayLog([&](int n) { return file.Read(n); }, "261212");
  }
};

TEST_F(LeagueDoor, AThrowAtAnotherBoardLandsAsShownAndItsVictimHearsOnce) {
  Shown shown;
  {
    Caller pat(boards[2].game, "PAT SMITH",
               {{"Continue", "\r"}, {"Enter command: ", "B"}, {"Enter command: ", "S"}, {"Continue", "\r"}});
    // Then on in the league menu as ThrowAt goes from there.
    const Script rest = ThrowAt("tar");
    for (size_t i = 2; i < rest.size(); ++i) pat.h.port.Answer(rest[i].first, rest[i].second);
    testing_support::Camera cam(pat.h, "Continue");
    EXPECT_EQ(pat.Visit(), 0);
    // The main menu's league line, and the whole league's standings by score.
    EXPECT_NE(pat.h.port.sent.find(" (B)BS league"), std::string::npos);
    ASSERT_GE(cam.shots.size(), 2u);
    const auto& rows = cam.shots[1].rows;
    EXPECT_EQ(rows[3].substr(0, 33), "NBR   NAME                  BBS  ");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"TARGET", "Beta BBS"}, {"GONER", "Beta BBS"}, {"PIEMAN", "Alpha BBS"}, {"BOSS", "Hub BBS"}, {"OTHER", "Beta BBS"}};
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(rows[4 + i].substr(0, 6 + want[i].first.size()), " " + std::to_string(i + 1) + "    " + want[i].first);
      EXPECT_EQ(rows[4 + i].substr(28, want[i].second.size()), want[i].second) << rows[4 + i];
    }
    EXPECT_EQ(rows[4 + want.size()], "");
    shown = ThrowShown(pat.h.port.sent);
  }
  ASSERT_GT(shown.hits, 0);
  EXPECT_EQ(shown.hits + shown.misses, 20);
  EXPECT_EQ(shown.points, shown.hits * 10);  // the league's points: the defaults
  const zolt::PlayerRecord pieman = Player(2, "PIEMAN");
  EXPECT_EQ(pieman.Score, 100 + shown.hits * 10 - shown.misses * 5);
  EXPECT_EQ(pieman.Pies[2], 30);

  // Quitting wrote the throw into binkd's outbound: no cron run needed.
  EXPECT_EQ(Spooled(2).size(), 1u);
  EXPECT_EQ(Player(3, "TARGET").Score, 500);
  Settle();
  EXPECT_EQ(Player(3, "TARGET").Score, 500 - shown.points);

  // Both boards' day reports name the other board's player with the board.
  bool thrown = false, taken = false;
  for (const zolt::DayLogEntry& e : DayLog(2))
    thrown = thrown || (zolt::TrimTrailing(e.Target) == "TARGET@BETA" && e.Damage == shown.points);
  for (const zolt::DayLogEntry& e : DayLog(3))
    taken = taken || (zolt::TrimTrailing(e.Thrower) == "PIEMAN@ALPHA" && zolt::TrimTrailing(e.Target) == "TARGET" &&
                      e.Damage == shown.points);
  EXPECT_TRUE(thrown);
  EXPECT_TRUE(taken);

  // The thrower's board hears back: the members and the news.
  {
    Caller pat(boards[2].game, "PAT SMITH",
               {{"Continue", "\r"}, {"Enter command: ", "B"}, {"Enter command: ", "M"}, {"Continue", "\r"},
                {"Enter command: ", "N"}, {"Continue", "\r"}, {"Enter command: ", "R"}, {"Enter command: ", "Q"}});
    testing_support::Camera cam(pat.h, "Continue");
    EXPECT_EQ(pat.Visit(), 0);
    ASSERT_EQ(cam.shots.size(), 3u);
    const auto& members = cam.shots[1].rows;
    EXPECT_EQ(members[4].substr(0, 13), "Hub BBS (hub)");
    EXPECT_EQ(members[4].substr(49, 10), "12-12-2026") << members[4];
    EXPECT_EQ(members[5].substr(0, 9), "Alpha BBS");
    EXPECT_EQ(members[5].substr(49), "this BBS");
    EXPECT_EQ(members[6].substr(0, 8), "Beta BBS");
    EXPECT_EQ(members[6].substr(37, 2), " 3") << members[6];
    std::string news;
    for (const std::string& row : cam.shots[2].rows) news += row + "\n";
    EXPECT_NE(news.find("PIEMAN@Alpha BBS hit TARGET with " + std::to_string(shown.hits) + " pies for " +
                        std::to_string(shown.points) + " points."),
              std::string::npos)
        << news;
  }

  const std::string notice = "PIEMAN of Alpha BBS hit you with " + std::to_string(shown.hits) + " pies for " +
                             std::to_string(shown.points) + " points!";
  for (int visit = 1; visit <= 2; ++visit) {
    Script script = {{"Continue", "\r"}};
    if (visit == 1) script.push_back({"Continue", "\r"});
    script.push_back({"Enter command: ", "Q"});
    Caller terry(boards[3].game, "TERRY JONES", script);
    EXPECT_EQ(terry.Visit(), 0);
    EXPECT_EQ(terry.Count(notice), visit == 1 ? 1u : 0u) << "visit " << visit;
  }
}

TEST_F(LeagueDoor, APlayerDeletedMeanwhileTakesNothingAndALostCarrierSendsNothing) {
  {
    Caller pat(boards[2].game, "PAT SMITH", ThrowAt("gon"));
    EXPECT_EQ(pat.Visit(), 0);
    ASSERT_GT(ThrowShown(pat.h.port.sent).points, 0);
  }
  ASSERT_EQ(Spooled(2).size(), 1u);
  Adm(3, {"delete", "GONER"});
  const int64_t throws = StateOf(2).next_throw;
  {
    // The caller throws, then the line drops at the next prompt.
    Script script = ThrowAt("oth");
    script.resize(10);
    ASSERT_EQ(script.back().first, "HIT ENTER ");
    Caller pat(boards[2].game, "PAT SMITH", script);
    pat.h.port.DropCarrierAt(60);
    pat.Visit();
    ASSERT_GT(ThrowShown(pat.h.port.sent).points, 0);
  }
  EXPECT_EQ(Spooled(2).size(), 1u) << "only the first visit's throw";
  EXPECT_EQ(StateOf(2).next_throw, throws);
  Settle();
  EXPECT_EQ(Player(3, "OTHER").Score, 40);
  EXPECT_EQ(Player(3, "TARGET").Score, 500);
  bool told = false;
  for (const league::News& n : StateOf(3).news) {
    EXPECT_EQ(n.text.find(" points."), std::string::npos) << "nothing landed: " << n.text;
    told = told || n.text.find("threw at GONER, who has left the game") != std::string::npos;
  }
  EXPECT_TRUE(told) << "the news says so";
  const fs::path hits = boards[3].game / zolt::kLeagueHitsFile;
  EXPECT_TRUE(!fs::exists(hits) || fs::file_size(hits) == 0);
}

// The real program on a pseudo-terminal, as a BBS runs it with /FD: the
// caller's throw leaves with the quit, and the target's board takes exactly
// what the caller's screen showed.
TEST_F(LeagueDoor, TheRealDoorOnATerminalThrowsAtAnotherBoard) {
  const fs::path node = boards[2].game.parent_path() / "node1";
  fs::create_directories(node);
  {
    std::ofstream(node / "DOOR.SYS", std::ios::binary) << testing_support::DoorSysFor("COM1:", "PAT SMITH");
    std::ofstream(boards[2].game / "door.cfg", std::ios::binary)
        << (node / "DOOR.SYS").string() << "\r\nAlpha BBS\r\nSam\r\nSysop\r\n";
  }
  testing_support::CallerEnd caller;
  int line = -1;
  ASSERT_EQ(openpty(&caller.fd, &line, nullptr, nullptr, nullptr), 0);
  const int caller_fd = caller.fd;
  const std::string game = boards[2].game.string();
  pid_t door = testing_support::Spawn(ZOLT_BINARY, {"door.cfg", "/FD"}, [&] {
    if (chdir(game.c_str()) != 0) _exit(126);
    dup2(line, 0);
    dup2(line, 1);
    close(line);
    close(caller_fd);
  });
  close(line);
  // Each prompt is looked for after the keys that answered the one before.
  size_t from = 0;
  const auto step = [&](const std::string& wait, const std::string& keys) {
    ASSERT_TRUE(caller.WaitFor(wait, 15, from)) << wait << "\n" << caller.screen.Text();
    from = caller.seen.size();
    caller.Send(keys);
  };
  for (const auto& [wait, keys] : ThrowAt("tar")) step(wait, keys);
  EXPECT_TRUE(caller.WaitFor("reloads."));
  EXPECT_EQ(testing_support::WaitForExit(door, 10000, caller.fd), 0);
  const Shown shown = ThrowShown(caller.seen);
  ASSERT_GE(shown.hits, 0) << caller.seen;
  EXPECT_EQ(shown.hits + shown.misses, 20);
  EXPECT_EQ(Player(2, "PIEMAN").Score, 100 + shown.hits * 10 - shown.misses * 5);
  EXPECT_EQ(Spooled(2).size(), 1u);
  Settle();
  EXPECT_EQ(Player(3, "TARGET").Score, 500 - shown.points);
}

// The hub's callers play too: their throws go straight to the target's board.
TEST_F(LeagueDoor, TheHubsCallerThrowsAsWell) {
  Shown shown;
  {
    Caller hugh(boards[1].game, "HUGH BOSS", ThrowAt("oth"));  // Alpha BBS is 1, Beta BBS 2 here too
    EXPECT_EQ(hugh.Visit(), 0);
    shown = ThrowShown(hugh.h.port.sent);
  }
  ASSERT_GT(shown.points, 0);
  Settle();
  EXPECT_EQ(Player(3, "OTHER").Score, 40 - shown.points);
  EXPECT_EQ(Player(1, "BOSS").Score, 50 + shown.hits * 10 - shown.misses * 5);
}

}  // namespace
