// Plays the caller of a program on a pseudo-terminal and measures it: the
// CPU time and wake-ups of the program while it sits idle, and the time from
// a typed byte to its echo. Prints one line of name=value figures.
//
//   pty_probe [options] -- command [args...]
//
//   --marker TEXT   wait until TEXT has come back before measuring
//   --settle MS     quiet time after the marker before measuring (300)
//   --idle SECONDS  idle measurement length; 0 skips it (10)
//   --echo COUNT    echo round trips; 0 skips them (200)
//   --pause-us A:B  random pause before each typed byte, in us (1000:10000)
//   --seed N        seed of the typed bytes and pauses (1)
//   --raw           put the line in raw mode before starting the command
//   --quit TEXT     typed at the end so the program ends by itself
//                   (\r, \n, \e and \\ are understood)
//   --limit SECONDS the whole run's bound; the command is killed then (90)
//
// The program gets the line as stdin, stdout and controlling terminal, and
// its terminal probe (ESC[6n) is answered as an ANSI terminal at 1;1 does.
// Exit status: 0 when every measurement ran, 1 otherwise, 2 on bad usage.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
  std::string marker;
  int settle_ms = 300;
  int idle_s = 10;
  int echo_count = 200;
  long pause_min_us = 1000;
  long pause_max_us = 10000;
  uint32_t seed = 1;
  bool raw = false;
  std::string quit;
  int limit_s = 90;
  std::vector<std::string> command;
};

volatile sig_atomic_t g_child = -1;

// The bound on the whole run, and Ctrl-C: never leave the program behind.
void OnAbort(int sig) {
  if (g_child > 0) kill(g_child, SIGKILL);
  if (sig == SIGALRM) {
    const char text[] = "pty_probe: time limit reached\n";
    (void)!write(2, text, sizeof text - 1);
  }
  _exit(2);
}

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUs(long us) {
  timespec left{us / 1000000, (us % 1000000) * 1000};
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 'e' ? '\x1b' : c;
  }
  return out;
}

bool ParseInt(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

bool ParseArgs(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--raw") {
      o.raw = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    long n = 0;
    if (a == "--marker") {
      o.marker = v;
    } else if (a == "--quit") {
      o.quit = Unescape(v);
    } else if (a == "--settle" && ParseInt(v, 0, 60000, n)) {
      o.settle_ms = static_cast<int>(n);
    } else if (a == "--idle" && ParseInt(v, 0, 600, n)) {
      o.idle_s = static_cast<int>(n);
    } else if (a == "--echo" && ParseInt(v, 0, 100000, n)) {
      o.echo_count = static_cast<int>(n);
    } else if (a == "--seed" && ParseInt(v, 0, UINT32_MAX, n)) {
      o.seed = static_cast<uint32_t>(n);
    } else if (a == "--limit" && ParseInt(v, 1, 3600, n)) {
      o.limit_s = static_cast<int>(n);
    } else if (a == "--pause-us") {
      const std::string s = v;
      const size_t colon = s.find(':');
      long lo = 0, hi = 0;
      if (colon == std::string::npos || !ParseInt(s.substr(0, colon).c_str(), 0, 10000000, lo) ||
          !ParseInt(s.substr(colon + 1).c_str(), lo, 10000000, hi))
        return false;
      o.pause_min_us = lo;
      o.pause_max_us = hi;
    } else {
      return false;
    }
  }
  for (; i < argc; ++i) o.command.push_back(argv[i]);
  return !o.command.empty();
}

// What the kernel counts for one process.
struct Counters {
  bool ok = false;
  int64_t cpu_ns = 0;  // time on a CPU, user and system
  int64_t voluntary = 0;
  int64_t involuntary = 0;
};

