// Plays the caller of a program on a pseudo-terminal, or (--socket) on a
// loopback TCP connection, and measures it: the CPU time and wake-ups of the
// program while it sits idle, and the time from a typed byte to its echo.
// Prints one line of name=value figures.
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
//   --socket        the line is a connected TCP socket on the loopback that
//                   the command inherits, as a BBS hands a socket door its
//                   caller; stdin and stdout are /dev/null, and "{fd}" in
//                   the command's words becomes the socket's number
//   --door32 PATH   (with --socket) write a DOOR32.SYS at PATH naming the
//                   socket as a telnet connection, for the first command
//   --quit TEXT     typed at the end so the program ends by itself
//                   (\r, \n, \e and \\ are understood)
//   --beside-cat    also run cat in raw mode on a second line and measure it
//                   the same way at the same time (figures named cat_...):
//                   both idle in the same seconds, and typed bytes go to one
//                   and the other in turn, so both see the same load
//   --beside TEXT   the same with another program on the same kind of line,
//                   its words separated by spaces (figures named peer_...)
//   --console       give the command a sysop's console: a second
//                   pseudo-terminal of 80x25 named in ZOLT_CONSOLE, whose
//                   screen is read and thrown away
//   --limit SECONDS the whole run's bound; everything is killed then (90)
//
// The idle figures also give the wake-ups in all (wakeups=) and how many
// 30-second marks of the clock fell in the idle time (marks=), at which a
// door with a sysop's console redraws its status lines.
//
// On a pseudo-terminal the program gets the line as stdin, stdout and
// controlling terminal. Either way its terminal probe (ESC[6n) is answered as
// an ANSI terminal at 1;1 does, and closing the caller's end hangs up.
// Exit status: 0 when every measurement ran, 1 when one failed, 2 on bad
// usage or when the time bound ran out.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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

constexpr int64_t kSecond = 1000000000;
constexpr int64_t kMarkerWait = 30 * kSecond;
constexpr int64_t kEchoWait = 2 * kSecond;
constexpr int kMaxTargets = 2;

struct Options {
  std::string marker;
  int settle_ms = 300;
  int idle_s = 10;
  int echo_count = 200;
  long pause_min_us = 1000;
  long pause_max_us = 10000;
  uint32_t seed = 1;
  bool raw = false;
  bool socket = false;
  std::string door32;
  std::string quit;
  bool beside_cat = false;
  std::string beside;
  bool console = false;
  int limit_s = 90;
  std::vector<std::string> command;
};

volatile sig_atomic_t g_children[kMaxTargets] = {-1, -1};

// The bound on the whole run, and Ctrl-C: never leave a program behind.
void OnAbort(int sig) {
  for (int i = 0; i < kMaxTargets; ++i)
    if (g_children[i] > 0) kill(g_children[i], SIGKILL);
  if (sig == SIGALRM) {
    const char text[] = "pty_probe: time limit reached\n";
    (void)!write(2, text, sizeof text - 1);
  }
  _exit(2);
}

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

