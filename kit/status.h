// The sysop's side of a session: the status lines at the foot of the local
// screen, the sysop's keys, chat with the caller, the shell, and the screen
// store that chat and shell give back.
#pragma once

#include <array>
#include <cstdint>

#include "kit/door.h"

namespace kit {

void StatusLines(Door& d);
// MinutesLeftNow as StatusLines finds it at a minute of the day, so a waiting
// door knows when the time left will run out without redrawing anything.
int16_t MinutesLeftAt(const Session& s, int minuteOfDay);
void StatusHelp(Door& d);
void HandleSysopKey(Door& d, int32_t keyCode);

// F10: the sysop and the caller type to each other until the sysop presses
// ESC; the minutes spent are given back to the caller.
void SysopChat(Door& d);
// F5: the system's command interpreter on the local console.
void SysopShell(Door& d);

// The local screen's 80x25 cells, row by row: character in the low byte,
// attribute in the high byte.
using ScreenStoreCells = std::array<uint16_t, 2000>;
void ScreenSave(Door& d, ScreenStoreCells& store);
// Shows rows 1-23 of a stored screen again, to the caller and locally.
void RepaintScreen(Door& d, const ScreenStoreCells& store);

}  // namespace kit