Counters ReadCounters(pid_t pid) {
  Counters c;
  const std::string base = "/proc/" + std::to_string(pid);
  // schedstat counts nanoseconds; stat's clock ticks are too coarse for a
  // budget of a hundredth of a second.
  std::ifstream sched(base + "/schedstat");
  if (!(sched >> c.cpu_ns)) {
    std::ifstream stat(base + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return c;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return c;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int n = 3; rest >> field; ++n) {
      if (n == 14) utime = std::atoll(field.c_str());
      if (n == 15) {
        stime = std::atoll(field.c_str());
        break;
      }
    }
    c.cpu_ns = (utime + stime) * (1000000000 / sysconf(_SC_CLK_TCK));
  }
  std::ifstream status(base + "/status");
  std::string line;
  bool vol = false, invol = false;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      c.voluntary = std::atoll(line.c_str() + 24);
      vol = true;
    } else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      c.involuntary = std::atoll(line.c_str() + 27);
      invol = true;
    }
  }
  c.ok = vol && invol;
  return c;
}

// The caller's end of the line.
struct Line {
  int fd = -1;
  std::string seen;  // everything received
  bool gone = false;

  // Reads what is there within timeout_ms; answers the terminal probe.
  // Returns the number of bytes read.
  size_t ReadSome(int timeout_ms) {
    if (gone) return 0;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, timeout_ms);
    if (r <= 0) return 0;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) gone = true;
      return 0;
    }
    const size_t before = seen.size();
    seen.append(buf, static_cast<size_t>(n));
    if (seen.find("\x1b[6n", before >= 3 ? before - 3 : 0) != std::string::npos) Send("\x1b[1;1R");
    return static_cast<size_t>(n);
  }

  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads until nothing has come for quiet_ms.
  size_t Drain(int quiet_ms) {
    size_t total = 0;
    for (size_t n; (n = ReadSome(quiet_ms)) > 0;) total += n;
    return total;
  }
};

pid_t Spawn(const Options& o, int& master) {
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    if (o.raw) {
      termios t{};
      tcgetattr(slave, &t);
      cfmakeraw(&t);
      tcsetattr(slave, TCSANOW, &t);
    }
    dup2(slave, 0);
    dup2(slave, 1);
    if (slave > 2) close(slave);
    close(master);
    signal(SIGPIPE, SIG_DFL);
    unsetenv("ZOLT_CONSOLE");
    std::vector<char*> args;
    for (const std::string& a : o.command) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "pty_probe: cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  close(slave);
  return pid;
}

double Percentile(const std::vector<int64_t>& sorted, double p) {
  // Nearest rank.
  size_t rank = static_cast<size_t>(p * static_cast<double>(sorted.size()) + 0.999999);
  rank = std::clamp<size_t>(rank, 1, sorted.size());
  return static_cast<double>(sorted[rank - 1]) / 1000.0;
}

// The program's end, collected once so its process id is never used after.
struct Child {
  pid_t pid = -1;
  bool ended = false;
  int status = 0;

  bool Ended() {
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      g_child = -1;
    }
    return ended;
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: pty_probe [--marker TEXT] [--settle MS] [--idle S] [--echo N]\n"
                 "                 [--pause-us MIN:MAX] [--seed N] [--raw] [--quit TEXT]\n"
                 "                 [--limit S] -- command [args...]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnAbort;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  alarm(static_cast<unsigned>(o.limit_s));

  Line line;
  Child child;
  const pid_t pid = Spawn(o, line.fd);
  if (pid < 0) {
    std::perror("pty_probe: cannot start");
    return 1;
  }
  child.pid = pid;
  g_child = pid;

  std::string figures;
  std::string failure;
  char text[256];

  if (!o.marker.empty()) {
    const int64_t end = NowNs() + 30LL * 1000000000;
    while (line.seen.find(o.marker) == std::string::npos && !line.gone && NowNs() < end)
      line.ReadSome(100);
    if (line.seen.find(o.marker) == std::string::npos) failure = "marker not seen";
  }
  if (failure.empty()) line.Drain(o.settle_ms);

