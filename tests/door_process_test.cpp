// The real program as a BBS runs it: a caller on a pseudo-terminal, real time.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/files.h"
#include "tests/support/door_harness.h"
#include "tests/support/door_process.h"
#include "tests/support/vterm_screen.h"

namespace {

using testing_support::CallerEnd;
using testing_support::Spawn;
using testing_support::TempDir;
using testing_support::VtScreen;
using testing_support::WaitForExit;
using Clock = std::chrono::steady_clock;

// The program under test: the one built here, or an installed one named by
// ZOLT_PROGRAM.
std::string ZoltPath() {
  const char* installed = std::getenv("ZOLT_PROGRAM");
  return installed != nullptr && *installed != '\0' ? installed : ZOLT_BINARY;
}

const char kDoorSys[] =
    "COM1:\n19200\n8\n2\n38400\nY\nN\nY\nY\nJOHN SMITH\nSPRINGFIELD, IL\n555-1234\n555-9876\n"
    "SECRET\n100\n12\n01/02/93\n2700\n45\nGR\n24\nN\n1,2,3\n1\n12/31/99\n17\nZ\n3\n9\n0\n10000\n"
    "\n";

struct Door {
  pid_t pid = -1;
  int line = -1;  // the door's end, kept open here to read its modes
  CallerEnd end;  // the caller's end of the line
  int& caller = end.fd;
  std::string& seen = end.seen;
  VtScreen& screen = end.screen;

  ~Door() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (line >= 0) close(line);
  }

  // Starts zolt with stdin/stdout on the line (FOSSIL mode) or, with
  // com_path, on /dev/null while the line is the serial device.
  void Start(const std::vector<std::string>& args, bool on_stdio) {
    ASSERT_EQ(openpty(&caller, &line, nullptr, nullptr, nullptr), 0);
    char name[128];
    ASSERT_EQ(ttyname_r(line, name, sizeof name), 0);
    const int caller_fd = caller;
    const int line_fd = line;
    pid = Spawn(ZoltPath(), args, [&] {
      const int null = open("/dev/null", O_RDWR);
      if (on_stdio) {
        dup2(line_fd, 0);
        dup2(line_fd, 1);
      } else {
        dup2(null, 0);
        dup2(null, 1);
        setenv("ZOLT_COM1", name, 1);
      }
      // The door must not hold the caller's end itself, or hanging up the
      // line would never reach it.
      close(caller_fd);
      if (line_fd > 1) close(line_fd);
      if (null > 1) close(null);
      unsetenv("ZOLT_CONSOLE");
    });
  }

  // Reads what the door sends until `text` has been seen (answering the
  // terminal probe as an ANSI terminal does) or the time runs out.
  bool WaitFor(const std::string& text, int seconds = 15) { return end.WaitFor(text, seconds); }
  void Send(const std::string& bytes) { end.Send(bytes); }
  // Waits for the door to end; -1 when it did not end in time.
  int Wait(int ms) { return WaitForExit(pid, ms, caller); }
};

struct DoorProcessTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    dir.Write("zolt.cfg", "door.sys\r\nThe Pie Shop\r\nSam\r\nSysop\r\n");
    dir.Write("DOOR.SYS", kDoorSys);  // bare line ends, upper-case name
    std::string message;
    ASSERT_TRUE(zolt::InitGameDirectory(dir.path(), message)) << message;
  }
};

TEST_F(DoorProcessTest, FossilSessionGreetsQuitsAndWritesTheDropFileBack) {
  Door door;
  door.Start({"zolt.cfg", "/FD"}, true);
  ASSERT_TRUE(door.WaitFor("Continue"));
  termios modes{};
  tcgetattr(door.line, &modes);
  EXPECT_EQ(modes.c_lflag & (ECHO | ICANON), 0u);  // raw while the door runs
  EXPECT_NE(door.screen.Row(23).find("Press (ENTER) to Continue"), std::string::npos);
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor("Alias = "));
  door.Send("Pieman\r");
  ASSERT_TRUE(door.WaitFor("Enter command: "));
  EXPECT_NE(door.screen.Row(1).find("Flanderoo BBS Game  Version 1.3"), std::string::npos);
  door.Send("q");
  ASSERT_TRUE(door.WaitFor("reloads."));
  EXPECT_EQ(door.Wait(5000), 0);
  const std::string back = dir.Read("DOOR.SYS");
  EXPECT_EQ(back.substr(0, 14), "COM1:\r\n19200\r\n");
  EXPECT_TRUE(back.find("\r\n2700\r\n45\r\nGR\r\n") != std::string::npos ||
              back.find("\r\n2700\r\n44\r\nGR\r\n") != std::string::npos)
      << back;
  tcgetattr(door.line, &modes);
  EXPECT_NE(modes.c_lflag & ECHO, 0u);  // given back as the BBS set it
}

