#include <gtest/gtest.h>

#include <vector>

#include "kit/caller_line.h"
#include "kit/door.h"
#include "tests/support/door_harness.h"

namespace {

using testing_support::DoorHarness;

// A pause is one sleep: the caller's keys meanwhile wait for the next prompt,
// and only a hang-up ends it early.
TEST(DelayTest, SleepsOnceUnlessTheLineHangsUp) {
  const struct Case {
    const char* what;
    int n;
    double typeAt;  // seconds; < 0: no key
    double dropAt;  // seconds; < 0: no hang-up
    std::vector<int64_t> woke;
    int exit;  // -1: the pause came back
  } cases[] = {
      {"undisturbed", 3, -1, -1, {2967}, -1},
      {"a key meanwhile", 3, 1, -1, {2967}, -1},
      {"a hang-up", 5, 1, 1.5, {1500}, 0},
      {"a hang-up as it ends", 2, -1, 1.978, {1978}, 0},
  };
  for (const Case& c : cases) {
    DoorHarness h;
    h.RemoteAnsiCaller();
    if (c.typeAt >= 0) h.port.TypeAt(c.typeAt, "x");
    if (c.dropAt >= 0) h.port.DropCarrierAt(c.dropAt);
    EXPECT_EQ(h.Run([&] { kit::Delay(h.door, c.n); }), c.exit) << c.what;
    EXPECT_EQ(h.sys.woke_at, c.woke) << c.what;
    if (c.typeAt >= 0 && c.exit < 0) {
      EXPECT_TRUE(h.port.DataAvailable()) << c.what;  // kept for the prompt
    }
  }
}

}  // namespace
