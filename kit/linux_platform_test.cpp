#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "kit/linux_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// SIGHUP and SIGTERM are turned into the door's end request for the whole
// process, so each platform lives in a child of its own.
int InChild(bool (*body)()) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(LinuxPlatformTest, HangUpWaitIgnoresBytesAndEndsAtAHangUp) {
  EXPECT_EQ(InChild([] {
              kit::LinuxPlatform platform;
              int sv[2];
              if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
              if (write(sv[1], "x", 1) != 1) return false;
              Clock::time_point start = Clock::now();
              const bool byte = platform.WaitForHangUp(sv[0], 300);
              const int waited = MsSince(start);
              if (byte || waited < 250) return false;
              close(sv[1]);
              start = Clock::now();
              return platform.WaitForHangUp(sv[0], 5000) && MsSince(start) < 1000;
            }),
            0);
}

TEST(LinuxPlatformTest, HangUpWaitSeesATerminalHangUp) {
  EXPECT_EQ(InChild([] {
              kit::LinuxPlatform platform;
              int master = -1, slave = -1;
              if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
              close(master);
              const Clock::time_point start = Clock::now();
              return platform.WaitForHangUp(slave, 5000) && MsSince(start) < 1000;
            }),
            0);
}

TEST(LinuxPlatformTest, SignalJustBeforeAWaitStillEndsIt) {
  EXPECT_EQ(InChild([] {
              kit::LinuxPlatform platform;
              for (int sig : {SIGTERM, SIGHUP}) {
                raise(sig);  // handled before the wait begins
                Clock::time_point start = Clock::now();
                platform.WaitForInput({}, 5000);
                if (MsSince(start) > 1000 || !platform.TerminateRequested()) return false;
                // Each signal ends one wait: the next one runs its course.
                start = Clock::now();
                platform.WaitForHangUp(-1, 200);
                if (MsSince(start) < 150) return false;
              }
              return true;
            }),
            0);
}

// A line sleep is a blocking read: its wake-up, and any signal, end it, even
// a signal that comes after the sleep began but before the read did.
TEST(LinuxPlatformTest, LineSleepEndsAtItsWakeUpOrASignal) {
  EXPECT_EQ(InChild([] {
              kit::LinuxPlatform platform;
              int sv[2];
              if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
              char byte;
              const auto sleep = [&](int ms, bool signal_first) {
                const Clock::time_point start = Clock::now();
                platform.Now();  // the sleep's time counts from here
                if (!platform.BeginLineSleep(ms)) return -1;
                if (signal_first) raise(SIGTERM);
                const ssize_t n = read(sv[0], &byte, 1);
                platform.EndLineSleep();
                return n < 0 && errno == EINTR ? MsSince(start) : -1;
              };
              const int woken = sleep(300, false);
              if (woken < 250 || woken > 1000) return false;
              // Set and then given up: no wake-up comes after the prompt.
              platform.Now();
              if (!platform.BeginLineSleep(100)) return false;
              platform.EndLineSleep();
              platform.EndLineSleeps();
              Clock::time_point start = Clock::now();
              platform.WaitForHangUp(-1, 400);
              if (MsSince(start) < 350) return false;
              const int signalled = sleep(5000, true);
              if (signalled < 0 || signalled > 500 || !platform.TerminateRequested()) return false;
              // Once the door is to end there is nothing to sleep for.
              return !platform.BeginLineSleep(5000);
            }),
            0);
}

// A signal the door catches for its own ends (a window change) wakes a wait
// too, also when it comes just before the wait began: a poll, or a line sleep.
TEST(LinuxPlatformTest, OwnSignalJustBeforeAWaitEndsIt) {
  EXPECT_EQ(InChild([] {
              kit::LinuxPlatform platform;
              struct sigaction sa {};
              sa.sa_handler = [](int) { kit::WakeWaits(); };
              sa.sa_flags = SA_RESTART;
              sigaction(SIGWINCH, &sa, nullptr);
              raise(SIGWINCH);
              Clock::time_point start = Clock::now();
              platform.WaitForInput({}, 5000);
              if (MsSince(start) > 1000) return false;
              int sv[2];
              if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
              start = Clock::now();
              platform.Now();
              if (!platform.BeginLineSleep(5000)) return false;
              raise(SIGWINCH);
              char byte;
              const bool interrupted = read(sv[0], &byte, 1) < 0 && errno == EINTR;
              platform.EndLineSleep();
              return interrupted && MsSince(start) < 1000 && !platform.TerminateRequested();
            }),
            0);
}

}  // namespace
