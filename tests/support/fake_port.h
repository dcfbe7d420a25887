// The caller's line for in-process sessions: scripted input at chosen times,
// everything the door sends, the carrier and DTR.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "line/port.h"
#include "tests/support/fake_platform.h"

namespace testing_support {

class FakePort : public line::Port {
 public:
  explicit FakePort(FakePlatform& clock);

  int16_t SerialOpen(int16_t port, int16_t status, bool use_fossil) override;
  void SerialClose() override;
  bool IsOpen() const override { return open_; }
  void PurgeInput() override;
  bool DataAvailable() override;
  int ReceiveChar() override;
  void SendString(std::string_view text) override;
  bool NoCarrier() override;
  void SetDtr(bool on) override { dtr_log.push_back(on); }
  bool CarrierLossRaised() const override { return raised_; }
  int InputFd() const override { return -1; }
  // The line as the door sleeps in it (the platform's line_sleep_until is
  // the wake-up): until the caller's next byte, the carrier's end or the
  // wake-up. A reflex's run goes on as a real line's does: the sleep lasts,
  // each covered byte echoed as it comes, until a byte it does not cover,
  // the run's end, the carrier's end or the wake-up.
  bool Await(Reflex* reflex) override;

  // The caller types text now, or after `seconds` from the start.
  void Type(std::string_view text);
  void TypeAt(double seconds, std::string_view text);
  // When the door has sent `trigger`, the caller types `reply` (in order).
  void Answer(std::string trigger, std::string reply);
  // The carrier drops at this time (seconds from the start).
  void DropCarrierAt(double seconds) { drop_at_ms_ = static_cast<int64_t>(seconds * 1000); }

  std::string sent;                 // every byte the door sent
  std::vector<std::string> writes;  // the same, as each send cut it
  std::vector<bool> dtr_log;
  int opens = 0;
  int closes = 0;
  int16_t fossil_answer = line::kFossilPresent;
  bool last_open_fossil = false;
  std::function<void(std::string_view)> on_send;  // e.g. the caller's terminal

 private:
  bool CarrierGone() const;
  std::optional<int64_t> NextDue() const;

  FakePlatform& clock_;
  bool open_ = false;
  bool raised_ = false;
  std::deque<std::pair<int64_t, unsigned char>> input_;
  std::deque<std::pair<std::string, std::string>> answers_;
  size_t answered_upto_ = 0;
  std::optional<int64_t> drop_at_ms_;
};

}  // namespace testing_support
