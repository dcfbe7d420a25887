// Colour markers and colour codes, as pure text in and text out.
#include "kit/markers.h"

#include <array>
#include <string>

#include "core/key_path.h"
#include "kit/door.h"  // the colour names only

namespace kit {

namespace {

// Starts every colour code, and the reset ESC "[0m" added around a stretch.
constexpr char kEsc = 27;

bool IsMarker(char c) {
  return c == '@' || c == '^' || c == '|' || c == '{' || c == '}' || c == '~' || c == '`';
}

// Markers name bright colours; a "*" prefix subtracts 8, which the tests show gives the dark form,
// e.g. '{' as 1;33 becomes 0;33.
int MarkerColour(char c) {
  switch (c) {
    case '@': return kLightCyan;
    case '^': return kLightRed;
    case '|': return kLightMagenta;
    case '{': return kYellow;
    case '}': return kBrightWhite;
    case '~': return kLightBlue;
    default: return kLightGreen;  // '`'
  }
}

// Makes a colour code (or code + text) blink: dark colours turn their
// intensity digit into 5; bright ones get a second code that blinks.
std::string Blinking(bool colour, std::string coloured, int fg, int bg) {
  // Expects coloured to begin with the code for fg on bg; index 2 is that code's intensity digit,
  // so 0;37;40 becomes 5;37;40.
  if (fg <= 7) {
    coloured[2] = '5';
  } else {
    // A code is ten characters long, so index 12 is the intensity digit of the second copy:
    // 1;33;40 is followed by 5;33;40.
    coloured = ColourPrefix(colour, fg, bg) + coloured;
    coloured[12] = '5';
  }
  return coloured;
}

// First cleaning of the plain copy: a prefix with the marker that follows it.
std::string StripMarkerPrefixes(std::string_view text) {
  std::string plain(text);
  for (size_t i = 0; i < plain.size(); ++i) {
    auto at = [&](size_t k) { return k < plain.size() ? plain[k] : '\0'; };
    // Prefix and marker go whether or not a pair follows: "a*{b" leaves "ab".
    if (((at(i) == '%' && at(i + 1) == '*') || (at(i) == '*' && at(i + 1) == '%')) &&
        IsMarker(at(i + 2)))
      plain.erase(i, 3);
    if ((at(i) == '*' || at(i) == '%') && IsMarker(at(i + 1))) plain.erase(i, 2);
  }
  return plain;
}

}  // namespace

ZOLT_KEY_PATH std::string_view ColourCode(bool colour, int fg, int bg) {
  // Indexed by the kit's colour number; entries 8-15 repeat the colour digits of 0-7 with
  // intensity 1.
  static const char* const kFore[16] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;",
                                        "[0;33;", "[0;37;", "[1;30;", "[1;34;", "[1;32;", "[1;36;",
                                        "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  static const char* const kBack[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  // Every code is made once: an echoed key asks for one.
  static const auto kCodes = [] {
    // Built once on the first call, so the views returned stay valid for the program's life.
    std::array<std::array<std::string, 8>, 16> codes;
    for (int f = 0; f < 16; ++f)
      for (int b = 0; b < 8; ++b) codes[f][b] = std::string(1, kEsc) + kFore[f] + kBack[b];
    return codes;
  }();
  if (!colour) return kCodes[kBrightWhite][0];
  // Foregrounds outside 0-14 take index 15, the same entry as bright white.
  return kCodes[(fg >= 0 && fg <= 14) ? fg : 15][(bg >= 1 && bg <= 7) ? bg : 0];
}

std::string ColourPrefix(bool colour, int fg, int bg) {
  return std::string(ColourCode(colour, fg, bg));
}

Rendered RenderText(std::string_view text, const TextStyle& style) {
  const bool colour = style.colour;
  const int fg = style.fg, bg = style.bg;
  // No code holds a marker character, so the scan below only meets markers from the text.
  std::string coloured = ColourPrefix(colour, fg, bg) + std::string(text);
  std::string plain(text);
  if (style.blink) coloured = Blinking(colour, coloured, fg, bg);

  if (style.markers) {
    plain = StripMarkerPrefixes(plain);
    size_t pos = 0;
    while (pos < coloured.size()) {
      size_t k = pos;
      while (k < coloured.size() && !IsMarker(coloured[k])) ++k;
      if (k >= coloured.size()) break;
      const char marker = coloured[k];
      // Markers between the pair stay in the stretch and are handled on later passes.
      const size_t u = coloured.find(marker, k + 1);
      if (u == std::string::npos) {
        pos = k + 1;
        continue;
      }
      int stretchFg = MarkerColour(marker);
      bool stretchBlinks = false;
      std::string before;
      const char p1 = k >= 1 ? coloured[k - 1] : '\0';
      const char p2 = k >= 2 ? coloured[k - 2] : '\0';
      if ((p2 == '%' && p1 == '*') || (p2 == '*' && p1 == '%')) {
        before = coloured.substr(0, k - 2);
        stretchFg -= 8;
        stretchBlinks = true;
      } else if (p1 == '*') {
        before = coloured.substr(0, k - 1);
        stretchFg -= 8;
      } else if (p1 == '%') {
        before = coloured.substr(0, k - 1);
        stretchBlinks = true;
      } else {
        before = coloured.substr(0, k);
      }
      for (int removed = 0; removed < 2; ++removed) {
        const size_t at = plain.find(marker);
        if (at != std::string::npos) plain.erase(at, 1);
      }
      std::string stretch = ColourPrefix(colour, stretchFg, bg) + coloured.substr(k + 1, u - k - 1);
      if (stretchBlinks) stretch = Blinking(colour, stretch, stretchFg, bg);
      std::string rest = ColourPrefix(colour, fg, bg) + coloured.substr(u + 1);
      if (style.blink) rest = Blinking(colour, rest, fg, bg);
      const std::string reset = std::string(1, kEsc) + "[0m";
      // Grey "a@x@b" gives before = code+"a", stretch = the 1;36 code+"x" and rest = code+"b",
      // joined by resets.
      coloured = before + reset + stretch + reset + rest;
      // k+1 falls in the reset just inserted, so an inner stretch is found next, and its rest
      // takes the text's colour, not the outer stretch's.
      pos = k + 1;
    }
  }

  return {coloured, plain};
}

}  // namespace kit
