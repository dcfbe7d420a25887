#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
