// The bytes a port has taken from its line and not yet handed out, and the
// ways a port reads its line: a buffer's worth at once (DataAvailable),
// draining it unread (PurgeInput), or asleep in it, a byte at a time
// (Await). `read(buffer, size)` is the port's own read without waiting:
// > 0 bytes read, 0 when none wait, < 0 when the line is gone.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "line/key_time.h"
#include "line/port.h"

namespace line {

class ReceiveBuffer {
 public:
  static constexpr std::size_t kSize = 512;
  // PurgeInput discards at most this much from a line that keeps sending, so
  // a flood cannot keep the door busy.
  static constexpr std::size_t kPurgeLimit = 64 * 1024;

  bool Holds() const { return next_ < end_; }
  unsigned char Take() { return data_[next_++]; }
  unsigned char Peek() const { return data_[next_]; }
  void Clear() { next_ = end_ = 0; }

  // Reads up to `size` bytes (at most kSize) into the empty buffer; the
  // read's result.
  template <typename Read>
  long Refill(std::size_t size, Read read) {
    const long n = read(data_, std::min(size, kSize));
    next_ = 0;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n;
  }

  // Sleeps in a blocking read of one byte from fd (recv on a socket) into the
  // empty buffer. One byte, as ReceiveChar takes: what stays in the kernel
  // wakes the next wait. > 0 when it came; 0 when a signal ended the read;
  // -1 when the line is gone; kWouldBlock when fd turned out non-blocking.
  static constexpr long kWouldBlock = -2;
  long SleepFill(int fd, bool socket) {
    next_ = end_ = 0;
    return SleepAppend(fd, socket);
  }

  // After SleepFill, the reflex's run: each byte it covers is echoed through
  // `send` as it is read, and the sleep goes on for the next one (appended
  // to the buffer). Whatever ends the run (a byte not covered, a signal, the
  // line's end) is left for the port's next read to see. `span` was taken
  // before the sleep. True when the run ended with an echo just sent.
  template <typename Send>
  bool SleepRun(int fd, bool socket, Port::Reflex& reflex, const TickSpan& span, Send send) {
    uint64_t read_at = 0;
    bool echoed = false;
    for (;;) {
      if (!SendReflex(reflex, data_[end_ - 1], send)) break;
      read_at = Ticks();
      if (reflex.sent >= reflex.count || end_ >= kSize) {
        echoed = true;
        break;
      }
      if (SleepAppend(fd, socket) <= 0) break;
    }
    if (reflex.sent > 0) reflex.read_ns = span.At(read_at);
    return echoed;
  }

  // Drops what the buffer holds and what the line holds, up to kPurgeLimit;
  // false when the line turned out gone.
  template <typename Read>
  bool Purge(Read read) {
    Clear();
    unsigned char sink[kSize];
    for (std::size_t dropped = 0; dropped < kPurgeLimit;) {
      const long n = read(sink, sizeof sink);
      if (n <= 0) return n == 0;
      dropped += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  long SleepAppend(int fd, bool socket) {
    const ssize_t r = socket ? recv(fd, data_ + end_, 1, 0) : read(fd, data_ + end_, 1);
    if (r > 0) {
      end_ += 1;
      return r;
    }
    if (r < 0 && errno == EINTR) return 0;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kWouldBlock;
    return -1;
  }

  unsigned char data_[kSize] = {};
  std::size_t next_ = 0;  // data_[next_, end_) is not handed out yet
  std::size_t end_ = 0;
};

}  // namespace line
