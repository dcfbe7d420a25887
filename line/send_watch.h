// What a send that waits for the line to take its bytes gives up for. A caller
// whose terminal stopped reading must not hold the BBS's node: the door's
// ending (the BBS's SIGTERM or SIGHUP) ends the wait at once, and a line that
// takes no byte for kSendStallMs counts as a lost carrier.
#pragma once

#include <functional>

namespace line {

// A pending send that the line has taken nothing of for this long is given
// up, as a dropped carrier.
inline constexpr int kSendStallMs = 60'000;

struct SendWatch {
  // True once the door is to end; none: a send is never stopped.
  std::function<bool()> stop;
  int stall_ms = kSendStallMs;
};

// The waits of one send for room on the line.
class SendWait {
 public:
  // Longest single wait before the send looks at the line and the watch again.
  static constexpr int kSliceMs = 250;

  explicit SendWait(const SendWatch& watch);
  // The line took bytes: the stall is counted afresh.
  void Taken();
  // How long the next wait for room may last; -1 when the send is to give up
  // (the door is ending, or the line has taken nothing for the stall bound).
  int NextWaitMs() const;

 private:
  const SendWatch& watch_;
  mutable long long stall_from_ns_ = 0;  // 0: from the next wait
};

}  // namespace line
