// The caller's line when the BBS hands over a telnet connection as it is:
// input is freed of telnet commands (and the client's questions answered),
// output has byte 255 escaped. See telnet_codec.h for what is answered.
#pragma once

#include <string>
#include <string_view>

#include "core/key_path.h"
#include "line/decoding_port.h"
#include "line/telnet_codec.h"

namespace line {

class TelnetPort final : public DecodingPort {
 public:
  explicit TelnetPort(line::Port& inner) : DecodingPort(inner) {}

 protected:
  void Decode(std::string_view received, std::string& decoded) override;
  std::string Encode(std::string_view text) override { return TelnetCodec::Encode(text); }
  ZOLT_KEY_PATH bool EncodesAsItIs(std::string_view text) const override {
    return text.find('\xff') == std::string_view::npos;  // no IAC to double
  }
  ZOLT_KEY_PATH bool PassesThrough(const Reflex& reflex) const override {
    return codec_.InPlainData() && !reflex.Covers(0xff) && EncodesAsItIs(reflex.Text());
  }
  // Input is discarded through the codec, so a command cut in half by the
  // purge cannot garble what follows and questions still get their answers.
  void DiscardInput() override;

 private:
  TelnetCodec codec_;
};

}  // namespace line
