// Fuzz target: arbitrary bytes from the network through the telnet layer and
// the UTF-8 decoder, in pieces of varying size, and the door's output back
// through both encoders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "line/telnet_codec.h"
#include "line/utf8_codec.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  // The first byte sets how the rest is cut into reads.
  const std::size_t piece = 1 + bytes[0] % 64;
  const std::string_view input(reinterpret_cast<const char*>(bytes) + 1, size - 1);

  line::TelnetCodec codec;
  line::Utf8Decoder decoder;
  std::string data, replies, cp437;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    const std::size_t before = data.size();
    codec.Receive(input.substr(at, piece), data, replies);
    decoder.Decode(std::string_view(data).substr(before), cp437);
  }
  // Only an escaped IAC (IAC IAC) may give a data byte 255.
  if (input.find("\xff\xff") == std::string_view::npos) {
    Require(data.find('\xff') == std::string::npos);
  }
  Require(data.size() <= input.size());
  Require(cp437.size() <= data.size());
  // Replies are whole negotiations: IAC, a verb, an option.
  Require(replies.size() % 3 == 0);
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    Require(static_cast<unsigned char>(replies[i]) == 0xff);
  }

  // Output: what the door sends reads back as sent, both ways.
  const std::string utf8 = line::Cp437ToUtf8(input);
  line::Utf8Decoder back;
  std::string shown;
  back.Decode(utf8, shown);
  Require(shown == input);
  line::TelnetCodec peer;
  std::string received, unused;
  peer.Receive(line::TelnetCodec::Encode(input), received, unused);
  Require(unused.empty());
  // Less only the NUL or LF after each CR, which input drops.
  std::string expected;
  for (std::size_t i = 0; i < input.size(); ++i) {
    expected += input[i];
    if (input[i] == '\r' && i + 1 < input.size() && (input[i + 1] == '\0' || input[i + 1] == '\n')) {
      ++i;
    }
  }
  Require(received == expected);
  return 0;
}
