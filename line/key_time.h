// When the line read a key during a run of echoes, taken cheaply. A reading
// of the wall clock after the key's system calls costs about a microsecond
// of cold cache lines, and on a terminal that delays the echo itself (the
// kernel worker that carries it waits for the door to sleep). So each key
// takes the CPU's own counter where one can be read without the kernel, and
// the run places the last count on the wall clock once it ends, between two
// readings of the clock around it.
#pragma once

#include <time.h>

#include <cstdint>

namespace line {

// The wall clock, in nanoseconds since the epoch.
inline int64_t WallNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A count that grows steadily with time; the wall clock where there is no
// counter to read.
inline uint64_t Ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_ia32_rdtsc();
#elif defined(__aarch64__)
  uint64_t ticks;
  asm volatile("mrs %0, cntvct_el0" : "=r"(ticks));
  return ticks;
#else
  return static_cast<uint64_t>(WallNs());
#endif
}

// The clock and the count together, at the start of a run.
class TickSpan {
 public:
  TickSpan() : ns_(WallNs()), ticks_(Ticks()) {}
  // The wall-clock time of a count taken since the start: placed in
  // proportion between the start and now, so never outside them.
  int64_t At(uint64_t ticks) const {
    const int64_t now_ns = WallNs();
    const uint64_t now_ticks = Ticks();
    if (ticks <= ticks_ || now_ticks <= ticks_) return ns_;
    if (ticks >= now_ticks) return now_ns;
    const double share =
        static_cast<double>(ticks - ticks_) / static_cast<double>(now_ticks - ticks_);
    return ns_ + static_cast<int64_t>(share * static_cast<double>(now_ns - ns_));
  }

 private:
  int64_t ns_;
  uint64_t ticks_;
};

}  // namespace line
