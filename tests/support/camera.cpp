/*
 * Replaces the port's send hook so the caller's emulator still gets every byte. It then captures
 * rows 1–23 and their foreground colours at each new occurrence of the trigger; from_ keeps each
 * occurrence from being counted twice.
 */
#include "tests/support/camera.h"

namespace testing_support {

Camera::Camera(DoorHarness& h, std::string trigger) : h_(h), trigger_(std::move(trigger)) {
  h_.port.on_send = [this](std::string_view bytes) {
    h_.caller.Feed(bytes);
    for (size_t at; (at = h_.port.sent.find(trigger_, from_)) != std::string::npos;) {
      from_ = at + trigger_.size();
      Shot s;
      for (int r = 1; r <= 23; ++r) {
        s.rows[r] = h_.caller.Row(r);
        for (int c = 1; c <= 80; ++c) s.fg[r][c] = h_.caller.Foreground(r, c);
      }
      shots.push_back(s);
    }
  };
}

}  // namespace testing_support
