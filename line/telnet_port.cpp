#include "line/telnet_port.h"

#include <cstddef>

#include "core/key_path.h"

namespace line {
namespace {

// A purge reads at most this much, so a flood cannot keep it busy.
constexpr std::size_t kPurgeLimit = 64 * 1024;
constexpr std::size_t kPurgeChunk = 512;

}  // namespace

ZOLT_KEY_PATH void TelnetPort::Decode(std::string_view received, std::string& decoded) {
  std::string replies;
  codec_.Receive(received, decoded, replies);
  if (!replies.empty()) inner().SendString(replies);
}

void TelnetPort::DiscardInput() {
  std::string discarded;
  for (std::size_t taken = 0; taken < kPurgeLimit; taken += kPurgeChunk) {
    discarded.clear();
    if (!DecodeFromInner(discarded, kPurgeChunk)) break;
  }
}

}  // namespace line
