// Sockets on the loopback, as a BBS's own server hands a caller to the door.
#pragma once

namespace testing_support {

// A listening socket on 127.0.0.1 at a port of the kernel's choosing.
struct Listener {
  Listener();
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // The next connection, or -1 after `ms`; inheritable, as a BBS leaves it.
  int Accept(int ms = 5000) const;

  int fd = -1;
  int port = 0;
};

// Connects a fresh loopback pair: the caller's end and the BBS's end.
void LoopbackPair(int& caller, int& bbs);

}  // namespace testing_support
