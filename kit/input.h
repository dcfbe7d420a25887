// Prompted input with its line editor, the idle and time limits that every
// wait for the caller checks, and the one-key pauses.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/door.h"

namespace kit {

void PromptInput(Door& d, int maxLen, int32_t timeout, int echoFg, int echoBg, int autoEnter,
                 std::string_view prompt, int promptFg, int promptBg, int row, int col, int echo);
void CheckTime(Door& d, int32_t& lastKey);
int32_t SecondsNow(Door& d);
void PressEnter(Door& d);
// The one-key wait of the Enter pause and the page prompt; an ANSI caller's
// row 23 is wiped again and the cursor goes back to (row, col).
void WaitForPageKey(Door& d, bool ansi, int row, int col);

}  // namespace kit