int MsUntil(int64_t end) {
  const int64_t left = end - NowNs();
  return left <= 0 ? 0 : static_cast<int>(left / 1000000) + 1;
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
    if (a == "--socket") {
      o.socket = true;
      continue;
    }
    if (a == "--beside-cat") {
      o.beside_cat = true;
      continue;
    }
    if (a == "--console") {
      o.console = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    long n = 0;
    if (a == "--marker") {
      o.marker = v;
    } else if (a == "--door32") {
      o.door32 = v;
    } else if (a == "--beside") {
      o.beside = v;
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
  if (o.beside_cat && !o.beside.empty()) return false;
  if (!o.door32.empty() && !o.socket) return false;
  if ((o.beside_cat || o.raw) && o.socket) return false;  // cat and raw mode need a terminal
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
    if (close == std::string::npos || close + 2 > line.size()) return c;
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
    c.cpu_ns = (utime + stime) * (kSecond / sysconf(_SC_CLK_TCK));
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

// One program on its line, seen from the caller's end.
struct Target {
  std::string prefix;  // of its figures
  std::vector<std::string> command;
  bool raw = false;
  bool socket = false;
  std::string door32;  // DOOR32.SYS to write, naming the socket
  std::string marker;
  std::string quit;
  bool console = false;  // a sysop's console beside the line
  int slot = 0;  // in g_children

  int fd = -1;
  int console_fd = -1;  // its screen's end, read and thrown away
  int console_slave = -1;  // held open so the screen's end never reads a hang-up
  std::string console_path;
  pid_t pid = -1;
  bool ended = false;
  int status = 0;
  std::string seen;  // everything received
  bool gone = false;  // the line reported its end
  std::string failure;
  Counters before;
  size_t idle_bytes = 0;
  Counters echo_before;
  Counters echo_after;
  std::vector<int64_t> took;

  // Collects the program's end once, so its process id is never used after.
  bool Ended() {
    if (!ended && pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      g_children[slot] = -1;
    }
    return ended;
  }

  // Takes in one read's worth when poll says there is some; answers the
  // terminal probe. Returns the number of bytes read.
  size_t Take() {
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) gone = true;
      return 0;
    }
    const size_t before_size = seen.size();
    seen.append(buf, static_cast<size_t>(n));
    if (seen.find("\x1b[6n", before_size >= 3 ? before_size - 3 : 0) != std::string::npos)
      Send("\x1b[1;1R");
    return static_cast<size_t>(n);
  }

  // Throws away what the program drew on its console, so its writes there
  // never block.
  void DropConsole() {
    char buf[4096];
    while (console_fd >= 0 && read(console_fd, buf, sizeof buf) > 0) {
    }
  }

  size_t ReadSome(int timeout_ms) {
    if (gone) return 0;
    pollfd p[2] = {{fd, POLLIN, 0}, {console_fd, POLLIN, 0}};
    for (;;) {
      if (poll(p, console_fd >= 0 ? 2 : 1, timeout_ms) <= 0) return 0;
      if (p[0].revents != 0) return Take();
      DropConsole();
    }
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

  bool Spawn() {
    if (console && !OpenConsole()) return false;
    return socket ? SpawnOnSocket() : SpawnOnPty();
  }

  bool OpenConsole() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&console_fd, &console_slave, nullptr, nullptr, &size) != 0) return false;
    fcntl(console_fd, F_SETFD, FD_CLOEXEC);
    fcntl(console_fd, F_SETFL, O_NONBLOCK);
    fcntl(console_slave, F_SETFD, FD_CLOEXEC);
    const char* name = ttyname(console_slave);
    if (name == nullptr) return false;
    console_path = name;
    return true;
  }

  bool SpawnOnPty() {
    int slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&fd, &slave, nullptr, nullptr, &size) != 0) return false;
    // Another program holding this end open would never see the hang-up.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      if (raw) {
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
      }
      dup2(slave, 0);
      dup2(slave, 1);
      if (slave > 2) close(slave);
      close(fd);
      Exec(command, console_path);
    }
    g_children[slot] = pid;
    close(slave);
    return true;
  }

  // A BBS's accepted connection for the program, this end for the caller.
  bool SpawnOnSocket() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int line = -1;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        line = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    close(listener);
    if (line < 0) return false;
    // Above stdin, stdout and stderr, which the program gets elsewhere.
    if (line <= 2) {
      const int moved = fcntl(line, F_DUPFD_CLOEXEC, 3);
      close(line);
      if (moved < 0) return false;
      line = moved;
    }
    // The caller types byte by byte, as a telnet client in character mode.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (!door32.empty()) {
      // Comm type 2 (telnet), the handle, then the caller: ANSI, 45 minutes.
      std::ofstream out(door32, std::ios::binary | std::ios::trunc);
      out << "2\r\n"
          << line << "\r\n38400\r\nThe Pie Shop\r\n1\r\nJohn Smith\r\nPIEMAN\r\n50\r\n45\r\n"
          << "1\r\n1\r\n";
      if (!out.flush()) {
        close(line);
        return false;
      }
    }
    std::vector<std::string> words = command;
    for (std::string& w : words)
      for (size_t at; (at = w.find("{fd}")) != std::string::npos;)
        w.replace(at, 4, std::to_string(line));
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0) {
      close(line);
      return false;
    }
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      setsid();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      if (null > 2) close(null);
      // Left open under its own number, as the BBS leaves it.
      fcntl(line, F_SETFD, 0);
      Exec(words, console_path);
    }
    g_children[slot] = pid;
    close(line);
    return true;
  }

  [[noreturn]] static void Exec(const std::vector<std::string>& words,
                                const std::string& console_path) {
    signal(SIGPIPE, SIG_DFL);
    if (console_path.empty())
      unsetenv("ZOLT_CONSOLE");
    else
      setenv("ZOLT_CONSOLE", console_path.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : words) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "pty_probe: cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }

  // Asks the program to leave, then hangs up, then kills it.
  void Finish() {
    if (pid <= 0) return;
    if (!quit.empty() && !gone && !Ended()) {
      Send(quit);
      const int64_t end = NowNs() + 5 * kSecond;
      while (!Ended() && NowNs() < end) ReadSome(20);
    }
    close(fd);
    for (int i = 0; i < 100 && !Ended(); ++i) {
      DropConsole();
      SleepUs(10000);
    }
    if (!Ended()) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ended = true;
      g_children[slot] = -1;
    }
    if (console_fd >= 0) close(console_fd);
    if (console_slave >= 0) close(console_slave);
  }
};

