// Text with colour markers, turned into what the caller receives: the bytes an
// ANSI caller gets in colour, and the plain letters everyone else gets (and
// the cursor counts). Pure: no Door, no I/O; ShowText sends the result.
//
// A pair of one marker colours the stretch between them; the text's own colour
// comes back after it. A "*" before the opening marker makes the stretch dark,
// a "%" makes it blink (both may be given, in either order). A marker without
// its pair is ordinary text.
//   @ light cyan   ^ light red   | light magenta   { yellow
//   } bright white   ~ light blue   ` light green
#pragma once

#include <string>
#include <string_view>

namespace kit {

// The code that starts text in fg on bg: ESC "[" intensity ";3" fore ";4" back
// "m". Foregrounds outside 0-14 and backgrounds outside 1-7 give bright white
// and black. Without colour every code is bright white on black.
std::string ColourPrefix(bool colour, int fg, int bg);
// The same code, kept for the program's life.
std::string_view ColourCode(bool colour, int fg, int bg);

// How the text is to look.
struct TextStyle {
  bool colour = false;   // the caller's terminal takes colours
  int fg = 0;            // the text's colour, and the one it returns to after a stretch
  int bg = 0;
  bool blink = false;    // the whole text blinks
  bool markers = false;  // colour markers colour the stretches between pairs
};

struct Rendered {
  std::string coloured;  // what an ANSI caller with colour receives
  std::string plain;     // what everyone else receives, and what the cursor counts
};

Rendered RenderText(std::string_view text, const TextStyle& style);

}  // namespace kit
