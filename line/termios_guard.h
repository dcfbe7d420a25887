// Every terminal-mode change of the program goes through here, so that each
// terminal it touched can be given back exactly as it was found: on a normal
// close, at exit, and from a fatal-signal handler.
//
// The record is process-wide; TermiosGuard only groups the functions (an
// instance holds nothing, so `guard.MakeRaw(fd)` and
// `TermiosGuard::MakeRaw(fd)` are the same call).
//
// Each successful MakeRaw is undone by one Restore of the same descriptor.
// Several holders of one terminal (two descriptors, or two parts of the
// program on one descriptor) stack: releasing the newest puts back the mode
// the one before it set, releasing the last puts back the original.
#pragma once

namespace line {

// What MakeRaw sets beyond plain raw mode. The defaults give cfmakeraw's
// result with the speed, CRTSCTS, CLOCAL and HUPCL left as they were.
struct RawOptions {
  // Keep the character size, parity and stop bits (else 8 bits, no parity).
  bool keep_framing = false;
  // XON/XOFF handled by the line discipline (IXON | IXOFF).
  bool xon_xoff = false;
  // RTS/CTS hardware flow control (CRTSCTS).
  bool rts_cts = false;
  // A modem line: CLOCAL off so a hang-up is seen, and HUPCL off both while
  // raw and after Restore, so that closing the device never hangs up.
  bool modem_control = false;
};

class TermiosGuard {
 public:
  // Raw mode: no echo, no canonical mode, no signals from keys, no XON/XOFF,
  // no CR/LF translation either way, reads return after one byte; the speed
  // is kept. False (nothing changed) when fd is not a terminal or the change
  // is refused.
  static bool MakeRaw(int fd);
  static bool MakeRaw(int fd, const RawOptions& options);

  // Raises (on) or drops a modem line (TIOCM_DTR, TIOCM_RTS) of a terminal
  // made raw here, remembering its first state so Restore puts it back.
  // False when the device has no such line (a pseudo-terminal).
  static bool SetModemLine(int fd, int line, bool on);

  // Undoes the newest MakeRaw of fd; nothing when fd holds none.
  static void Restore(int fd);

  // Gives back every terminal held, newest first; the originals win.
  static void RestoreAll();
};

// RestoreAll for the paths where nothing else may run: the exit hook and the
// handler of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, both registered by
// the first MakeRaw; the handler then lets the signal take the course it had
// before (the default: the end of the program, with a core). Uses no locks, no
// allocation and only async-signal-safe calls; keeps errno.
void RestoreAllTerminals();

}  // namespace line
