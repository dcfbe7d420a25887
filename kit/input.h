// Prompted input with its line editor, the idle and time limits that every
// wait for the caller checks, and the one-key pauses.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/door.h"

namespace kit {

// PromptInput's arguments in their documented order, each zero by default.
// The prompt is only a view: build the options in the call, never keep them.
struct PromptOptions {
  int maxLen = 0;                // the answer's length limit (0: none)
  int32_t timeout = 0;           // seconds until the answer is "-1", its sign ignored (0: never)
  int echoFg = 0;                // the colour of the echoed keys
  int echoBg = 0;                // their background
  int autoEnter = 0;             // 1: the answer ends itself at maxLen; 0: keys past it beep
  std::string_view prompt = {};  // shown first; colour markers work in it
  int promptFg = 0;              // the prompt's colour
  int promptBg = 0;              // its background
  int row = 0;                   // where the prompt goes (0: the cursor's row)
  int col = 0;                   // (0: the cursor's column)
  int echo = 0;                  // 1: the caller's keys are shown as typed
};
// Reads an answer into d.InputLine.
void PromptInput(Door& d, const PromptOptions& o);
void CheckTime(Door& d, int32_t& lastKey);
int32_t SecondsNow(Door& d);
void PressEnter(Door& d);
// The one-key wait of the Enter pause and the page prompt; an ANSI caller's
// row 23 is wiped again and the cursor goes back to (row, col).
void WaitForPageKey(Door& d, bool ansi, int row, int col);

}  // namespace kit
