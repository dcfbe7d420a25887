// The caller's screen captured at every moment the door sent a given text,
// so a test can check what was on screen when each prompt appeared.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/support/door_harness.h"

namespace testing_support {

class Camera {
 public:
  struct Shot {
    std::array<std::string, 24> rows;
    std::array<std::array<int, 81>, 24> fg{};
  };

  Camera(DoorHarness& h, std::string trigger);

  std::vector<Shot> shots;

 private:
  DoorHarness& h_;
  std::string trigger_;
  size_t from_ = 0;
};

}  // namespace testing_support