  if (failure.empty() && o.idle_s > 0) {
    const Counters before = ReadCounters(pid);
    const int64_t end = NowNs() + static_cast<int64_t>(o.idle_s) * 1000000000;
    size_t bytes = 0;
    for (int64_t now; (now = NowNs()) < end && !line.gone;)
      bytes += line.ReadSome(static_cast<int>((end - now) / 1000000) + 1);
    const Counters after = ReadCounters(pid);
    if (!before.ok || !after.ok || child.Ended()) {
      failure = "program ended while idle";
    } else {
      std::snprintf(text, sizeof text,
                    "cpu_s=%.6f wakeups_per_s=%.2f nonvol_per_s=%.2f idle_bytes=%zu ",
                    static_cast<double>(after.cpu_ns - before.cpu_ns) / 1e9,
                    static_cast<double>(after.voluntary - before.voluntary) / o.idle_s,
                    static_cast<double>(after.involuntary - before.involuntary) / o.idle_s, bytes);
      figures += text;
    }
  }

  if (failure.empty() && o.echo_count > 0) {
    std::mt19937 random(o.seed);
    std::uniform_int_distribution<long> pause(o.pause_min_us, o.pause_max_us);
    // Capital letters never occur in the colour and cursor sequences that
    // wrap an echo, so seeing the letter means its echo has arrived.
    std::uniform_int_distribution<int> letter('A', 'Z');
    std::vector<int64_t> took;
    for (int i = 0; i < o.echo_count && failure.empty(); ++i) {
      SleepUs(pause(random));
      line.Drain(0);  // the tail of the previous echo
      const char typed = static_cast<char>(letter(random));
      const size_t from = line.seen.size();
      const int64_t start = NowNs();
      if (!line.Send(std::string(1, typed))) {
        failure = "write failed";
        break;
      }
      const int64_t end = start + 2LL * 1000000000;
      int64_t now = start;
      while (line.seen.find(typed, from) == std::string::npos && !line.gone && (now = NowNs()) < end)
        line.ReadSome(static_cast<int>((end - now) / 1000000) + 1);
      if (line.seen.find(typed, from) == std::string::npos) {
        failure = "no echo within 2 s";
        break;
      }
      took.push_back(NowNs() - start);
    }
    if (failure.empty()) {
      std::sort(took.begin(), took.end());
      double sum = 0;
      for (int64_t t : took) sum += static_cast<double>(t);
      std::snprintf(text, sizeof text,
                    "echo_n=%zu p50_us=%.1f p90_us=%.1f min_us=%.1f max_us=%.1f mean_us=%.1f ",
                    took.size(), Percentile(took, 0.5), Percentile(took, 0.9),
                    static_cast<double>(took.front()) / 1000.0,
                    static_cast<double>(took.back()) / 1000.0,
                    sum / static_cast<double>(took.size()) / 1000.0);
      figures += text;
    }
  }

  // The end: ask the program to leave, then hang up, then kill.
  if (!o.quit.empty() && !line.gone && !child.Ended()) {
    line.Send(o.quit);
    const int64_t end = NowNs() + 5LL * 1000000000;
    while (!child.Ended() && NowNs() < end) line.ReadSome(20);
  }
  close(line.fd);
  for (int i = 0; i < 100 && !child.Ended(); ++i) SleepUs(10000);
  if (!child.Ended()) {
    kill(pid, SIGKILL);
    waitpid(pid, &child.status, 0);
    g_child = -1;
  }
  if (WIFSIGNALED(child.status))
    std::snprintf(text, sizeof text, "signal=%d", WTERMSIG(child.status));
  else
    std::snprintf(text, sizeof text, "exit=%d", WEXITSTATUS(child.status));
  figures += text;

  if (!failure.empty()) figures += " error=\"" + failure + "\"";
  std::printf("%s\n", figures.c_str());
  return failure.empty() ? 0 : 1;
}
