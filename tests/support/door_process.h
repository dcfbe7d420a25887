// The real programs as a BBS runs them, in tests: a child process with the
// descriptors the test gives it, and the caller's side of a pseudo-terminal
// read into a real terminal emulator, in real time.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace testing_support {

// Runs the program with these arguments; `setup` runs in the child before
// exec (to place descriptors and environment). Returns the child's pid.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::function<void()>& setup);

// Waits for the child to end, reading and dropping what `drain` has (-1: none)
// so it never blocks on a full line. The exit code, 128 + signal, or -1 when
// it did not end in time.
int WaitForExit(pid_t& pid, int ms, int drain = -1);

// What the caller sees and types: the caller's end of the line (a terminal's
// master side or a socket), fed into a terminal emulator.
struct CallerEnd {
  explicit CallerEnd(bool utf8 = false) : screen(25, 80, utf8) {}
  ~CallerEnd();
  CallerEnd(const CallerEnd&) = delete;
  CallerEnd& operator=(const CallerEnd&) = delete;

  int fd = -1;
  // Where keys go when that is not fd: a caller on two pipes.
  int send_fd = -1;
  std::string seen;          // every byte received
  size_t probe_from = 0;
  bool answer_probe = true;  // answer cursor-position requests as a terminal does
  VtScreen screen;

  // Reads until `text` has been seen (at or after byte `from` of what was
  // received) or the time runs out.
  bool WaitFor(const std::string& text, int seconds = 15, size_t from = 0);
  // Reads until the screen shows `text` (on one row) or the time runs out.
  bool WaitForScreen(const std::string& text, int seconds = 15);
  void Send(const std::string& bytes);
  void Close();

 private:
  bool ReadSome(int ms);
};

}  // namespace testing_support
