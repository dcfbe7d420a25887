// The game program's entry, run inside the door kit.
#pragma once

#include "kit/door.h"

namespace zolt {

// Runs a whole session; it ends by throwing kit::DoorExit.
int RunGame(kit::Door& d, int argc, const char* const* argv);

}  // namespace zolt
