// The sysop's two long-running keys: chat with the caller and a command shell.
// Both run inside the PromptInput call that was waiting when the key came.
#pragma once

#include "kit/door.h"

namespace kit {

// F10: the sysop and the caller type to each other until the sysop presses
// ESC; the minutes spent are given back to the caller.
void SysopChat(Door& d);
// F5: the system's command interpreter on the local console.
void SysopShell(Door& d);

}  // namespace kit
