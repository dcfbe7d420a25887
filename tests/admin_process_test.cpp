// zoltadm as the sysop runs it, beside a door that is playing.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/files.h"
#include "tests/support/door_harness.h"
#include "tests/support/door_process.h"

namespace {

using testing_support::CallerEnd;
using testing_support::Spawn;
using testing_support::TempDir;
using testing_support::WaitForExit;

struct Tool {
  int status = -1;
  std::string out, err;
};

// Runs the built zoltadm with stdin from /dev/null (no terminal), its output
// kept in files of the directory.
Tool RunTool(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string out = dir.File("tool.out"), err = dir.File("tool.err");
  pid_t pid = Spawn(ZOLTADM_BINARY, args, [&] {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
  });
  Tool t;
  t.status = WaitForExit(pid, 10000);
  t.out = dir.Read("tool.out");
  t.err = dir.Read("tool.err");
  unlink(out.c_str());
  unlink(err.c_str());
  return t;
}

std::string Today() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[8];
  std::strftime(buf, sizeof buf, "%y%m%d", &local);
  return buf;
}

const char kDoorSys[] =
    "COM1:\n19200\n8\n2\n38400\nY\nN\nY\nY\nJOHN SMITH\nSPRINGFIELD, IL\n555-1234\n555-9876\n"
    "SECRET\n100\n12\n01/02/93\n2700\n45\nGR\n24\nN\n1,2,3\n1\n12/31/99\n17\nZ\n3\n9\n0\n10000\n"
    "\n";

struct AdminProcessTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    dir.Write("zolt.cfg", "door.sys\r\nThe Pie Shop\r\nSam\r\nSysop\r\n");
    dir.Write("DOOR.SYS", kDoorSys);
    std::string message;
    ASSERT_TRUE(zolt::InitGameDirectory(dir.path(), message)) << message;
  }
  void Put(int slot, const std::string& name, const std::string& alias, int32_t score, int16_t money) {
    zolt::PlayerFile file;
    zolt::PlayerRecord r = file.Read(slot);
    r.RealName = zolt::Padded(name, 30);
    r.Alias = zolt::Padded(alias, 20);
    r.Score = score;
    r.Money = money;
    r.LastDate = Today();  // played today already: no allowance to muddle the sums
    file.Write(slot, r);
  }
  zolt::PlayerRecord Slot(int slot) {
    zolt::PlayerFile file;
    return file.Read(slot);
  }
};

// The sysop changes a player who is in the middle of a visit. The door's save
// at the end keeps the sysop's score with the visit's own change added, and
// puts back the fields the visit holds; another player's change stays whole.
TEST_F(AdminProcessTest, SetWhileThePlayerIsInTheGame) {
  Put(1, "JOHN SMITH", "PIEMAN", 300, 100);
  Put(2, "BOB JONES", "BOB", 50, 20);
  CallerEnd caller;
  int line = -1;
  ASSERT_EQ(openpty(&caller.fd, &line, nullptr, nullptr, nullptr), 0);
  const int caller_fd = caller.fd, line_fd = line;
  pid_t door = Spawn(ZOLT_BINARY, {"zolt.cfg", "/FD"}, [&] {
    dup2(line_fd, 0);
    dup2(line_fd, 1);
    close(caller_fd);
    close(line_fd);
    unsetenv("ZOLT_CONSOLE");
  });
  close(line);
  ASSERT_TRUE(caller.WaitFor("Continue"));
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("Enter command: "));
  // The visit sells 40 points for 40 dollars: score 260, money 140 in the door.
  caller.Send("L");
  ASSERT_TRUE(caller.WaitFor("Points to sell: "));
  caller.Send("40\r");
  ASSERT_TRUE(caller.WaitForScreen("YOUR Score:  260   Money =  140"));

  const Tool set = RunTool(dir, {"-C", dir.path(), "set", "pieman", "score=1000", "money=900", "pies1=7"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("PIEMAN (slot 1): score 300 -> 1000, money 100 -> 900, pies1 0 -> 7"), std::string::npos)
      << set.out;
  EXPECT_NE(set.out.find("Note: PIEMAN played today."), std::string::npos);
  ASSERT_EQ(RunTool(dir, {"-C", dir.path(), "set", "BOB", "money=555"}).status, 0);
  EXPECT_EQ(Slot(1).Score, 1000);

  caller.Send("q");
  ASSERT_TRUE(caller.WaitFor("reloads."));
  EXPECT_EQ(WaitForExit(door, 5000, caller.fd), 0);
  if (door > 0) kill(door, SIGKILL), waitpid(door, nullptr, 0);
  const zolt::PlayerRecord pie = Slot(1);
  EXPECT_EQ(pie.Score, 1000 - 40);  // the sysop's score, moved by the visit's sale
  EXPECT_EQ(pie.Money, 140);        // the visit's own
  EXPECT_EQ(pie.Pies[1], 0);
  EXPECT_EQ(Slot(2).Money, 555);
}

TEST_F(AdminProcessTest, HelpAndAQuestionNobodyCanAnswer) {
  const Tool help = RunTool(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: zoltadm [-C DIR] COMMAND", 0), 0u);
  Put(1, "JOHN SMITH", "PIEMAN", 300, 100);
  const std::string before = dir.Read(zolt::kPlayerFile);
  // No terminal to ask on (cron, a script): new-game wants --yes.
  const Tool refused = RunTool(dir, {"-C", dir.path(), "new-game"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("give --yes"), std::string::npos) << refused.err;
  EXPECT_EQ(dir.Read(zolt::kPlayerFile), before);
  const Tool missing = RunTool(dir, {"-C", dir.File("nowhere"), "players"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "zoltadm: " + dir.File("nowhere") + ": No such file or directory\n");
}

}  // namespace
