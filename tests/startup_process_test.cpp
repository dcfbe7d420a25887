// The real program as a sysop first meets it: start-up that fails, on the
// door's own terminal and on stderr, and lines that end before the game has
// begun. Real processes on pseudo-terminals and loopback sockets, real time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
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

// Everything that has arrived on fd so far, without waiting.
std::string TakeWaiting(int fd) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Reads fd until it ends or `ms` have passed.
std::string ReadUntilEnd(int fd, int ms) {
  std::string out;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// What must show on the door's terminal, in order: text at a row and column.
struct Shown {
  int row;
  int col;
  std::string text;
};

// A start-up that fails, as the sysop tries the door by hand or as a BBS
// runs it on stdio without /FD.
struct FailCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // name, contents (config included)
  std::vector<std::string> args;
  std::vector<Shown> shown;
  int min_ms;              // the pauses of the screens
  std::string err;         // the stderr line, {dir} standing for the case's directory
  bool err_on_terminal = false;  // stderr is the door's terminal too
};

std::string Config(const std::string& drop) { return drop + "\r\nThe Pie Shop\r\nSam\r\nSysop\r\n"; }

std::string Expand(std::string text, const std::string& dir) {
  for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
    text.replace(at, 5, dir);
  return text;
}

// One failing door on a terminal of its own.
struct FailingDoor {
  const FailCase* c = nullptr;
  std::string dir;
  CallerEnd term{/*utf8=*/true};
  int line = -1;  // the door's side, held so what stays queued there can be seen
  int err = -1;
  pid_t pid = -1;
  Clock::time_point started;
  size_t next = 0;      // the next screen to be seen
  bool typed = false;
  std::string stderr_text;
  int code = -2;
  long ms = 0;

  ~FailingDoor() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (int fd : {line, err})
      if (fd >= 0) close(fd);
  }

  void Start(const std::string& program) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&term.fd, &line, nullptr, nullptr, &size), 0);
    // Keys typed before the door starts wait for it on its terminal.
    term.Send("q\r\x1b[15~");
    int pipe_fds[2] = {-1, -1};
    if (!c->err_on_terminal) {
      ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    }
    const int tty = line;
    const int master = term.fd;
    const int err_write = pipe_fds[1];
    const std::string where = dir;
    started = Clock::now();
    pid = Spawn(program, c->args, [=] {
      if (chdir(where.c_str()) != 0) _exit(126);
      dup2(tty, 0);
      dup2(tty, 1);
      dup2(err_write >= 0 ? err_write : tty, 2);
      close(master);
      unsetenv("ZOLT_CONSOLE");
    });
    if (pipe_fds[1] >= 0) close(pipe_fds[1]);
    err = pipe_fds[0];
  }

  // Takes in what the door showed; true once it has ended.
  bool Pump() {
    const std::string bytes = TakeWaiting(term.fd);
    term.seen += bytes;
    term.screen.Feed(bytes);
    while (next < c->shown.size()) {
      const Shown& s = c->shown[next];
      const std::string row = term.screen.Row(s.row);
      if (row.size() < static_cast<size_t>(s.col - 1) || row.compare(s.col - 1, s.text.size(), s.text) != 0)
        break;
      ++next;
      // Typed while the door shows its first message: never echoed.
      if (!typed) term.Send("xyzzy\r");
      typed = true;
    }

    if (err >= 0) stderr_text += TakeWaiting(err);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    pid = -1;
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const std::string rest = ReadUntilEnd(term.fd, 200);
    term.seen += rest;
    term.screen.Feed(rest);
    if (err >= 0) stderr_text += ReadUntilEnd(err, 200);
    return true;
  }
};

const std::vector<Shown> kMissingDropFile = {{19, 20, "Error reading System File!!"},
                                             {20, 20, "File not found  Aborting......."}};

