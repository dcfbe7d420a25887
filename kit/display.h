// Screen output to the caller and the local screen alike: text with colour
// markers, clearing, line breaks and the big letters of the error screens.
#pragma once

#include <string>
#include <string_view>

#include "kit/door.h"

namespace kit {

std::string ColourPrefix(const Door& d, int fg, int bg);
// Shows text; the case conversion is written back into an lvalue std::string.
void ShowText(Door& d, std::string& text, int fg, int bg, int blink, int beep, int row, int col,
              int newline, int centre, int caseMode, int codes);
void ShowText(Door& d, std::string_view text, int fg, int bg, int blink, int beep, int row,
              int col, int newline, int centre, int caseMode, int codes);
// The text as the caller reads it once its colour markers are taken out.
std::string PlainWithoutMarkers(const Door& d, std::string_view text);
// Returns the folded colour (the argument folded in place).
int ClearScreen(Door& d, int colour);
void ClearToEol(Door& d, int row, int col, int bg);
void NewLines(Door& d, int count);
// Big 8x8 letters on the local screen only.
void BigText(Door& d, std::string_view text, std::string_view fill, int row, int col,
             int attribute);

}  // namespace kit
