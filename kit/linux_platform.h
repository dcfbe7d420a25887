// The real clock, sleeps, random generator and input wait of a Linux door.
#pragma once

#include <time.h>

#include <random>

#include "kit/platform.h"

namespace kit {

// Ends the door's current or next wait for input at once; safe in a signal
// handler. Every signal the door catches calls it: one that came just before
// a wait began would otherwise only be seen at the wait's deadline.
void WakeWaits();

class LinuxPlatform : public Platform {
 public:
  // Installs the handlers that turn SIGHUP and SIGTERM (the BBS hanging up
  // or ending the node) into TerminateRequested, and ignores SIGPIPE so a
  // write to a gone caller fails instead of killing the door.
  LinuxPlatform();
  DateTime Now() override;
  DateTime TimeAt(int64_t wall_ns) override;
  void Sleep(int milliseconds) override;
  uint32_t Random() override;
  void Seed(uint32_t seed) override;
  void WaitForInput(std::initializer_list<int> fds, int max_ms) override;
  bool WaitForHangUp(int fd, int max_ms) override;
  bool BeginLineSleep(int max_ms) override;
  void EndLineSleep() override;
  void EndLineSleeps() override;
  bool TerminateRequested() override;
  std::string GetEnv(const std::string& name) override;

 private:
  std::mt19937 random_;
  long long cached_second_ = -1;
  tm cached_local_{};
  long long last_now_ns_ = 0;  // what Now() last read, in ns since the epoch
  long long wake_at_ns_ = 0;   // the line sleep's wake-up on that clock; 0: none set
};

}  // namespace kit
