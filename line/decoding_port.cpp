#include "line/decoding_port.h"

#include "core/key_path.h"

namespace line {
namespace {

// Bytes taken from the inner port per decoding step, so that a flood of
// input that decodes to nothing is handled in bounded memory.
constexpr std::size_t kChunk = 512;

}  // namespace

void DecodingPort::SerialClose() {
  DropDecoded();
  ResetDecoder();
  inner_.SerialClose();
}

void DecodingPort::PurgeInput() {
  DropDecoded();
  DiscardInput();
}

void DecodingPort::DiscardInput() {
  ResetDecoder();
  inner_.PurgeInput();
}

void DecodingPort::DropDecoded() {
  pending_.clear();
  next_ = 0;
}

ZOLT_KEY_PATH bool DecodingPort::DecodeFromInner(std::string& decoded, std::size_t limit) {
  // DataAvailable first: ReceiveChar alone gives 0 for a NUL byte too. One
  // read of the line, then what it brought: a key is decoded without a
  // second look at an empty line.
  if (!inner_.DataAvailable()) return false;
  std::string received;
  do {
    received.push_back(static_cast<char>(inner_.ReceiveChar()));
  } while (received.size() < limit && inner_.Buffered());
  Decode(received, decoded);
  return true;
}

ZOLT_KEY_PATH bool DecodingPort::Fill() {
  if (next_ < pending_.size()) return true;
  DropDecoded();
  while (DecodeFromInner(pending_, kChunk)) {
    if (!pending_.empty()) return true;
  }
  return false;
}

ZOLT_KEY_PATH bool DecodingPort::DataAvailable() { return Fill(); }

ZOLT_KEY_PATH int DecodingPort::ReceiveChar() {
  if (!Fill()) return 0;
  return static_cast<unsigned char>(pending_[next_++]);
}

ZOLT_KEY_PATH void DecodingPort::SendString(std::string_view text) {
  if (text.empty()) return;
  if (EncodesAsItIs(text)) {
    inner_.SendString(text);
  } else {
    inner_.SendString(Encode(text));
  }
}

}  // namespace line
