// The caller's line for a terminal that speaks UTF-8: the door's CP437 text
// goes out as UTF-8, and what the caller types comes in as CP437 (see
// utf8_codec.h). It may sit over a TelnetPort.
#pragma once

#include <string>
#include <string_view>

#include "line/decoding_port.h"
#include "line/utf8_codec.h"

namespace line {

class Utf8Port final : public DecodingPort {
 public:
  explicit Utf8Port(line::Port& inner) : DecodingPort(inner) {}

 protected:
  void Decode(std::string_view received, std::string& decoded) override {
    decoder_.Decode(received, decoded);
  }
  std::string Encode(std::string_view text) override { return Cp437ToUtf8(text); }
  bool EncodesAsItIs(std::string_view text) const override {
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 0x80) return false;  // ASCII is the same in UTF-8
    return true;
  }
  void ResetDecoder() override { decoder_.Reset(); }
  bool PassesThrough(const Reflex& reflex) const override {
    return decoder_.Idle() && reflex.high < 0x80 && EncodesAsItIs(reflex.Text());
  }

 private:
  Utf8Decoder decoder_;
};

}  // namespace line
