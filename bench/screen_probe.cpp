// Plays a visit of the game on a pseudo-terminal and measures what the line
// carries: the write calls and bytes of each screen (counted by strace), or
// how long the opening screen takes to arrive. Prints one line of name=value
// figures.
//
//   screen_probe --writes GAME_DIR -- command [args...]
//   screen_probe --opening [--silent] GAME_DIR -- command [args...]
//
// --writes runs the command under `strace` and plays: the opening screen,
// enrolment, the high scores (V), the main menu redrawn after them, buying
// two pies, and a throw of them at the other player, each key typed once the
// screen it answers has arrived and settled. A screen's writes are those the
// door made between the key that asked for it and the next key.
// --opening measures from the start to the "Continue" prompt of the opening
// screen, the terminal probe answered as an ANSI terminal does (or, with
// --silent, never answered).
// With --writes the game directory is prepared first: a new game (unless
// one is there) with one other player to aim at.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/files.h"

namespace {

double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Caller {
  int fd = -1;
  pid_t pid = -1;
  bool answer_probe = true;
  std::string seen;
  size_t from = 0;  // where the next wait looks from

  bool Start(const std::vector<std::string>& words) {
    int slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&fd, &slave, nullptr, nullptr, &size) != 0) return false;
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      close(fd);
      if (slave > 2) close(slave);
      unsetenv("ZOLT_CONSOLE");
      std::vector<char*> args;
      for (const std::string& w : words) args.push_back(const_cast<char*>(w.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      std::fprintf(stderr, "screen_probe: cannot run %s: %s\n", args[0], std::strerror(errno));
      _exit(127);
    }
    close(slave);
    return true;
  }

  void ReadSome(int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    const size_t before = seen.size();
    seen.append(buf, static_cast<size_t>(n));
    if (answer_probe && seen.find("\x1b[6n", before >= 3 ? before - 3 : 0) != std::string::npos)
      Send("\x1b[1;1R");
  }

  // Reads until `text` has come (after what earlier waits found), then until
  // nothing more comes for settle_ms.
  bool WaitFor(const std::string& text, int settle_ms = 300) {
    const double end = WallSeconds() + 20;
    size_t at;
    while ((at = seen.find(text, from)) == std::string::npos) {
      if (WallSeconds() > end) return false;
      ReadSome(50);
    }
    from = at + text.size();
    for (size_t size = 0; size != seen.size();) {
      size = seen.size();
      ReadSome(settle_ms);
    }
    return true;
  }

  void Send(const std::string& bytes) {
    if (write(fd, bytes.data(), bytes.size()) < 0) {
    }
  }

  int Finish() {
    close(fd);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
      usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
  }
};

// The times of the door's writes and their sizes, from strace's log (-ttt -f
// -e trace=write). Every write but stderr's goes to the caller: the door runs
// without a sysop's console here, and writes its line through a descriptor of
// its own.
struct Write {
  double at;
  long bytes;
};

std::vector<Write> WritesIn(const std::string& log) {
  std::vector<Write> writes;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    // With -f each line starts with the pid.
    const std::string& stamp = second.rfind("write(", 0) == 0 ? first : second;
    const size_t call = line.find("write(");
    const size_t equals = line.rfind("= ");
    if (call == std::string::npos || equals == std::string::npos) continue;
    if (line.compare(call, 8, "write(2,") == 0) continue;
    writes.push_back({std::atof(stamp.c_str()), std::atol(line.c_str() + equals + 2)});
  }
  return writes;
}

int Usage() {
  std::fprintf(stderr,
               "usage: screen_probe --writes GAME_DIR -- command...\n"
               "       screen_probe --opening [--silent] GAME_DIR -- command...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  std::string mode, dir;
  bool silent = false;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string a = argv[i];
    if (a == "--writes" || a == "--opening") mode = a;
    else if (a == "--silent") silent = true;
    else dir = a;
  }
  if (mode.empty() || dir.empty() || i + 1 >= argc) return Usage();
  std::vector<std::string> command(argv + i + 1, argv + argc);
  if (chdir(dir.c_str()) != 0) return Usage();

  Caller caller;
  caller.answer_probe = !silent;
  if (mode == "--opening") {
    const double start = WallSeconds();
    if (!caller.Start(command)) return 1;
    const bool ok = caller.WaitFor("Continue", 0);
    const double took = WallSeconds() - start;
    caller.Finish();
    std::printf("%sopening_s=%.3f ok=%d\n", silent ? "silent_" : "", took, ok ? 1 : 0);
    return ok ? 0 : 1;
  }

  std::string message;
  if (access(zolt::kPlayerFile, F_OK) != 0 && !zolt::InitGameDirectory(".", message)) {
    std::fprintf(stderr, "screen_probe: %s\n", message.c_str());
    return 1;
  }
  {
    zolt::PlayerFile file;
    zolt::PlayerRecord alice = file.Read(2);
    alice.RealName = zolt::Padded("ALICE ADAMS", 30);
    alice.Alias = zolt::Padded("ALICE", 20);
    alice.Score = 300;
    file.Write(2, alice);
  }

  const std::string log = "screen_probe.strace";
  std::vector<std::string> traced = {"strace", "-f", "-qq", "-ttt", "-s", "0", "-e", "trace=write",
                                     "-e", "signal=none", "-o", log, "--"};
  traced.insert(traced.end(), command.begin(), command.end());
  if (!caller.Start(traced)) return 1;

  // Each step: the keys typed, then the text that ends the screen they ask for.
  struct Step {
    const char* name;  // "" : not measured
    const char* keys;
    const char* until;
  };
  const Step steps[] = {
      {"", "", "Continue"},
      {"", "\r", "Alias = "},
      {"", "Pieman\r", "Enter command: "},
      {"scores", "V", "Continue"},
      {"menu", "\r", "Enter command: "},
      {"", "P", "(Q) "},
      {"", "1", "pies: "},
      {"", "2\r", "Enter command: "},
      {"", "C", "Enter command: "},
      {"", "C", "(Q)uit  "},
      {"", "1\r", "(Q)uit "},
      {"", "1\r", "(Q)uit "},
      {"throw", "2\r", "HIT ENTER "},
      {"", "\r", "(Q)uit "},
      {"", "Q\r", "Enter command: "},
      {"", "R", "Enter command: "},
  };
  std::vector<double> sent_at;
  bool ok = true;
  for (const Step& step : steps) {
    sent_at.push_back(WallSeconds());
    caller.Send(step.keys);
    if (!caller.WaitFor(step.until)) {
      std::fprintf(stderr, "screen_probe: no \"%s\" after \"%s\"\n", step.until, step.keys);
      ok = false;
      break;
    }
  }
  sent_at.push_back(WallSeconds());
  caller.Send("Q");
  caller.WaitFor("reloads.", 100);
  caller.Finish();

  const std::vector<Write> writes = WritesIn(log);
  std::string figures;
  for (size_t s = 0; ok && s < std::size(steps); ++s) {
    if (*steps[s].name == '\0') continue;
    long calls = 0, bytes = 0;
    for (const Write& w : writes) {
      if (w.at >= sent_at[s] && w.at < sent_at[s + 1]) {
        ++calls;
        bytes += w.bytes;
      }
    }
    figures += std::string(steps[s].name) + "_writes=" + std::to_string(calls) + " " +
               steps[s].name + "_bytes=" + std::to_string(bytes) + " ";
  }
  std::printf("%sok=%d\n", figures.c_str(), ok ? 1 : 0);
  return ok ? 0 : 1;
}
