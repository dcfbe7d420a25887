#include "line/send_watch.h"

#include <time.h>

#include <algorithm>

#include "core/key_path.h"

namespace line {
namespace {

long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

ZOLT_KEY_PATH SendWait::SendWait(const SendWatch& watch) : watch_(watch) {}

ZOLT_KEY_PATH void SendWait::Taken() { stall_from_ns_ = 0; }

int SendWait::NextWaitMs() const {
  if (watch_.stop && watch_.stop()) return -1;
  // A send that never waits never reads the clock: the stall is counted
  // from the first wait after the start or the last bytes taken, which
  // follows them at once.
  const long long now = NowNs();
  if (stall_from_ns_ == 0) stall_from_ns_ = now;
  const long long left_ns = watch_.stall_ms * 1'000'000LL - (now - stall_from_ns_);
  if (left_ns <= 0) return -1;
  // Rounded up, so that the bound is never cut short.
  return static_cast<int>(std::min<long long>((left_ns + 999'999) / 1'000'000, kSliceMs));
}

}  // namespace line
