/*
 * Simulates a clock for the door: elapsed_ms counts from a fixed start and moves only through
 * Advance, which Sleep and both waits call and which fires on_tick after each move. Waits end
 * early at the soonest moment any registered next_input or next_hangup source says is due. Each
 * wait is counted and the moment it ended is recorded in woke_at. Now and TimeAt turn wall
 * nanoseconds back into a UTC DateTime.
 */
#include "tests/support/fake_platform.h"

#include <time.h>

#include <algorithm>

namespace testing_support {

FakePlatform::FakePlatform(core::DateTime start) { SetStart(start); }

void FakePlatform::SetStart(const core::DateTime& start) {
  elapsed_ms = 0;
  // timegm reads the fields as UTC, so the start does not depend on the machine's time zone.
  tm t{};
  t.tm_year = start.year - 1900;
  t.tm_mon = start.month - 1;
  t.tm_mday = start.day;
  t.tm_hour = start.hour;
  t.tm_min = start.minute;
  t.tm_sec = start.second;
  start_epoch_ = static_cast<int64_t>(timegm(&t)) * 1000 + start.millisecond;
}

core::DateTime FakePlatform::Now() { return TimeAt(WallNs()); }

core::DateTime FakePlatform::TimeAt(int64_t wall_ns) {
  // Nanoseconds below a millisecond are dropped; for example, 1234567890 ns gives 1234 ms, which
  // is second 1 and millisecond 234.
  const int64_t ms = wall_ns / 1000000;
  time_t secs = static_cast<time_t>(ms / 1000);
  tm t{};
  gmtime_r(&secs, &t);
  return core::DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                       t.tm_min,         t.tm_sec,     static_cast<int>(ms % 1000)};
}

void FakePlatform::Advance(int64_t ms) {
  // Moves of zero or less are ignored, so on_tick never fires for a wait that ends at once.
  if (ms <= 0) return;
  elapsed_ms += ms;
  if (on_tick) on_tick();
}

void FakePlatform::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  slept_ms += milliseconds;
  Advance(milliseconds);
}

void FakePlatform::WaitForInput(std::initializer_list<int>, int max_ms) {
  ++waits;
  int64_t until = elapsed_ms + std::max(0, max_ms);
  for (auto& source : next_input) {
    const std::optional<int64_t> due = source();
    // A due time already past is clamped to now, so the clock never runs backward; only a due time
    // before the full wait's end shortens the wait.
    if (due && *due < until) until = std::max(*due, elapsed_ms);
  }
  Advance(until - elapsed_ms);
  woke_at.push_back(elapsed_ms);
}

bool FakePlatform::WaitForHangUp(int, int max_ms) {
  ++waits;
  int64_t until = elapsed_ms + std::max(0, max_ms);
  bool hung_up = false;
  for (auto& source : next_hangup) {
    const std::optional<int64_t> due = source();
    // Unlike the strict comparison for input, a hang-up due exactly at the wait's end still
    // reports true.
    if (due && *due <= until) {
      until = std::max(*due, elapsed_ms);
      hung_up = true;
    }
  }
  // Unlike WaitForInput, this wait counts as slept time.
  slept_ms += until - elapsed_ms;
  Advance(until - elapsed_ms);
  woke_at.push_back(elapsed_ms);
  return hung_up;
}

std::string FakePlatform::GetEnv(const std::string& name) {
  const auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

}  // namespace testing_support
