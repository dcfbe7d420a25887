// The one seam between the kit and the passing of time: the clock, the sleeps,
// the random generator and the wait for input. Tests replace it so whole
// sessions run with time under their control.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/clock.h"

namespace kit {

using core::DateTime;

class Platform {
 public:
  virtual ~Platform() = default;
  virtual DateTime Now() = 0;
  virtual void Sleep(int milliseconds) = 0;
  virtual uint32_t Random() = 0;
  virtual void Seed(uint32_t seed) = 0;
  // Blocks until one of the descriptors (negative ones are ignored) is
  // readable, a signal arrives or max_ms have passed. Never spins.
  virtual void WaitForInput(std::initializer_list<int> fds, int max_ms) = 0;
  // Blocks until the line behind fd hangs up, a signal arrives or max_ms
  // have passed; bytes arriving meanwhile do not end it. True when the line
  // showed a hang-up. Without a line (fd negative) it only sleeps.
  virtual bool WaitForHangUp(int fd, int max_ms) = 0;
  // A sleep in the caller's line's own read (line::Port::Await), cheaper
  // than a poll: BeginLineSleep(max_ms) makes a signal, or the end of max_ms
  // counted from the time the last Now() gave, interrupt that read;
  // EndLineSleep follows the read. Begin is false when a signal already came
  // or this platform cannot do it: then WaitForInput. The wake-up set for
  // max_ms may stay set after the sleep, for the next one to reuse (an early
  // wake-up only means one more pass); EndLineSleeps clears it, where
  // prompted input ends.
  virtual bool BeginLineSleep(int /*max_ms*/) { return false; }
  virtual void EndLineSleep() {}
  virtual void EndLineSleeps() {}
  // The time of a reading of the wall clock in nanoseconds, as the line
  // takes one when it reads a key during a sleep (line::Port::Reflex). A
  // platform without line sleeps never sees one.
  virtual DateTime TimeAt(int64_t /*wall_ns*/) { return Now(); }
  // True once the BBS asked the door to end (hang-up or termination signal).
  virtual bool TerminateRequested() = 0;
  // An environment variable; empty when unset.
  virtual std::string GetEnv(const std::string& name) = 0;
};

}  // namespace kit
