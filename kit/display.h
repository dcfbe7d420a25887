// Screen output to the caller and the local screen alike: text with colour
// markers, clearing, line breaks and the big letters of the error screens.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "kit/door.h"
#include "line/port.h"

namespace kit {

// The colour code for fg on bg, in colour when the caller's terminal takes it.
std::string ColourPrefix(const Door& d, int fg, int bg);
// ShowText's arguments in their documented order, each zero by default, so a
// call names only what it sets: ShowText(d, text, {.fg = kYellow, .row = 5}).
struct TextOptions {
  int fg = 0;        // the text's colour, and the colour it returns to after a marker stretch
  int bg = 0;        // the background colour
  int blink = 0;     // non-zero: the text blinks
  int beep = 0;      // non-zero: a bell follows the text to the caller
  int row = 0;       // the cursor moves to this row first (0: stays)
  int col = 0;       // the cursor moves to this column first (0: stays)
  int newline = 0;   // non-zero: the line ends after the text
  int centre = 0;    // 1: centred on its row when it fits 80 columns
  int caseMode = 0;  // 1: upper case, -1: lower case
  int codes = 0;     // non-zero: colour markers (@ ^ | { } ~ `) colour the stretch between a pair
};
// Shows text; the case conversion is written back into an lvalue std::string.
void ShowText(Door& d, std::string& text, const TextOptions& o);
void ShowText(Door& d, std::string_view text, const TextOptions& o);
// ShowText(d, one character, {.fg = fg, .bg = bg}) while the console is
// Inert: a typed key's echo, sent the shortest way. A carrier loss it meets
// is left for the caller's next CheckCarrierEvent.
void ShowTypedChar(Door& d, char c, int fg, int bg);
// Its two halves. The bytes it sends to the caller (those of ShowText);
// nothing changes.
using EchoBuffer = std::array<char, 48>;
std::string_view TypedCharEcho(const Door& d, char c, int fg, int bg, EchoBuffer& buf);
// The echoes of a run of `count` keys (at most Reflex::kMost) typed from the
// cursor on, for the line to send itself: each key's as TypedCharEcho gives
// it where the keys before it left the cursor.
using RunEchoes = std::array<char, sizeof(EchoBuffer) * line::Port::Reflex::kMost>;
void TypedCharEchoes(const Door& d, int count, int fg, int bg, RunEchoes& buf,
                     line::Port::Reflex& reflex);
// What it does to the cursor, once the echo is out.
void TypedCharShown(Door& d);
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