// Without /FD the door's terminal shows every start-up failure as the sysop's
// screen would, with its pauses, while no key is read from it: keys typed
// before and during start-up neither echo nor cut a pause short, and none is
// left behind for whoever reads the terminal next. Each failure has one line
// on stderr naming what failed, the full path and the system's reason.
TEST(StartupProcess, FailuresShowOnTheDoorsTerminalAndOneLineOnStderr) {
  const char* kinds[] = {"PCBOARD.SYS", "DOOR.SYS", "CALLINFO.BBS", "CHAIN.TXT", "DORINFO1.DEF",
                         "SFDOORS.DAT", "GTUSER.BBS", "TRIBBS.SYS", "DOOR32.SYS"};
  const std::string no_such = ": No such file or directory\n";
  std::vector<FailCase> cases;
  for (const char* kind : kinds) {
    cases.push_back({kind, {{"zolt.cfg", Config(std::string("node1/") + kind)}}, {"zolt.cfg"},
                     kMissingDropFile, 6000,
                     std::string("zolt: cannot read the drop file {dir}/node1/") + kind + no_such});
  }
  cases.push_back({"USERINFO.DAT without its DOOR.SYS",
                   {{"zolt.cfg", Config("node1/USERINFO.DAT")}, {"node1/USERINFO.DAT", "x\r\n"}},
                   {"zolt.cfg"}, kMissingDropFile, 6000,
                   "zolt: cannot read the drop file {dir}/node1/DOOR.SYS (read with "
                   "{dir}/node1/USERINFO.DAT)" + no_such});
  for (const bool alone : {false, true}) {
    FailCase c{alone ? "USERS.SYS alone" : "USERS.SYS", {{"zolt.cfg", Config("node1/USERS.SYS")}},
               {"zolt.cfg"}, {{1, 1, "Error reading PCBOARD.SYS"}}, 4000,
               "zolt: cannot read PCBOARD.SYS beside the drop file {dir}/node1/PCBOARD.SYS" + no_such};
    if (alone) c.files.push_back({"node1/USERS.SYS", std::string(258, '\0')});
    cases.push_back(c);
  }
  cases.push_back({"no configuration named", {}, {}, {{20, 20, "No Configuration file has been specified!"}},
                   3000, "zolt: no configuration file named on the command line\n"});
  cases.push_back({"configuration missing", {}, {"nothere.cfg"},
                   {{20, 20, "File not found  Aborting......."}}, 2000,
                   "zolt: cannot read the configuration file {dir}/nothere.cfg" + no_such});
  cases.push_back({"configuration short", {{"zolt.cfg", "node1/DOOR.SYS\r\nThe Pie Shop\r\n"}}, {"zolt.cfg"},
                   {{20, 20, "Input Past End  Aborting......."}}, 2000,
                   "zolt: the configuration file {dir}/zolt.cfg has 2 lines; it needs 4: the drop "
                   "file, the BBS name, the sysop's first and last name\n"});
  cases.push_back({"unknown kind", {{"zolt.cfg", Config("node1/EXITINFO.BBS")}}, {"zolt.cfg"},
                   {{2, 1, "Configuration error!  You must specify the path to one of the following:"},
                    {3, 1, "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"},
                    {4, 1, "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS"}},
                   3000,
                   "zolt: the drop file {dir}/node1/EXITINFO.BBS, line 1 of {dir}/zolt.cfg, is of no "
                   "known kind; its name must end in PCBOARD.SYS, USERS.SYS, DOOR.SYS, CALLINFO.BBS, "
                   "CHAIN.TXT, DORINFOx.DEF, SFDOORS.DAT, USERINFO.DAT, GTUSER.BBS, TRIBBS.SYS, "
                   "DOOR32.SYS\n"});
  // With /FD the terminal is the caller's from the start: nothing on it (and
  // it keeps the BBS's modes until the door opens the line).
  cases.push_back({"/FD", {{"zolt.cfg", Config("node1/DOOR.SYS")}}, {"zolt.cfg", "/FD"}, {}, 6000,
                   "zolt: cannot read the drop file {dir}/node1/DOOR.SYS" + no_such});
  // The sysop at a shell: the line follows the screen, where it stays in view.
  FailCase by_hand{"stderr on the terminal", {{"zolt.cfg", Config("node1/DOOR.SYS")}}, {"zolt.cfg"},
                   kMissingDropFile, 6000, "", true};
  cases.push_back(by_hand);

  // All at once: each takes seconds of pauses.
  TempDir top;
  std::vector<std::unique_ptr<FailingDoor>> doors;
  for (size_t i = 0; i < cases.size(); ++i) {
    auto door = std::make_unique<FailingDoor>();
    door->c = &cases[i];
    door->dir = top.File("case" + std::to_string(i));
    ASSERT_EQ(mkdir(door->dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((door->dir + "/node1").c_str(), 0755), 0);
    for (const auto& [name, contents] : cases[i].files) top.Write("case" + std::to_string(i) + "/" + name, contents);
    door->Start(ZOLT_BINARY);
    doors.push_back(std::move(door));
  }
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  for (bool all_ended = false; !all_ended && Clock::now() < give_up; usleep(20000)) {
    all_ended = true;
    for (auto& door : doors)
      if (door->pid > 0 && !door->Pump()) all_ended = false;
  }

  for (auto& door : doors) {
    const FailCase& c = *door->c;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(door->code, 0);
    EXPECT_EQ(door->next, c.shown.size()) << door->term.screen.Text();
    EXPECT_GE(door->ms, c.min_ms - 100);
    if (c.shown.empty()) {
      EXPECT_EQ(door->term.screen.Text().find("Error"), std::string::npos) << door->term.screen.Text();
    } else if (c.shown.back().row == 20) {  // the big letters above the message
      EXPECT_NE(door->term.screen.Row(9).find("##"), std::string::npos) << door->term.screen.Text();
    }
    EXPECT_EQ(door->term.seen.find("xyzzy"), std::string::npos);
    // Nothing typed is left for the shell or the BBS, and the modes are back.
    pollfd p{door->line, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
    termios modes{};
    tcgetattr(door->line, &modes);
    EXPECT_EQ(modes.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
    if (c.err_on_terminal) {
      const std::string text = door->term.screen.Text();
      const size_t banner = text.find("File not found  Aborting");
      const size_t told = text.find("zolt: cannot read the drop file");
      EXPECT_NE(banner, std::string::npos) << text;
      EXPECT_NE(told, std::string::npos) << text;
      EXPECT_GT(told, banner) << text;
    } else {
      EXPECT_EQ(door->stderr_text, Expand(c.err, door->dir));
    }
  }
}

// Beside a serial line the door's terminal becomes the sysop's console once
// the drop file is read. Keys that waited there since before the door began
// (F5, the sysop's shell) were typed while anyone could have been there: they
// are dropped, never taken for the sysop's.
TEST(StartupProcess, KeysTypedBeforeTheSysopsConsoleIsPlacedNeverAct) {
  TempDir dir;
  std::string message;
  ASSERT_TRUE(zolt::InitGameDirectory(dir.path(), message)) << message;
  dir.Write("DOOR.SYS",
            "COM1:\r\n19200\r\n8\r\n2\r\n38400\r\nY\r\nN\r\nY\r\nY\r\nJOHN SMITH\r\nTOWN\r\n"
            "555-1234\r\n555-9876\r\nSECRET\r\n100\r\n12\r\n01/02/93\r\n2700\r\n45\r\nGR\r\n");
  dir.Write("zolt.cfg", Config("DOOR.SYS"));
  const std::string marker = dir.File("shell-ran");
  dir.Write("shell.sh", "#!/bin/sh\ntouch '" + marker + "'\n");
  chmod(dir.File("shell.sh").c_str(), 0755);

  CallerEnd caller;
  CallerEnd sysop(/*utf8=*/true);
  int caller_line = -1, sysop_line = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&caller.fd, &caller_line, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(openpty(&sysop.fd, &sysop_line, nullptr, nullptr, &size), 0);
  char device[128];
  ASSERT_EQ(ttyname_r(caller_line, device, sizeof device), 0);
  sysop.Send("\x1b[15~");  // F5, waiting on the terminal
  const int caller_fd = caller.fd, sysop_fd = sysop.fd;
  const std::string shell = dir.File("shell.sh");
  pid_t pid = Spawn(ZOLT_BINARY, {"zolt.cfg"}, [&] {
    dup2(sysop_line, 0);
    dup2(sysop_line, 1);
    close(caller_fd);
    close(sysop_fd);
    setenv("ZOLT_COM1", device, 1);
    setenv("SHELL", shell.c_str(), 1);
    unsetenv("ZOLT_CONSOLE");
  });
  close(sysop_line);
  ASSERT_TRUE(caller.WaitFor("Continue"));
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("Alias = "));
  TakeWaiting(sysop.fd);
  caller.Send("quit\r");
  ASSERT_TRUE(caller.WaitFor("reloads."));
  EXPECT_EQ(WaitForExit(pid, 5000, sysop.fd), 0);
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(caller_line);
  EXPECT_FALSE(dir.Exists("shell-ran"));
}

// A BBS started in the background of the sysop's shell hands its doors that
// shell's terminal. The door must not touch it (changing its modes from the
// background would stop the door): it fails start-up on stderr alone.
TEST(StartupProcess, ATerminalOfAnotherJobIsLeftAlone) {
  TempDir dir;
  dir.Write("zolt.cfg", Config("DOOR.SYS"));
  CallerEnd term;
  int tty = -1;
  ASSERT_EQ(openpty(&term.fd, &tty, nullptr, nullptr, nullptr), 0);
  int err[2], job[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(job, O_CLOEXEC), 0);
  const int master = term.fd;
  pid_t pid = Spawn(ZOLT_BINARY, {"zolt.cfg"}, [&] {
    setsid();
    ioctl(tty, TIOCSCTTY, 0);
    // The shell's foreground job: a process group of its own.
    const pid_t other = fork();
    if (other == 0) {
      setpgid(0, 0);
      pause();
      _exit(0);
    }
    setpgid(other, other);
    if (write(job[1], &other, sizeof other) < 0) _exit(125);
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(tty, other);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    // The BBS: the door's parent in the session, in a job of its own, so the
    // terminal's job control reaches the door as it would there.
    const pid_t door = fork();
    if (door > 0) {
      int status = 0;
      while (waitpid(door, &status, 0) < 0 && errno == EINTR) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    setpgid(0, 0);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(err[1], 2);
    close(master);
    unsetenv("ZOLT_CONSOLE");
  });
  close(err[1]);
  close(job[1]);
  pid_t other = -1;
  pollfd p{job[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  ASSERT_EQ(read(job[0], &other, sizeof other), static_cast<ssize_t>(sizeof other));
  termios before{};
  tcgetattr(tty, &before);
  const int code = WaitForExit(pid, 15000, term.fd);
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadUntilEnd(err[0], 500),
            "zolt: cannot read the drop file " + dir.File("DOOR.SYS") + ": No such file or directory\n");
  termios after{};
  tcgetattr(tty, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  for (int fd : {tty, err[0], job[0]}) close(fd);
}

using testing_support::Door32SysFor;
using testing_support::Listener;
using testing_support::LoopbackPair;

struct LineStartTest : ::testing::Test {
  TempDir dir;
  pid_t door = -1;
  int err = -1;

  void SetUp() override {
    std::string message;
    ASSERT_TRUE(zolt::InitGameDirectory(dir.path(), message)) << message;
  }
  void TearDown() override {
    if (door > 0) {
      kill(door, SIGKILL);
      waitpid(door, nullptr, 0);
    }
    if (err >= 0) close(err);
  }
  // The door as a BBS starts a socket door: /dev/null on stdin and stdout,
  // the caller's socket (if any) open under its own number, stderr on a pipe.
  void Start(const std::string& drop, const std::vector<std::string>& args, int keep = -1) {
    dir.Write("DOOR32.SYS", drop);
    dir.Write("zolt.cfg", Config("DOOR32.SYS"));
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const int err_write = fds[1];
    door = Spawn(ZOLT_BINARY, args, [=] {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err_write, 2);
      if (null > 2) close(null);
      if (keep >= 0) fcntl(keep, F_SETFD, 0);
      unsetenv("ZOLT_CONSOLE");
    });
    close(fds[1]);
    err = fds[0];
  }
  std::string Stderr() { return ReadUntilEnd(err, 1000); }
};

// A line that ends before the opening screen (a door entry set up for another
// kind of line, mostly) is named on stderr, once; TSLINK.ERR stays out of it,
// as does a caller who leaves once the game has begun.
TEST_F(LineStartTest, ALineThatEndsBeforeTheOpeningScreenIsNamedOnStderr) {
  {
    SCOPED_TRACE("a socket door given /FD");
    int caller = -1, sock = -1;
    LoopbackPair(caller, sock);
    Start(Door32SysFor(2, sock, "BBS 1.0"), {"zolt.cfg", "/FD"});
    close(sock);
    EXPECT_EQ(WaitForExit(door, 5000), 0);
    EXPECT_EQ(Stderr(), "zolt: the caller's line (stdin/stdout) ended before the opening screen was out\n");
    close(caller);
  }
  {
    SCOPED_TRACE("a socket the caller has left");
    int caller = -1, sock = -1;
    LoopbackPair(caller, sock);
    close(caller);
    Start(Door32SysFor(2, sock, "BBS 1.0"), {"zolt.cfg"}, sock);
    close(sock);
    EXPECT_EQ(WaitForExit(door, 5000), 0);
    EXPECT_EQ(Stderr(), "zolt: the caller's line (socket " + std::to_string(sock) +
                            ") ended before the opening screen was out\n");
  }
  {
    SCOPED_TRACE("a server that lets go at once");
    Listener bbs;
    const std::string at = "127.0.0.1:" + std::to_string(bbs.port);
    Start(Door32SysFor(0, -1, "BBS 1.0"), {"zolt.cfg", "/CONNECT=" + at});
    close(bbs.Accept());
    EXPECT_EQ(WaitForExit(door, 5000), 0);
    EXPECT_EQ(Stderr(), "zolt: the caller's line (the connection to " + at +
                            ") ended before the opening screen was out\n");
  }
  {
    SCOPED_TRACE("a caller who leaves at the opening screen");
    int caller_fd = -1, sock = -1;
    LoopbackPair(caller_fd, sock);
    Start(Door32SysFor(2, sock, "BBS 1.0"), {"zolt.cfg", "/RAW"}, sock);
    close(sock);
    CallerEnd caller;
    caller.fd = caller_fd;
    ASSERT_TRUE(caller.WaitFor("Continue"));
    caller.Close();
    EXPECT_EQ(WaitForExit(door, 5000), 0);
    EXPECT_EQ(Stderr(), "");
  }
  EXPECT_FALSE(dir.Exists("TSLINK.ERR"));
}

// Synchronet hands a DOOR32.SYS door its own relay of the caller, telnet
// already decoded: a byte 255 of a screen goes out once. /TELNET says the
// socket speaks telnet after all, and the byte is doubled for it.
TEST_F(LineStartTest, Door32SysFromSynchronetGivesARawSocketUnlessTelnetIsAsked) {
  std::string screen = dir.Read("ZOLSCRN.ANS");
  screen.insert(0, "A\xff" "B\r\n");
  dir.Write("ZOLSCRN.ANS", screen);
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"zolt.cfg"}, "A\xff" "B"},
      {{"zolt.cfg", "/telnet"}, "A\xff\xff" "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    int caller_fd = -1, sock = -1;
    LoopbackPair(caller_fd, sock);
    Start(Door32SysFor(2, sock, "Synchronet BBS 3.22a"), c.args, sock);
    close(sock);
    CallerEnd caller;
    caller.fd = caller_fd;
    ASSERT_TRUE(caller.WaitFor("Continue"));
    EXPECT_NE(caller.seen.find(c.expected), std::string::npos);
    const bool raw = c.args.size() == 1;
    EXPECT_EQ(caller.seen.find("\xff\xff"), raw ? std::string::npos : caller.seen.find(c.expected) + 1);
    caller.Close();
    EXPECT_EQ(WaitForExit(door, 5000), 0);
    close(err);
    err = -1;
  }
}

}  // namespace
