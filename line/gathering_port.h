// What the door sends to its caller, gathered and sent in one piece when the
// door is about to wait. On a socket every send leaves as a packet of its
// own (no delay is set, for the echo's sake), and relays forward each one: a
// screen sent in dozens of writes paints in pieces. The kit calls Flush before
// every wait; a close, a DTR change or a close for reopening sends what waits
// first, and so does a gathering that grows past kFlushAt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/key_path.h"
#include "line/port.h"

namespace line {

class GatheringPort final : public Port {
 public:
  static constexpr std::size_t kFlushAt = 4096;

  explicit GatheringPort(Port& inner) : inner_(inner) {}

  int16_t SerialOpen(int16_t port, int16_t status, bool use_fossil) override {
    return inner_.SerialOpen(port, status, use_fossil);
  }
  void SerialClose() override;
  void SerialCloseForReopen() override;
  ZOLT_KEY_PATH bool IsOpen() const override { return inner_.IsOpen(); }
  void PurgeInput() override { inner_.PurgeInput(); }
  bool DataAvailable() override { return inner_.DataAvailable(); }
  ZOLT_KEY_PATH int ReceiveChar() override { return inner_.ReceiveChar(); }
  ZOLT_KEY_PATH bool Buffered() const override { return inner_.Buffered(); }
  // A reflex never overtakes what is gathered.
  ZOLT_KEY_PATH bool Await(Reflex* reflex) override {
    return inner_.Await(gathered_.empty() ? reflex : nullptr);
  }
  // Gathers; the bytes leave at the next Flush. A line found gone shows then,
  // through CarrierLossRaised.
  void SendString(std::string_view text) override;
  void Flush() override;
  bool NoCarrier() override { return inner_.NoCarrier(); }
  void SetDtr(bool on) override;
  ZOLT_KEY_PATH bool CarrierLossRaised() const override { return inner_.CarrierLossRaised(); }
  int InputFd() const override { return inner_.InputFd(); }

 private:
  Port& inner_;
  std::string gathered_;
};

}  // namespace line
