// The caller's line as the kit uses it: what is sent, the carrier-loss event
// and its safe points, the pauses that watch the carrier, and the probe that
// asks the caller's terminal whether it speaks ANSI.
#pragma once

#include <string_view>

#include "kit/door.h"

namespace kit {

// Sends to the caller and raises the carrier-loss event when the line is gone.
void SendToCaller(Door& d, std::string_view text);
// The carrier-loss event's safe point: runs CarrierLost when it is due.
void CheckCarrierEvent(Door& d);
// Sends what was gathered for the caller and the sysop's console: before
// every wait, so each sees the whole screen the door waits on. A line found
// gone meanwhile raises the carrier-loss event here, a safe point.
void FlushOutput(Door& d);
// Delay(n): n times 18 ticks of the PC clock, about n seconds.
void Delay(Door& d, int n);
void DetectTerminal(Door& d);
// Tells the sysop which line ended when it ends before the first screen after
// the terminal probe has gone out (not when the BBS asked the door to end).
void TellLineEndedEarly(Door& d);

}  // namespace kit
