// The start of a session: the command line, the configuration file, the drop
// file, where the caller is, the status lines and the caller's line.
#pragma once

#include <string>

#include "kit/door.h"

namespace kit {

void StartDoor(Door& d, int argc, const char* const* argv);
// The configuration file's next line, its line end gone and blanks stripped;
// false at its end (or when start-up left none open).
bool ReadConfigLine(Door& d, std::string& value);
// Opens the caller's line as start-up does; a missing FOSSIL driver ends the session.
void OpenCallerPort(Door& d);

}  // namespace kit
