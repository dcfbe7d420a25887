// Descriptors of the door's own onto what it shares with the BBS.
#pragma once

namespace line {

// A non-blocking open file description of what fd names, so O_NONBLOCK can
// be had without touching the flags fd shares with the BBS; -1 when that
// cannot be done (no /proc, an exclusive terminal, a pipe without reader).
// access is the one direction used, so that holding the other end of a
// pipe cannot hide its end of file or broken pipe.
int OpenOwnNonBlocking(int fd, int access);

}  // namespace line
