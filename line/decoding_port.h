// What the caller's-line layers (telnet, UTF-8) have in common: a Port over
// another Port that decodes what it receives and encodes what it sends,
// keeping the contract the kit relies on.
//
// DataAvailable is true only while decoded bytes wait. Input that decodes to
// nothing (a telnet command, half a UTF-8 character) leaves it false, and the
// inner port is then drained, so the kit's wait on InputFd() sees anything
// still to come. Everything else (opening, carrier, DTR, the descriptor) is
// the inner port's. A close for reopening keeps decoded bytes not yet read.
// ReceiveChar alone gives 0 for a NUL byte as for "nothing"; bytes decoded
// after it then wait in the port, not on InputFd(): Buffered() says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/key_path.h"
#include "line/port.h"

namespace line {

class DecodingPort : public line::Port {
 public:
  explicit DecodingPort(line::Port& inner) : inner_(inner) {}

  int16_t SerialOpen(int16_t port, int16_t status, bool use_fossil) override {
    return inner_.SerialOpen(port, status, use_fossil);
  }
  void SerialClose() override;
  void SerialCloseForReopen() override { inner_.SerialCloseForReopen(); }
  ZOLT_KEY_PATH bool IsOpen() const override { return inner_.IsOpen(); }
  void PurgeInput() override;
  bool DataAvailable() override;
  int ReceiveChar() override;
  ZOLT_KEY_PATH bool Buffered() const override { return next_ < pending_.size(); }
  ZOLT_KEY_PATH bool Await(Reflex* reflex) override {
    if (reflex != nullptr && !PassesThrough(*reflex)) reflex = nullptr;
    return Buffered() || inner_.Await(reflex);
  }
  void SendString(std::string_view text) override;
  bool NoCarrier() override { return inner_.NoCarrier(); }
  void SetDtr(bool on) override { inner_.SetDtr(on); }
  ZOLT_KEY_PATH bool CarrierLossRaised() const override { return inner_.CarrierLossRaised(); }
  int InputFd() const override { return inner_.InputFd(); }

 protected:
  line::Port& inner() { return inner_; }
  // Appends the decoded form of bytes the inner port received.
  virtual void Decode(std::string_view received, std::string& decoded) = 0;
  virtual std::string Encode(std::string_view text) = 0;
  // True when Encode would give the text back as it is (sent then without a
  // copy: most of what a door sends is plain text).
  virtual bool EncodesAsItIs(std::string_view) const { return false; }
  // True when any bytes the reflex covers, one after another, would each be
  // decoded as itself from now on, and its echoes sent as they are.
  virtual bool PassesThrough(const Reflex&) const { return false; }
  // PurgeInput's part once decoded bytes are dropped: forget anything half
  // decoded and discard what the line still holds.
  virtual void DiscardInput();
  // Forgets anything half decoded.
  virtual void ResetDecoder() {}
  // Takes up to `limit` bytes the inner port holds and decodes them into
  // `decoded`; false when it held none.
  bool DecodeFromInner(std::string& decoded, std::size_t limit);

 private:
  void DropDecoded();
  bool Fill();

  line::Port& inner_;
  std::string pending_;  // decoded, not yet read: pending_[next_...]
  std::size_t next_ = 0;
};

}  // namespace line
