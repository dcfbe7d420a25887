/*
 * Gathers sent text and hands it to the wrapped port in one send on each Flush and before any
 * close or DTR change.
 */
#include "line/gathering_port.h"

#include "core/key_path.h"

namespace line {

ZOLT_KEY_PATH void GatheringPort::SendString(std::string_view text) {
  gathered_.append(text);
  // The whole gathering leaves at once, so a single send can exceed kFlushAt.
  if (gathered_.size() >= kFlushAt) Flush();
}

ZOLT_KEY_PATH void GatheringPort::Flush() {
  if (gathered_.empty()) return;
  inner_.SendString(gathered_);
  gathered_.clear();
}

void GatheringPort::SerialClose() {
  Flush();
  inner_.SerialClose();
}

void GatheringPort::SerialCloseForReopen() {
  Flush();
  inner_.SerialCloseForReopen();
}

void GatheringPort::SetDtr(bool on) {
  Flush();
  inner_.SetDtr(on);
}

}  // namespace line
