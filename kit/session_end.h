// The end of a session: the farewell, the drop file back to the BBS, the
// hang-up, the exit code; and the end that a lost carrier forces.
#pragma once

#include <string_view>

#include "kit/door.h"

namespace kit {

[[noreturn]] void CloseDoor(Door& d, std::string_view flag);
[[noreturn]] void CarrierLost(Door& d);
void SetExitCode(Door& d, int n);

}  // namespace kit
