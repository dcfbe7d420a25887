// What a sysop types at a shell: zolt --help, --version and --init, run as
// the real program (ZOLT_PROGRAM, when set, names an installed one).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/door_harness.h"
#include "tests/support/door_process.h"

namespace {

using testing_support::Spawn;
using testing_support::TempDir;
using testing_support::WaitForExit;

// Uses the installed program only when ZOLT_PROGRAM is set and not empty; an empty value falls
// back to the built binary.
std::string ZoltPath() {
  const char* installed = std::getenv("ZOLT_PROGRAM");
  return installed != nullptr && *installed != '\0' ? installed : ZOLT_BINARY;
}

// Returns only at end of file or on a read error, so the caller must have closed every write end
// it holds, or this blocks until the child exits.
std::string ReadAll(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

// A code of -1 means no run: either a pipe could not be made or WaitForExit gave up.
struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs zolt in the current directory with stdout and stderr on pipes and
// stdin on `in` (-1: /dev/null).
Result RunZolt(const std::vector<std::string>& args, int in = -1) {
  int out[2];
  int err[2];
  // On a failed pipe the default Result comes back, with code -1 and empty output.
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = Spawn(ZoltPath(), args, [&] {
    // Opened read-write so the same descriptor can stand in for stdin when no `in` is given.
    const int null = open("/dev/null", O_RDWR);
    dup2(in >= 0 ? in : null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Skipping 0 to 2 keeps a pipe end that happened to land there from being closed after dup2
    // put it in place; the rest are closed so zolt holds only its three standard descriptors.
    for (int fd : {out[0], out[1], err[0], err[1], null})
      if (fd > 2) close(fd);
  });
  // Without closing the parent's write ends, ReadAll would never see end of file.
  close(out[1]);
  close(err[1]);
  Result run;
  run.out = ReadAll(out[0]);
  run.err = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  run.code = WaitForExit(pid, 5000);
  return run;
}

// Only the four flag words are compared; control characters and speeds are not checked.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

// Asked from a sysop's terminal in a game directory with a configuration
// file: each answers on stdout and leaves the directory and the terminal as
// they were.
TEST(ZoltCommandLine, HelpAndVersionTouchNoFileAndNoTerminal) {
  struct Case {
    std::vector<std::string> args;
    const char* pattern;
  } cases[] = {
      {{"--help"}, "^Usage: zolt CONFIG [^]*--init[^]*ZOLT_CONSOLE[^]*man 6 zolt\nGuide: +\\S.*\n$"},
      {{"-h"}, "^Usage: zolt CONFIG"},
      {{"zolt.cfg", "/FD", "--help"}, "^Usage: zolt CONFIG"},
      {{"--version"}, "^zolt [0-9]+\\.[0-9]+\\.[0-9]+\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    TempDir dir;
    dir.Write("zolt.cfg", "DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\n");
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    termios before{};
    // The modes are taken before the run so a program that changed and did not restore them shows
    // up in SameModes below.
    tcgetattr(terminal, &before);

    const Result run = RunZolt(c.args, terminal);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(std::regex_search(run.out, std::regex(c.pattern))) << run.out;
    EXPECT_EQ(run.err, "");

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"zolt.cfg"});
    termios after{};
    tcgetattr(terminal, &after);
    EXPECT_TRUE(SameModes(before, after));
    // A zero timeout makes this an instant check: any byte zolt wrote to its terminal would be
    // waiting on the master side.
    pollfd p{master, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "the program wrote on the terminal";
    close(master);
    close(terminal);
  }
}

TEST(ZoltCommandLine, InitMakesAMissingDirectoryOnceAndMistypedOptionsGetAHint) {
  TempDir dir;
  const Result made = RunZolt({"--init", "srv/zolt/game"});
  EXPECT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(made.out, "Created srv/zolt/game and prepared a new game in it: 60 free player slots.\n");
  for (const char* name : {"ZOLPLAY.DAT", "ZOLSCRN.ANS", "ZOLNEW.ANS", "ZOLRPT1.ANS", "ZOLHELP.TXT"})
    EXPECT_TRUE(dir.Exists(std::string("srv/zolt/game/") + name)) << name;

  // A second --init on the same path must fail with exit status 1, not prepare the game over
  // again.
  const Result again = RunZolt({"--init", "srv/zolt/game"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;

  const Result here = RunZolt({"--init", "srv"});
  EXPECT_EQ(here.out, "Prepared a new game in srv: 60 free player slots.\n");

  dir.Write("plain-file", "");
  const Result blocked = RunZolt({"--init", "plain-file/game"});
  EXPECT_EQ(blocked.code, 1);
  EXPECT_NE(blocked.err.find("Not a directory"), std::string::npos) << blocked.err;

  // A mistyped option exits with status 2 and points to --help, and must not leave an error file
  // behind.
  const Result mistyped = RunZolt({"--inti", "x"});
  EXPECT_EQ(mistyped.code, 2);
  EXPECT_NE(mistyped.err.find("--help"), std::string::npos) << mistyped.err;
  EXPECT_FALSE(dir.Exists("TSLINK.ERR"));
}

}  // namespace
