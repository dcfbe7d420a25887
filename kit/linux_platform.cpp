#include "kit/linux_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace kit {

namespace {

volatile sig_atomic_t g_terminate = 0;
// The handler also writes here: a signal that comes between the test of the
// flag and the start of a long wait would otherwise not end that wait.
int g_wake_pipe[2] = {-1, -1};

void OnTerminate(int) {
  g_terminate = 1;
  if (g_wake_pipe[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    if (write(g_wake_pipe[1], &byte, 1) < 0) {
      // full: a wake is already waiting
    }
    errno = saved;
  }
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

DateTime LinuxPlatform::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The calendar conversion is dear and the answer changes once a second.
  if (ts.tv_sec != cached_second_) {
    const time_t secs = ts.tv_sec;
    localtime_r(&secs, &cached_local_);
    cached_second_ = ts.tv_sec;
  }
  const tm& local = cached_local_;
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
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

bool LinuxPlatform::TerminateRequested() { return g_terminate != 0; }

std::string LinuxPlatform::GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

}  // namespace kit
