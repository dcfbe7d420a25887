// A clock, sleeps and random generator under the test's control: time moves
// only when the door sleeps or waits for input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kit/platform.h"

namespace testing_support {

class FakePlatform : public kit::Platform {
 public:
  explicit FakePlatform(core::DateTime start = {2026, 12, 12, 15, 0, 0, 0});

  core::DateTime Now() override;
  void Sleep(int milliseconds) override;
  uint32_t Random() override { return static_cast<uint32_t>(random_()); }
  void Seed(uint32_t seed) override { random_.seed(seed); }
  void WaitForInput(std::initializer_list<int> fds, int max_ms) override;
  bool WaitForHangUp(int fd, int max_ms) override;
  bool TerminateRequested() override { return terminate; }
  // With line_sleeps, a prompt's wait first asks the line (FakePort::Await),
  // which may sleep on until line_sleep_until.
  bool BeginLineSleep(int max_ms) override {
    line_sleep_until = elapsed_ms + std::max(max_ms, 1);
    return line_sleeps && !terminate;
  }
  core::DateTime TimeAt(int64_t wall_ns) override;
  // The wall clock now, as a line reads it.
  int64_t WallNs() const { return (start_epoch_ + elapsed_ms) * 1000000; }
  std::string GetEnv(const std::string& name) override;

  // Milliseconds since the start.
  int64_t elapsed_ms = 0;
  bool terminate = false;
  bool line_sleeps = false;
  int64_t line_sleep_until = 0;  // the last line sleep's wake-up
  std::map<std::string, std::string> env;
  // Sources of scripted input tell when their next input is due, so a wait
  // ends there instead of at its full length.
  std::vector<std::function<std::optional<int64_t>()>> next_input;
  // The same for scripted hang-ups, which alone end a WaitForHangUp early.
  std::vector<std::function<std::optional<int64_t>()>> next_hangup;
  // Milliseconds spent in Sleep and WaitForHangUp.
  int64_t slept_ms = 0;
  // Every wait (for input or for a hang-up), and the moment each one ended.
  int waits = 0;
  std::vector<int64_t> woke_at;
  // Called after every move of the clock (for scripted events such as a
  // carrier drop).
  std::function<void()> on_tick;

  void Advance(int64_t ms);
  // Sets the clock to this moment, as if the test had started there.
  void SetStart(const core::DateTime& start);

 private:
  int64_t start_epoch_ = 0;
  std::mt19937 random_{12345};
};

}  // namespace testing_support
