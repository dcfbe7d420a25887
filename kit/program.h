// The program around a door: the machine's clock, the caller's line and the
// sysop's console wired to one Door, and the door's end turned into an exit
// code. The game and the measuring echo door both start here.
#pragma once

#include <functional>

#include "kit/door.h"

namespace kit {

// Runs the door's body (which calls StartDoor) and returns the exit code.
// Unexpected failures end through the kit's error report.
int RunDoorProgram(const std::function<int(Door&)>& body);

}  // namespace kit
