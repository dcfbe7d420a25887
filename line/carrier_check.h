// How often a port's NoCarrier looks at the line itself. The kit asks before
// every key it reads; a look costs a system call, and a hang-up ends the next
// read and wakes the kit's wait anyway, so between looks the last answer
// stands. The first question after an open always looks.
#pragma once

#include <time.h>

namespace line {

class CarrierCheck {
 public:
  static constexpr long long kIntervalNs = 500'000'000;

  // True when the line is to be looked at now.
  bool Due() {
    const long long now = NowNs();
    if (looked_ && now < next_ns_) return false;
    looked_ = true;
    next_ns_ = now + kIntervalNs;
    return true;
  }
  // After an open: the next question looks.
  void Reset() { looked_ = false; }

 private:
  static long long NowNs() {
    timespec ts{};
    // The coarse clock costs no system call; a few ms of error do not matter.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
  }

  bool looked_ = false;
  long long next_ns_ = 0;
};

}  // namespace line
