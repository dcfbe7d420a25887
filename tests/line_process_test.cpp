// The real program on the lines today's Linux packages hand a door: a socket
// named in DOOR32.SYS or in DOOR.SYS line 1 with a telnet client on the other
// end, a connection back to the BBS's own server, stdio named in DOOR.SYS,
// and a UTF-8 terminal. Real sockets on the loopback, real time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/files.h"
#include "tests/support/door_harness.h"
#include "tests/support/door_process.h"
#include "tests/support/fixtures.h"
#include "tests/support/loopback.h"

namespace {

using testing_support::CallerEnd;
using testing_support::Spawn;
using testing_support::TempDir;
using testing_support::WaitForExit;
using Clock = std::chrono::steady_clock;

constexpr char kIac = '\xff';

using testing_support::Door32SysFor;
using testing_support::DoorSysFor;
using testing_support::Listener;
using testing_support::LoopbackPair;

// Reads what arrives within `ms`.
std::string Drain(int fd, int ms) {
  std::string out;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

struct LineProcessTest : ::testing::Test {
  TempDir dir;
  pid_t door = -1;
  pid_t client = -1;

  void SetUp() override {
    std::string message;
    ASSERT_TRUE(zolt::InitGameDirectory(dir.path(), message)) << message;
  }
  void TearDown() override {
    for (pid_t pid : {door, client})
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
  }
  void DropFile(const std::string& name, const std::string& contents) {
    dir.Write(name, contents);
    dir.Write("zolt.cfg", name + "\r\nThe Pie Shop\r\nSam\r\nSysop\r\n");
  }
  // The door as a BBS starts a socket door: nothing on stdin/stdout, the
  // caller's socket (if any) left open under its own number.
  void StartDoor(const std::vector<std::string>& args, int keep = -1) {
    door = Spawn(ZOLT_BINARY, args, [keep] {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      if (null > 2) close(null);
      if (keep >= 0) fcntl(keep, F_SETFD, 0);
      unsetenv("ZOLT_CONSOLE");
    });
  }
  // The door as a BBS starts a stdio door: stdin/stdout on the caller's
  // terminal; stderr, if given, into `err`.
  void StartOnTerminal(CallerEnd& caller, const std::vector<std::string>& args, int err = -1) {
    int line = -1;
    ASSERT_EQ(openpty(&caller.fd, &line, nullptr, nullptr, nullptr), 0);
    const int caller_fd = caller.fd;
    door = Spawn(ZOLT_BINARY, args, [=] {
      dup2(line, 0);
      dup2(line, 1);
      if (err >= 0) dup2(err, 2);
      close(line);
      close(caller_fd);
      unsetenv("ZOLT_CONSOLE");
    });
    close(line);
  }
  // Plays the opening screen, enrols and quits, as every caller can.
  void PlayAndQuit(CallerEnd& caller, const std::string& enter = "\r") {
    ASSERT_TRUE(caller.WaitFor("Continue")) << caller.seen;
    caller.Send(enter);
    ASSERT_TRUE(caller.WaitFor("Alias = "));
    caller.Send("Pieman" + enter);
    ASSERT_TRUE(caller.WaitFor("Enter command: "));
    EXPECT_NE(caller.screen.Row(1).find("Flanderoo BBS Game  Version 1.3"), std::string::npos);
    caller.Send("q");
    ASSERT_TRUE(caller.WaitFor("reloads."));
    EXPECT_EQ(WaitForExit(door, 5000, caller.fd), 0);
  }
};

// A real telnet client, a listener that first negotiates with it as a BBS
// does, then the door on the accepted socket that DOOR32.SYS names.
TEST_F(LineProcessTest, TelnetClientPlaysOnTheSocketDoor32SysNames) {
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client";
  // A byte 255 in a screen file is one data byte for the client.
  std::string screen = dir.Read("ZOLSCRN.ANS");
  screen.insert(0, "A\xff" "B\r\n");
  dir.Write("ZOLSCRN.ANS", screen);

  Listener bbs;
  CallerEnd caller;
  client = forkpty(&caller.fd, nullptr, nullptr, nullptr);
  ASSERT_GE(client, 0);
  if (client == 0) {
    execl("/usr/bin/telnet", "telnet", "127.0.0.1", std::to_string(bbs.port).c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  const int sock = bbs.Accept();
  ASSERT_GE(sock, 0);
  // Character mode, server echo: what the BBS settles before any door runs.
  const std::string ask = {kIac, '\xfb', '\x01', kIac, '\xfb', '\x03', kIac, '\xfd', '\x03'};
  ASSERT_EQ(write(sock, ask.data(), ask.size()), static_cast<ssize_t>(ask.size()));
  Drain(sock, 300);
  ASSERT_TRUE(caller.WaitFor("Escape character"));

  DropFile("door32.sys", Door32SysFor(2, sock));
  StartDoor({"zolt.cfg"}, sock);
  close(sock);

  ASSERT_TRUE(caller.WaitFor("Continue")) << caller.seen;
  EXPECT_NE(caller.seen.find("A\xff" "B"), std::string::npos);
  EXPECT_EQ(caller.seen.find("\xff\xff"), std::string::npos);
  EXPECT_NE(caller.screen.Row(23).find("Press (ENTER) to Continue"), std::string::npos);
  caller.Send("\r");  // the client sends CR NUL
  ASSERT_TRUE(caller.WaitFor("Alias = "));
  // The client's own command: from now on Enter goes as CR LF.
  caller.Send("\x1d");
  ASSERT_TRUE(caller.WaitFor("telnet> "));
  caller.Send("toggle crlf\r");
  ASSERT_TRUE(caller.WaitFor("<CR><LF>"));
  // The client flushes what is typed while it puts its terminal back in
  // character mode: type until the door echoes.
  for (int tries = 0; tries < 10 && !caller.WaitForScreen("Alias = P", 1); ++tries) caller.Send("P");
  ASSERT_TRUE(caller.WaitForScreen("Alias = P"));
  caller.Send("ieman\r");
  ASSERT_TRUE(caller.WaitFor("Enter command: "));
  EXPECT_NE(caller.screen.Row(4).find("PIEMAN"), std::string::npos) << caller.screen.Text();

  // The client goes away mid-game: the door ends within a second.
  const std::string before = dir.Read("door32.sys");
  kill(client, SIGKILL);
  waitpid(client, nullptr, 0);
  client = -1;
  const auto gone = Clock::now();
  EXPECT_EQ(WaitForExit(door, 3000), 0);
  EXPECT_LT(Clock::now() - gone, std::chrono::milliseconds(1000));
  EXPECT_EQ(dir.Read("door32.sys"), before);  // never written back
}

TEST_F(LineProcessTest, DoorSysNamesTheSocketOrStdio) {
  {
    SCOPED_TRACE("COM0:SOCKETn");
    int caller_fd = -1;
    int sock = -1;
    LoopbackPair(caller_fd, sock);
    ASSERT_GE(sock, 0);
    const std::string port = "COM0:SOCKET" + std::to_string(sock);
    DropFile("DOOR.SYS", DoorSysFor(port));
    StartDoor({"zolt.cfg"}, sock);
    close(sock);
    CallerEnd caller;
    caller.fd = caller_fd;
    PlayAndQuit(caller, "\r\n");
    EXPECT_EQ(dir.Read("DOOR.SYS").substr(0, port.size() + 2), port + "\r\n");
  }
  {
    SCOPED_TRACE("COM0:STDIO");
    DropFile("DOOR.SYS", DoorSysFor("COM0:STDIO"));
    CallerEnd caller;
    StartOnTerminal(caller, {"zolt.cfg"});
    ASSERT_TRUE(caller.WaitFor("Continue"));
    caller.Send("\r");
    ASSERT_TRUE(caller.WaitFor("Enter command: "));  // enrolled above
    caller.Send("q");
    ASSERT_TRUE(caller.WaitFor("reloads."));
    EXPECT_EQ(WaitForExit(door, 5000, caller.fd), 0);
    EXPECT_EQ(dir.Read("DOOR.SYS").substr(0, 12), "COM0:STDIO\r\n");
  }
}

TEST_F(LineProcessTest, ConnectsBackToTheBbsServer) {
  DropFile("DOOR32.SYS", Door32SysFor(0, -1));
  Listener bbs;
  StartDoor({"zolt.cfg", "/CONNECT=127.0.0.1:" + std::to_string(bbs.port)});
  CallerEnd caller;
  caller.fd = bbs.Accept();
  ASSERT_GE(caller.fd, 0);
  PlayAndQuit(caller);
}

// A line that is not the caller's ends start-up at once with the reason on
// the error report, and no byte goes to a descriptor that is not the caller's.
TEST_F(LineProcessTest, ALineThatIsNotTheCallersEndsStartUpCleanly) {
  int closed_port = 0;
  {
    Listener gone;
    closed_port = gone.port;
  }
  struct Case {
    const char* name;
    std::string door32;
    std::vector<std::string> args;
    const char* why;
  } cases[] = {
      {"terminal on fd 0", Door32SysFor(2, 0), {"zolt.cfg"}, "socket 0 is no caller"},
      {"closed descriptor", Door32SysFor(2, 57), {"zolt.cfg"}, "socket 57 is no caller"},
      {"refused", Door32SysFor(0, -1), {"zolt.cfg", "/CONNECT=127.0.0.1:" + std::to_string(closed_port)},
       "cannot connect to 127.0.0.1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropFile("DOOR32.SYS", c.door32);
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    CallerEnd caller;
    StartOnTerminal(caller, c.args, err[1]);
    close(err[1]);
    const auto started = Clock::now();
    EXPECT_EQ(WaitForExit(door, 10000), 0);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(6));
    EXPECT_NE(Drain(err[0], 100).find(c.why), std::string::npos);
    close(err[0]);
    EXPECT_NE(dir.Read("TSLINK.ERR").find(c.why), std::string::npos) << dir.Read("TSLINK.ERR");
    EXPECT_EQ(Drain(caller.fd, 100), "");  // the terminal on fd 0/1 got nothing
    dir.Write("TSLINK.ERR", "");
  }
}

// The three ways a stdio or socket caller reaches the door, the drop file
// written with bare line ends so that its writing back shows.
enum class Way { kSocket, kPipes, kTerminal };

const char* Named(Way way) {
  return way == Way::kSocket ? "socket" : way == Way::kPipes ? "pipes" : "terminal";
}

struct StalledCallerTest : LineProcessTest {
  // A caller who reads the door up to the start of a screen far longer than
  // the line holds, then stops reading.
  void StartAndStopReading(Way way, CallerEnd& caller) {
    dir.Write("ZOLSCRN.ANS", "LONG SCREEN\x1b[A" + std::string(1 << 20, 'x') + "\r\n");
    std::string door_sys = DoorSysFor(way == Way::kSocket ? "COM0:SOCKET#" : "COM0:STDIO");
    for (size_t at; (at = door_sys.find("\r\n")) != std::string::npos;) door_sys.erase(at, 1);
    if (way == Way::kSocket) {
      int sock = -1;
      LoopbackPair(caller.fd, sock);
      ASSERT_GE(sock, 0);
      // Buffers of their own size, so the screen cannot vanish into them.
      const int small = 16 * 1024;
      setsockopt(caller.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      door_sys.replace(door_sys.find('#'), 1, std::to_string(sock));
      DropFile("DOOR.SYS", door_sys);
      StartDoor({"zolt.cfg"}, sock);
      close(sock);
    } else if (way == Way::kPipes) {
      DropFile("DOOR.SYS", door_sys);
      int keys[2], screen[2];
      ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
      ASSERT_EQ(pipe2(screen, O_CLOEXEC), 0);
      door = Spawn(ZOLT_BINARY, {"zolt.cfg", "/FD"}, [&] {
        dup2(keys[0], 0);
        dup2(screen[1], 1);
        unsetenv("ZOLT_CONSOLE");
      });
      close(keys[0]);
      close(screen[1]);
      caller.fd = screen[0];
      caller.send_fd = keys[1];
    } else {
      DropFile("DOOR.SYS", door_sys);
      StartOnTerminal(caller, {"zolt.cfg", "/FD"});
    }
    ASSERT_TRUE(caller.WaitFor("LONG SCREEN")) << caller.seen;
  }
  bool WrittenBack() { return dir.Read("DOOR.SYS").find("\r\n") != std::string::npos; }
};

TEST_F(StalledCallerTest, SigtermOrSighupEndsTheDoorAtOnce) {
  for (Way way : {Way::kSocket, Way::kPipes, Way::kTerminal}) {
    for (int signal : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(Named(way)) + (signal == SIGTERM ? " SIGTERM" : " SIGHUP"));
      CallerEnd caller;
      StartAndStopReading(way, caller);
      ASSERT_EQ(WaitForExit(door, 500), -1);  // held in the send
      ASSERT_FALSE(WrittenBack());
      const auto sent = Clock::now();
      kill(door, signal);
      EXPECT_EQ(WaitForExit(door, 3000), 0);
      EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(1000));
      EXPECT_TRUE(WrittenBack()) << dir.Read("DOOR.SYS");
    }
  }
}

// The one test that takes a minute: the shipped bound, end to end. The ports'
// own tests show every kind of line keeping a shorter one.
TEST_F(StalledCallerTest, LeftAloneEndsAsOnCarrierLossAfterAMinute) {
  CallerEnd caller;
  StartAndStopReading(Way::kSocket, caller);
  const auto stopped = Clock::now();
  EXPECT_EQ(WaitForExit(door, 70000), 0);
  const auto took = Clock::now() - stopped;
  EXPECT_GE(took, std::chrono::seconds(59));
  EXPECT_LT(took, std::chrono::seconds(63));
  EXPECT_TRUE(WrittenBack()) << dir.Read("DOOR.SYS");
}

// The sysop's console (ZOLT_CONSOLE) is a terminal nobody reads while a
// screen far longer than it holds goes by: the caller's game goes on, and
// once the sysop's terminal reads again it shows the door's screen whole.
TEST_F(LineProcessTest, AConsoleNobodyReadsHoldsNothingAndIsDrawnWholeOnceRead) {
  dir.Write("ZOLSCRN.ANS", "LONG SCREEN\x1b[A" + std::string(1 << 20, 'x') + "\r\n");
  DropFile("DOOR.SYS", DoorSysFor("COM1:"));
  CallerEnd sysop(/*utf8=*/true);
  int console = -1;
  ASSERT_EQ(openpty(&sysop.fd, &console, nullptr, nullptr, nullptr), 0);
  char console_path[128];
  ASSERT_EQ(ttyname_r(console, console_path, sizeof console_path), 0);
  close(console);
  CallerEnd caller;
  int line = -1;
  ASSERT_EQ(openpty(&caller.fd, &line, nullptr, nullptr, nullptr), 0);
  const int caller_fd = caller.fd, sysop_fd = sysop.fd;
  door = Spawn(ZOLT_BINARY, {"zolt.cfg", "/FD"}, [&] {
    dup2(line, 0);
    dup2(line, 1);
    close(line);
    close(caller_fd);
    close(sysop_fd);
    setenv("ZOLT_CONSOLE", console_path, 1);
  });
  close(line);

  ASSERT_TRUE(caller.WaitFor("Continue", 10)) << caller.seen.size();
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("Alias = "));
  caller.Send("Pieman\r");
  ASSERT_TRUE(caller.WaitFor("Enter command: "));

  ASSERT_TRUE(sysop.WaitForScreen("Enter command:", 5)) << sysop.screen.Text();
  EXPECT_NE(sysop.screen.Row(1).find("Flanderoo BBS Game"), std::string::npos) << sysop.screen.Text();
  EXPECT_NE(sysop.screen.Row(24).find("JOHN SMITH"), std::string::npos) << sysop.screen.Text();
  EXPECT_EQ(sysop.screen.Text().find("xxxxxxxxxx"), std::string::npos) << sysop.screen.Text();

  caller.Send("q");
  ASSERT_TRUE(caller.WaitFor("reloads."));
  EXPECT_EQ(WaitForExit(door, 5000, caller.fd), 0);
}

// A UTF-8 terminal: the box and block characters stand at the columns their
// CP437 bytes would, and what the caller types in UTF-8 arrives as CP437
// (a typographic apostrophe as the plain one the prompt takes).
TEST_F(LineProcessTest, Utf8CallerSeesBlocksAtTheirColumns) {
  DropFile("DOOR.SYS", DoorSysFor("COM1:"));
  CallerEnd caller(/*utf8=*/true);
  StartOnTerminal(caller, {"zolt.cfg", "/FD", "/UTF8"});
  ASSERT_TRUE(caller.WaitFor("Continue"));
  // "            \xDC\xDC\xDC\xDC\xDC  \xDC\xDC\xDC\xDC" on row 2, "\xDB" further down.
  for (int col = 13; col <= 17; ++col) EXPECT_EQ(caller.screen.Char(2, col), U'\u2584') << col;
  EXPECT_EQ(caller.screen.Char(2, 18), U' ');
  EXPECT_EQ(caller.screen.Char(3, 17), U'\u2580');
  EXPECT_EQ(caller.screen.Char(3, 20), U'\u2588');
  EXPECT_NE(caller.screen.Row(23).find("Press (ENTER) to Continue"), std::string::npos);
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("Alias = "));
  const int col = caller.screen.CursorCol();
  caller.Send("O\xe2\x80\x99" "B");  // "O’B"
  ASSERT_TRUE(caller.WaitForScreen("Alias = O'B")) << caller.screen.Text();
  EXPECT_EQ(caller.screen.Char(caller.screen.CursorRow(), col + 1), U'\'');
  EXPECT_EQ(caller.screen.CursorCol(), col + 3);
}

}  // namespace
