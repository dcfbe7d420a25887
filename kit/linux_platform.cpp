#include "kit/linux_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "core/key_path.h"
#include "line/key_time.h"

namespace kit {

namespace {

volatile sig_atomic_t g_terminate = 0;
// The handler also writes here: a signal that comes between the test of the
// flag and the start of a long wait would otherwise not end that wait.
int g_wake_pipe[2] = {-1, -1};

// A line sleep (BeginLineSleep to EndLineSleep) is a blocking read that only
// a signal interrupts. One that comes after Begin looked at the flags but
// before the read began would be missed, so while a sleep is on, every
// signal also sets the wake-up timer going every 20 ms, until End stops it.
volatile sig_atomic_t g_line_sleep = 0;
constexpr long long kWakeSlackNs = 5000000;
volatile sig_atomic_t g_kicked = 0;
volatile sig_atomic_t g_woken = 0;  // the timer fired since it was last set
volatile sig_atomic_t g_timer_made = 0;
timer_t g_timer{};

void KickLineSleep() {
  if (g_line_sleep == 0 || g_kicked != 0 || g_timer_made == 0) return;
  g_kicked = 1;
  itimerspec kick{};
  kick.it_value.tv_nsec = 1000000;
  kick.it_interval.tv_nsec = 20000000;
  timer_settime(g_timer, 0, &kick, nullptr);
}

// The wake-up's own work is done by interrupting the read.
void OnWake(int) {
  g_woken = 1;
  const int saved = errno;
  KickLineSleep();
  errno = saved;
}

void OnTerminate(int) {
  g_terminate = 1;
  WakeWaits();
}

// Polls the descriptors and the signal pipe (count + 1 entries, the last one
// free for the pipe); each signal ends one wait.
void PollWithSignals(pollfd* polled, nfds_t count, int max_ms) {
  if (g_wake_pipe[0] >= 0) polled[count++] = pollfd{g_wake_pipe[0], POLLIN, 0};
  if (poll(polled, count, max_ms < 0 ? 0 : max_ms) > 0 && g_wake_pipe[0] >= 0 &&
      (polled[count - 1].revents & POLLIN) != 0) {
    char drained[16];
    while (read(g_wake_pipe[0], drained, sizeof drained) > 0) {
    }
  }
}

}  // namespace

void WakeWaits() {
  const int saved = errno;
  if (g_wake_pipe[1] >= 0) {
    const char byte = 1;
    if (write(g_wake_pipe[1], &byte, 1) < 0) {
      // full: a wake is already waiting
    }
  }
  KickLineSleep();
  errno = saved;
}

LinuxPlatform::LinuxPlatform() : random_(std::random_device{}()) {
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a waiting poll must wake up at once
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

ZOLT_KEY_PATH DateTime LinuxPlatform::Now() {
  last_now_ns_ = line::WallNs();  // the clock a line's key times are read on
  return TimeAt(last_now_ns_);
}

ZOLT_KEY_PATH DateTime LinuxPlatform::TimeAt(int64_t wall_ns) {
  const int64_t second = wall_ns / 1000000000LL;
  // The calendar conversion is dear and the answer changes once a second.
  if (second != cached_second_) {
    const time_t secs = static_cast<time_t>(second);
    localtime_r(&secs, &cached_local_);
    cached_second_ = second;
  }
  const tm& local = cached_local_;
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.millisecond = static_cast<int>(wall_ns % 1000000000LL / 1000000);
  return t;
}

void LinuxPlatform::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    if (g_terminate) return;
  }
}

uint32_t LinuxPlatform::Random() { return static_cast<uint32_t>(random_()); }

void LinuxPlatform::Seed(uint32_t seed) { random_.seed(seed); }

void LinuxPlatform::WaitForInput(std::initializer_list<int> fds, int max_ms) {
  pollfd polled[5];
  nfds_t count = 0;
  for (int fd : fds)
    if (fd >= 0 && count + 1 < std::size(polled)) polled[count++] = pollfd{fd, POLLIN, 0};
  PollWithSignals(polled, count, max_ms);  // EINTR simply ends the wait
}

bool LinuxPlatform::WaitForHangUp(int fd, int max_ms) {
  pollfd polled[2];
  nfds_t count = 0;
  // POLLRDHUP is a socket's end of stream; a terminal or a pipe tells its
  // hang-up with POLLHUP, which poll always reports.
  if (fd >= 0) polled[count++] = pollfd{fd, POLLRDHUP, 0};
  PollWithSignals(polled, count, max_ms);
  return count == 1 && (polled[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

ZOLT_KEY_PATH bool LinuxPlatform::BeginLineSleep(int max_ms) {
  if (g_timer_made == 0) {
    struct sigaction sa {};
    sa.sa_handler = OnWake;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the read must end
    sigevent ev{};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGALRM;
    // The wall clock, as the deadlines are reckoned on it.
    if (sigaction(SIGALRM, &sa, nullptr) != 0 || timer_create(CLOCK_REALTIME, &ev, &g_timer) != 0)
      return false;
    g_timer_made = 1;
  }
  if (last_now_ns_ == 0) Now();
  const long long want = last_now_ns_ + std::max(max_ms, 1) * 1000000LL;
  // A wake-up already set no later than wanted stands: while keys come, the
  // deadlines only move later, and the timer is not touched. (The waits are
  // reckoned to whole seconds; a few milliseconds late is still the second
  // wanted.)
  if (wake_at_ns_ == 0 || g_woken != 0 || wake_at_ns_ > want + kWakeSlackNs) {
    g_woken = 0;
    itimerspec at{};
    at.it_value.tv_sec = want / 1000000000LL;
    at.it_value.tv_nsec = want % 1000000000LL;
    if (timer_settime(g_timer, TIMER_ABSTIME, &at, nullptr) != 0) return false;
    wake_at_ns_ = want;
  }
  g_line_sleep = 1;
  if (g_terminate != 0) {
    g_line_sleep = 0;
    return false;
  }
  return true;
}

ZOLT_KEY_PATH void LinuxPlatform::EndLineSleep() {
  g_line_sleep = 0;
  if (g_kicked != 0) {
    const itimerspec off{};
    timer_settime(g_timer, 0, &off, nullptr);
    g_kicked = 0;
    wake_at_ns_ = 0;
  }
}

void LinuxPlatform::EndLineSleeps() {
  if (wake_at_ns_ == 0) return;
  const itimerspec off{};
  timer_settime(g_timer, 0, &off, nullptr);
  wake_at_ns_ = 0;
}

ZOLT_KEY_PATH bool LinuxPlatform::TerminateRequested() { return g_terminate != 0; }

std::string LinuxPlatform::GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

}  // namespace kit