// Both enrol from the same table read at start-up, so both pick slot 1; the
// second to save finds it taken and moves on.
TEST_F(DoorProcessTest, TwoNewcomersOnTwoNodesAtOnceAreBothKept) {
  std::string mary = kDoorSys;
  mary.replace(mary.find("JOHN SMITH"), 10, "MARY JONES");
  mary.replace(0, 5, "COM2:");
  ASSERT_EQ(mkdir(dir.File("node2").c_str(), 0755), 0);
  dir.Write("node2/DOOR.SYS", mary);
  dir.Write("zolt2.cfg", "node2/door.sys\r\nThe Pie Shop\r\nSam\r\nSysop\r\n");
  Door john, jones;
  john.Start({"zolt.cfg", "/FD"}, true);
  jones.Start({"zolt2.cfg", "/FD"}, true);
  for (auto [door, alias] : {std::pair{&john, "Pieman\r"}, std::pair{&jones, "Tartman\r"}}) {
    ASSERT_TRUE(door->WaitFor("Continue"));
    door->Send("\r");
    ASSERT_TRUE(door->WaitFor("Alias = "));
    door->Send(alias);
    ASSERT_TRUE(door->WaitFor("Enter command: "));
  }
  for (Door* door : {&john, &jones}) {
    door->Send("q");
    ASSERT_TRUE(door->WaitFor("reloads."));
    EXPECT_EQ(door->Wait(5000), 0);
  }
  zolt::PlayerFile file;
  const zolt::PlayerRecord first = file.Read(1), second = file.Read(2);
  EXPECT_EQ(zolt::TrimTrailing(first.RealName), "JOHN SMITH");
  EXPECT_EQ(zolt::TrimTrailing(first.Alias), "PIEMAN");
  EXPECT_EQ(zolt::TrimTrailing(second.RealName), "MARY JONES");
  EXPECT_EQ(zolt::TrimTrailing(second.Alias), "TARTMAN");
  EXPECT_EQ(first.Money, 75);  // each with the newcomer's gift
  EXPECT_EQ(second.Money, 75);
}

TEST_F(DoorProcessTest, CarrierLossEndsTheDoorWithinASecond) {
  Door door;
  door.Start({"zolt.cfg", "/FD"}, true);
  ASSERT_TRUE(door.WaitFor("Continue"));
  const auto dropped = Clock::now();
  close(door.caller);
  door.caller = -1;
  EXPECT_EQ(door.Wait(3000), 0);
  EXPECT_LT(Clock::now() - dropped, std::chrono::milliseconds(1000));
  EXPECT_NE(dir.Read("DOOR.SYS").find("JOHN SMITH\r\n"), std::string::npos);  // written back
}

// Times the process went to sleep of its own accord, from /proc; -1 if unknown.
long VoluntarySwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  return -1;
}

// A caller idle at a prompt costs nothing: the door sleeps until its next
// deadline (the port refresh at 50 s here) and still wakes at once for a
// hang-up.
TEST_F(DoorProcessTest, IdleDoorSleepsUntilItsDeadline) {
  Door door;
  door.Start({"zolt.cfg", "/FD"}, true);
  ASSERT_TRUE(door.WaitFor("Continue"));
  usleep(300000);  // the prompt's last writes
  const long before = VoluntarySwitches(door.pid);
  usleep(3000000);
  const long after = VoluntarySwitches(door.pid);
  ASSERT_GE(before, 0);
  EXPECT_LE(after - before, 1);  // a poll once a second would make 3
  const auto dropped = Clock::now();
  close(door.caller);
  door.caller = -1;
  EXPECT_EQ(door.Wait(3000), 0);
  EXPECT_LT(Clock::now() - dropped, std::chrono::milliseconds(1000));
}

TEST_F(DoorProcessTest, HangUpSignalEndsTheDoorAndWritesBack) {
  Door door;
  door.Start({"zolt.cfg", "/FD"}, true);
  ASSERT_TRUE(door.WaitFor("Continue"));
  kill(door.pid, SIGHUP);
  EXPECT_EQ(door.Wait(3000), 0);
  EXPECT_NE(dir.Read("DOOR.SYS").find("JOHN SMITH\r\n"), std::string::npos);
}

