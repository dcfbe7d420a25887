// The start of a session: the command line, the configuration file, the drop
// file, where the caller is, the status lines and the caller's line.
#pragma once

#include "kit/door.h"

namespace kit {

void StartDoor(Door& d, int argc, const char* const* argv);
// Opens the caller's line as start-up does; a missing FOSSIL driver ends the session.
void OpenCallerPort(Door& d);

}  // namespace kit