double Percentile(const std::vector<int64_t>& sorted, double p) {
  // Nearest rank.
  size_t rank = static_cast<size_t>(p * static_cast<double>(sorted.size()) + 0.999999);
  rank = std::clamp<size_t>(rank, 1, sorted.size());
  return static_cast<double>(sorted[rank - 1]) / 1000.0;
}

// One typed byte and the wait for it to come back; false when it did not.
bool EchoOnce(Target& t, char typed) {
  t.Drain(0);  // the tail of the previous echo
  const size_t from = t.seen.size();
  const int64_t start = NowNs();
  if (!t.Send(std::string(1, typed))) {
    t.failure = "write failed";
    return false;
  }
  const int64_t end = start + kEchoWait;
  while (t.seen.find(typed, from) == std::string::npos && !t.gone && NowNs() < end)
    t.ReadSome(MsUntil(end));
  if (t.seen.find(typed, from) == std::string::npos) {
    t.failure = t.gone ? "line closed" : "no echo within 2 s";
    return false;
  }
  t.took.push_back(NowNs() - start);
  return true;
}

bool AllWell(const std::vector<Target>& targets) {
  for (const Target& t : targets)
    if (!t.failure.empty()) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: pty_probe [--marker TEXT] [--settle MS] [--idle S] [--echo N]\n"
                 "                 [--pause-us MIN:MAX] [--seed N] [--raw] [--quit TEXT]\n"
                 "                 [--socket [--door32 PATH]] [--beside-cat | --beside TEXT]\n"
                 "                 [--console] [--limit S] -- command [args...]\n");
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

  const bool beside = o.beside_cat || !o.beside.empty();
  std::vector<Target> targets(beside ? 2 : 1);
  targets[0].command = o.command;
  targets[0].raw = o.raw;
  targets[0].socket = o.socket;
  targets[0].door32 = o.door32;
  targets[0].marker = o.marker;
  targets[0].quit = o.quit;
  targets[0].console = o.console;
  if (beside) {
    Target& peer = targets[1];
    peer.socket = o.socket;
    peer.slot = 1;
    if (o.beside_cat) {
      peer.prefix = "cat_";
      peer.command = {"cat"};
      peer.raw = true;
    } else {
      peer.prefix = "peer_";
      std::istringstream words(o.beside);
      for (std::string w; words >> w;) peer.command.push_back(w);
      if (peer.command.empty()) return 2;
    }
  }
  for (Target& t : targets) {
    if (!t.Spawn()) {
      std::perror("pty_probe: cannot start");
      for (Target& u : targets) u.Finish();
      return 1;
    }
  }

  for (Target& t : targets) {
    if (t.marker.empty()) continue;
    const int64_t end = NowNs() + kMarkerWait;
    while (t.seen.find(t.marker) == std::string::npos && !t.gone && NowNs() < end)
      t.ReadSome(100);
    if (t.seen.find(t.marker) == std::string::npos) t.failure = "marker not seen";
  }
  if (AllWell(targets))
    for (Target& t : targets) t.Drain(o.settle_ms);

  if (AllWell(targets) && o.idle_s > 0) {
    for (Target& t : targets) t.before = ReadCounters(t.pid);
    // Whatever a program sends meanwhile is taken in (and counted), so
    // none of them ever waits on a full line.
    const time_t idle_from = time(nullptr);
    const int64_t end = NowNs() + static_cast<int64_t>(o.idle_s) * kSecond;
    while (NowNs() < end) {
      std::vector<pollfd> polled;
      for (Target& t : targets) {
        if (!t.gone) polled.push_back(pollfd{t.fd, POLLIN, 0});
        if (t.console_fd >= 0) polled.push_back(pollfd{t.console_fd, POLLIN, 0});
      }
      if (polled.empty()) break;
      if (poll(polled.data(), polled.size(), MsUntil(end)) <= 0) continue;
      for (Target& t : targets)
        for (const pollfd& p : polled) {
          if (p.fd == t.fd && p.revents != 0) t.idle_bytes += t.Take();
          if (p.fd == t.console_fd && p.revents != 0) t.DropConsole();
        }
    }
    // The 30-second marks of the clock (local time keeps them: its offsets
    // from UTC are whole minutes) in the idle seconds.
    const time_t idle_to = time(nullptr);
    const long marks = static_cast<long>(idle_to / 30 - idle_from / 30);
    for (Target& t : targets) {
      const Counters after = ReadCounters(t.pid);
      if (!t.before.ok || !after.ok || t.gone || t.Ended()) {
        t.failure = "program ended while idle";
        continue;
      }
      char text[256];
      std::snprintf(text, sizeof text,
                    "%scpu_s=%.6f %swakeups=%lld %smarks=%ld %swakeups_per_s=%.2f "
                    "%snonvol_per_s=%.2f %sidle_bytes=%zu ",
                    t.prefix.c_str(), static_cast<double>(after.cpu_ns - t.before.cpu_ns) / 1e9,
                    t.prefix.c_str(), static_cast<long long>(after.voluntary - t.before.voluntary),
                    t.prefix.c_str(), marks, t.prefix.c_str(),
                    static_cast<double>(after.voluntary - t.before.voluntary) / o.idle_s,
                    t.prefix.c_str(),
                    static_cast<double>(after.involuntary - t.before.involuntary) / o.idle_s,
                    t.prefix.c_str(), t.idle_bytes);
      std::fputs(text, stdout);
    }
  }

  if (AllWell(targets) && o.echo_count > 0) {
    std::mt19937 random(o.seed);
    std::uniform_int_distribution<long> pause(o.pause_min_us, o.pause_max_us);
    // Capital letters never occur in the colour and cursor sequences that
    // wrap an echo, so seeing the letter means its echo has arrived.
    std::uniform_int_distribution<int> letter('A', 'Z');
    for (Target& t : targets) t.echo_before = ReadCounters(t.pid);
    for (int i = 0; i < o.echo_count && AllWell(targets); ++i) {
      // Each round starts with the other program, so neither always follows.
      for (size_t k = 0; k < targets.size() && AllWell(targets); ++k) {
        Target& t = targets[(k + static_cast<size_t>(i)) % targets.size()];
        SleepUs(pause(random));
        EchoOnce(t, static_cast<char>(letter(random)));
      }
    }
    for (Target& t : targets) t.echo_after = ReadCounters(t.pid);
    if (AllWell(targets)) {
      for (Target& t : targets) {
        std::vector<int64_t>& took = t.took;
        const double per_byte = static_cast<double>(took.size());
        std::sort(took.begin(), took.end());
        double sum = 0;
        for (int64_t v : took) sum += static_cast<double>(v);
        const char* p = t.prefix.c_str();
        char text[320];
        std::snprintf(text, sizeof text,
                      "%secho_n=%zu %sp50_us=%.1f %sp90_us=%.1f %smin_us=%.1f %smax_us=%.1f "
                      "%smean_us=%.1f %secho_cpu_us=%.1f %secho_wakeups=%.2f ",
                      p, took.size(), p, Percentile(took, 0.5), p, Percentile(took, 0.9), p,
                      static_cast<double>(took.front()) / 1000.0, p,
                      static_cast<double>(took.back()) / 1000.0, p,
                      sum / static_cast<double>(took.size()) / 1000.0, p,
                      static_cast<double>(t.echo_after.cpu_ns - t.echo_before.cpu_ns) / 1000.0 /
                          per_byte,
                      p,
                      static_cast<double>(t.echo_after.voluntary - t.echo_before.voluntary) /
                          per_byte);
        std::fputs(text, stdout);
      }
    }
  }

  for (Target& t : targets) t.Finish();
  std::string failures;
  for (const Target& t : targets) {
    if (WIFSIGNALED(t.status))
      std::printf("%ssignal=%d ", t.prefix.c_str(), WTERMSIG(t.status));
    else
      std::printf("%sexit=%d ", t.prefix.c_str(), WEXITSTATUS(t.status));
    if (!t.failure.empty()) failures += " " + t.prefix + "error=\"" + t.failure + "\"";
  }
  std::printf("%s\n", failures.empty() ? "ok=1" : ("ok=0" + failures).c_str());
  return failures.empty() ? 0 : 1;
}