// A BBS that getty started on a serial line runs the door with that line as
// its terminal too: the terminal is the caller's, never the sysop's console.
TEST_F(DoorProcessTest, SerialLineThatIsAlsoTheTerminalGivesNoSysopKeys) {
  const std::string marker = dir.File("shell-ran");
  dir.Write("shell.sh", "#!/bin/sh\ntouch '" + marker + "'\n");
  chmod(dir.File("shell.sh").c_str(), 0755);
  Door door;
  ASSERT_EQ(openpty(&door.caller, &door.line, nullptr, nullptr, nullptr), 0);
  char name[128];
  ASSERT_EQ(ttyname_r(door.line, name, sizeof name), 0);
  const int caller_fd = door.caller;
  const int line_fd = door.line;
  const std::string shell = dir.File("shell.sh");
  door.pid = Spawn(ZoltPath(), {"zolt.cfg"}, [&] {
    dup2(line_fd, 0);
    dup2(line_fd, 1);
    close(caller_fd);
    if (line_fd > 1) close(line_fd);
    setenv("ZOLT_COM1", name, 1);
    setenv("SHELL", shell.c_str(), 1);
    unsetenv("ZOLT_CONSOLE");
  });
  ASSERT_TRUE(door.WaitFor("Continue"));
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor("Alias = "));
  door.Send("Pieman\r");
  ASSERT_TRUE(door.WaitFor("Enter command: "));
  door.Send("\x1b[15~");  // F5
  EXPECT_EQ(door.screen.Row(24).find("JOHN SMITH"), std::string::npos) << door.screen.Row(24);
  door.Send("q");
  ASSERT_TRUE(door.WaitFor("reloads."));
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_FALSE(dir.Exists("shell-ran"));
}

TEST_F(DoorProcessTest, SerialDeviceSession) {
  Door door;
  door.Start({"zolt.cfg"}, false);
  ASSERT_TRUE(door.WaitFor("Continue"));
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor("Alias = "));
  door.Send("quit\r");
  ASSERT_TRUE(door.WaitFor("reloads."));
  EXPECT_EQ(door.Wait(5000), 0);
}

// A drop file that says "local" while the door runs on a pseudo-terminal, as
// BBS packages run stdio doors: the caller is on stdio, with or without /FD.
// The caller gets the game, never the sysop's console: F5 (the sysop's shell)
// and the arrows (time) typed by the caller do nothing of the sort.
TEST_F(DoorProcessTest, LocalDropFileOnATerminalIsAStdioCaller) {
  std::string door_sys = kDoorSys;
  door_sys.replace(0, 5, "COM0:");
  const std::string marker = dir.File("shell-ran");
  dir.Write("shell.sh", "#!/bin/sh\ntouch '" + marker + "'\n");
  chmod(dir.File("shell.sh").c_str(), 0755);
  const char* old_shell = std::getenv("SHELL");
  const std::string saved = old_shell ? old_shell : "";
  setenv("SHELL", dir.File("shell.sh").c_str(), 1);
  bool enrolled = false;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"zolt.cfg"}, std::vector<std::string>{"zolt.cfg", "/FD"}}) {
    SCOPED_TRACE(args.size());
    dir.Write("DOOR.SYS", door_sys);
    Door door;
    door.Start(args, true);
    ASSERT_TRUE(door.WaitFor("Continue"));
    door.Send("\r");
    if (!enrolled) {
      ASSERT_TRUE(door.WaitFor("Alias = "));
      door.Send("Pieman\r");
      enrolled = true;
    }
    ASSERT_TRUE(door.WaitFor("Enter command: "));
    // Only the game's window: no sysop status lines on the caller's screen.
    EXPECT_EQ(door.screen.Row(24).find("JOHN SMITH"), std::string::npos) << door.screen.Row(24);
    EXPECT_EQ(door.seen.find("SysOp"), std::string::npos);
    door.Send("\x1b[15~\x1b[A\x1b[A");  // F5, Up, Up
    door.Send("q");
    ASSERT_TRUE(door.WaitFor("reloads.")) << door.screen.Row(22) << "|" << door.screen.Row(23);
    EXPECT_EQ(door.Wait(5000), 0);
    EXPECT_FALSE(dir.Exists("shell-ran"));
    const std::string back = dir.Read("DOOR.SYS");
    EXPECT_EQ(back.substr(0, 14), "COM0:\r\n19200\r\n");  // written back as read
    EXPECT_NE(back.find("\r\n2700\r\n4"), std::string::npos) << back;  // no minutes given
  }
  if (old_shell) setenv("SHELL", saved.c_str(), 1); else unsetenv("SHELL");
}

// The sysop's local game on a terminal of its own, started as from a shell:
// one whose controlling terminal it is (resizing it then signals the door),
// or with no controlling terminal at all.
struct LocalGame {
  CallerEnd sysop{true};  // the local console speaks UTF-8
  pid_t pid = -1;

  explicit LocalGame(int rows, bool controlling = false) {
    sysop.screen.Resize(rows, 80);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    int line = -1;
    if (openpty(&sysop.fd, &line, nullptr, nullptr, &size) != 0) return;
    const int sysop_fd = sysop.fd;
    pid = Spawn(ZoltPath(), {"zolt.cfg", "LOCAL"}, [&] {
      setsid();
      if (controlling) ioctl(line, TIOCSCTTY, 0);
      dup2(line, 0);
      dup2(line, 1);
      close(sysop_fd);
      if (line > 1) close(line);
      unsetenv("ZOLT_CONSOLE");
    });
    close(line);
  }
  ~LocalGame() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The sysop's local game in a terminal of the size most open at: the title
// and then the welcome alone in the door window, the first status line on
// row 24 (the help's second line in its place while Home holds it), and the
// whole screen drawn again when the terminal grows to 25 rows.
TEST_F(DoorProcessTest, LocalGameFitsA24RowTerminalAndFollowsItsSize) {
  LocalGame game(24, /*controlling=*/true);
  ASSERT_GT(game.pid, 0);
  CallerEnd& sysop = game.sysop;
  auto rows = [&] { return sysop.screen.Text(); };

  ASSERT_TRUE(sysop.WaitForScreen("Continue")) << rows();
  EXPECT_NE(rows().find("pie-throwing game"), std::string::npos) << rows();
  EXPECT_NE(sysop.screen.Row(24).find("(LOCAL) SysOp"), std::string::npos) << rows();
  EXPECT_EQ(sysop.screen.Row(24).find("Sec("), std::string::npos) << rows();

  sysop.Send("\r");
  ASSERT_TRUE(sysop.WaitForScreen("Alias =")) << rows();
  const std::string welcome = rows();
  EXPECT_NE(welcome.find("Welcome to the pie fight"), std::string::npos) << welcome;
  EXPECT_EQ(welcome.find("pie-throwing game"), std::string::npos) << welcome;  // no title left
  EXPECT_EQ(welcome.find("Every hit"), std::string::npos) << welcome;

  sysop.Send("\x1b[H");  // Home: the key help
  ASSERT_TRUE(sysop.WaitForScreen("F10=Chat")) << rows();
  EXPECT_NE(sysop.screen.Row(24).find("F3=Print"), std::string::npos) << rows();
  sysop.Send("\x1b[H");
  ASSERT_TRUE(sysop.WaitForScreen("(LOCAL) SysOp")) << rows();
  EXPECT_EQ(rows().find("F10=Chat"), std::string::npos) << rows();

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(ioctl(sysop.fd, TIOCSWINSZ, &size), 0);
  sysop.screen.Resize(25, 80);
  ASSERT_TRUE(sysop.WaitForScreen("HOME=Help", 5)) << rows();
  EXPECT_NE(sysop.screen.Row(25).find("Sec("), std::string::npos) << rows();
  EXPECT_NE(sysop.screen.Row(24).find("(LOCAL) SysOp"), std::string::npos) << rows();
  EXPECT_NE(rows().find("Welcome to the pie fight"), std::string::npos) << rows();

  sysop.Send("quit\r");
  EXPECT_EQ(WaitForExit(game.pid, 5000, sysop.fd), 0);
}

// A screen file that clears the whole screen (the newcomer's, here) leaves
// the status lines standing on the sysop's console, whatever its height.
TEST_F(DoorProcessTest, StatusLinesStandAfterAScreenFileThatClears) {
  for (int rows : {25, 24}) {
    SCOPED_TRACE(rows);
    std::remove(dir.File("ZOLPLAY.DAT").c_str());  // a newcomer each time
    std::string message;
    ASSERT_TRUE(zolt::InitGameDirectory(dir.path(), message)) << message;
    LocalGame game(rows);
    ASSERT_GT(game.pid, 0);
    CallerEnd& sysop = game.sysop;
    ASSERT_TRUE(sysop.WaitForScreen("Continue")) << sysop.screen.Text();
    sysop.Send("\r");
    ASSERT_TRUE(sysop.WaitForScreen("Welcome to the pie fight")) << sysop.screen.Text();
    sysop.WaitForScreen("never shown", 1);  // what a second brings
    EXPECT_NE(sysop.screen.Row(24).find("(LOCAL) SysOp"), std::string::npos) << sysop.screen.Text();
    if (rows == 25) {
      EXPECT_NE(sysop.screen.Row(25).find("HOME=Help"), std::string::npos) << sysop.screen.Text();
    }
    sysop.Send("\x1b");  // leave the alias prompt without a name
    sysop.Close();
    WaitForExit(game.pid, 3000);
  }
}

// The terminal of a local game goes away (a window closed, an ssh connection
// dropped): the game logs off as with the sysop's key, at once.
TEST_F(DoorProcessTest, LocalGameEndsWhenItsTerminalIsClosed) {
  LocalGame game(25);
  ASSERT_GT(game.pid, 0);
  ASSERT_TRUE(game.sysop.WaitForScreen("Continue")) << game.sysop.screen.Text();
  const auto closed = Clock::now();
  game.sysop.Close();
  EXPECT_EQ(WaitForExit(game.pid, 3000), 0);
  EXPECT_LT(Clock::now() - closed, std::chrono::milliseconds(1000));
}

}  // namespace
