/*
 * Table-driven checks of the colour codes and of RenderText. Each case gives a style and a text,
 * with the exact coloured bytes and plain letters expected. The expected strings are built with
 * Code, so every code reads as its ESC "[" body "m" digits. A failing case prints its colours,
 * marker or name.
 */
#include "kit/markers.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/door.h"

namespace {

using kit::RenderText;
using kit::TextStyle;

// ESC "[" body "m"
std::string Code(const std::string& body) { return "\x1b[" + body + "m"; }
// What RenderText puts on each side of a stretch.
const std::string kReset = Code("0");
const std::string kGrey = Code("0;37;40");   // light grey on black: the text's own colour below
// Also the code for every foreground out of range, and for any colour when colour is off.
const std::string kWhite = Code("1;37;40");  // bright white on black: every code without colour

// The rows check clamping: foregrounds outside the kit's range give bright white, backgrounds
// outside 1-7 give black, and colour off ignores both.
TEST(ColourPrefix, Table) {
  const struct {
    bool colour;
    int fg, bg;
    std::string expected;
  } cases[] = {
      {true, kit::kYellow, kit::kBlue, Code("1;33;44")},
      {true, kit::kRed, kit::kBlack, Code("0;31;40")},
      {true, kit::kBlack, kit::kLightGrey, Code("0;30;47")},
      {true, kit::kBrightWhite, kit::kBlack, kWhite},
      {true, 99, 9, kWhite},                          // both out of range
      {true, -1, kit::kLightGrey, Code("1;37;47")},   // below range: bright white
      {true, kit::kRed, 8, Code("0;31;40")},          // backgrounds are dark only
      {true, kit::kRed, -1, Code("0;31;40")},
      {false, kit::kRed, kit::kGreen, kWhite},        // no colour: always bright white on black
  };
  for (const auto& c : cases)
    EXPECT_EQ(kit::ColourPrefix(c.colour, c.fg, c.bg), c.expected) << c.fg << "/" << c.bg;
}

// Every marker is tried on light grey text, so the rest after the stretch shows the return to
// 0;37;40.
TEST(RenderText, EachMarkerColoursItsStretch) {
  const struct {
    char marker;
    std::string code;
  } cases[] = {
      {'@', Code("1;36;40")}, {'^', Code("1;31;40")}, {'|', Code("1;35;40")},
      {'{', Code("1;33;40")}, {'}', Code("1;37;40")}, {'~', Code("1;34;40")},
      {'`', Code("1;32;40")},
  };
  for (const auto& c : cases) {
    const std::string m(1, c.marker);
    // bg stays 0, so every code here ends in 40.
    const kit::Rendered r = RenderText("a" + m + "x" + m + "b",
                                       {.colour = true, .fg = kit::kLightGrey, .markers = true});
    // The shape is the text's code and "a", a reset, the marker's code and "x", a reset, then the
    // text's code again and "b"; the plain copy keeps only "axb".
    EXPECT_EQ(r.coloured, kGrey + "a" + kReset + c.code + "x" + kReset + kGrey + "b") << m;
    EXPECT_EQ(r.plain, "axb") << m;
  }
}

// The cases cover the prefixes, blinking in dark and bright colours, unpaired, repeated and nested
// markers, and markers or colour turned off.
TEST(RenderText, Cases) {
  const TextStyle grey{.colour = true, .fg = kit::kLightGrey, .markers = true};
  const TextStyle white{.colour = true, .fg = kit::kBrightWhite, .markers = true};
  const TextStyle noColour{.colour = false, .fg = kit::kLightGrey, .markers = true};
  const TextStyle noMarkers{.colour = true, .fg = kit::kLightGrey};
  // With blink and markers together, the rest after each stretch is made to blink again.
  const TextStyle greyBlinks{.colour = true, .fg = kit::kLightGrey, .blink = true, .markers = true};
  // Traced for "*%{x{": the opening "{" has "%" then "*" before it, so the stretch is yellow less
  // 8 and blinks. Its 0;33;40 code turns into 5;33;40. The plain copy loses "*%{" at once and the
  // closing "{" afterwards, leaving "x".
  const struct {
    const char* name;
    std::string text;
    TextStyle style;
    std::string coloured;
    std::string plain;
  } cases[] = {
      {"no markers in the text", "abc", grey, kGrey + "abc", "abc"},
      {"empty text", "", grey, kGrey, ""},
      {"empty text that blinks", "", {.colour = true, .fg = kit::kBrightWhite, .blink = true},
       kWhite + Code("5;37;40"), ""},
      {"* makes the stretch dark", "*{x{", grey,
       kGrey + kReset + Code("0;33;40") + "x" + kReset + kGrey, "x"},
      {"% makes a bright stretch blink with a second code", "%{x{", grey,
       kGrey + kReset + Code("1;33;40") + Code("5;33;40") + "x" + kReset + kGrey, "x"},
      {"*% gives a dark blinking stretch", "*%{x{", grey,
       kGrey + kReset + Code("5;33;40") + "x" + kReset + kGrey, "x"},
      {"%* the same", "%*{x{", grey, kGrey + kReset + Code("5;33;40") + "x" + kReset + kGrey, "x"},
      {"an unpaired marker is text", "a{b", grey, kGrey + "a{b", "a{b"},
      // The plain copy drops a prefix with its marker even when no pair follows.
      {"an unpaired marker after a prefix", "a*{b", grey, kGrey + "a*{b", "ab"},
      {"two stretches of one marker", "{a{-{b{", grey,
       kGrey + kReset + Code("1;33;40") + "a" + kReset + kGrey + "-" + kReset + Code("1;33;40") +
           "b" + kReset + kGrey,
       "a-b"},
      // The outer stretch ends at its own pair; the inner one's rest takes the text's colour.
      {"a stretch inside another", "a*@b{c{d@e", grey,
       kGrey + "a" + kReset + Code("0;36;40") + "b" + kReset + Code("1;33;40") + "c" + kReset +
           kGrey + "d" + kReset + kGrey + "e",
       "abcde"},
      {"markers off: all text", "@x@", noMarkers, kGrey + "@x@", "@x@"},
      {"colour off: the stretches keep their codes, all white", "@x@", noColour,
       kWhite + kReset + kWhite + "x" + kReset + kWhite, "x"},
      {"colour off still blinks", "%@x@", noColour,
       kWhite + kReset + kWhite + Code("5;37;40") + "x" + kReset + kWhite, "x"},
      {"a dark colour blinks in its own code", "ab", greyBlinks, Code("5;37;40") + "ab", "ab"},
      {"a bright colour blinks with a second code", "ab",
       {.colour = true, .fg = kit::kBrightWhite, .blink = true}, kWhite + Code("5;37;40") + "ab",
       "ab"},
      {"the rest after a stretch blinks again", "a@x@b", greyBlinks,
       Code("5;37;40") + "a" + kReset + Code("1;36;40") + "x" + kReset + Code("5;37;40") + "b",
       "axb"},
      {"a stretch in a bright text returns to it", "@x@y", white,
       kWhite + kReset + Code("1;36;40") + "x" + kReset + kWhite + "y", "xy"},
      {"out-of-range colours are bright white on black", "a", {.colour = true, .fg = 20, .bg = 12},
       kWhite + "a", "a"},
      {"an out-of-range colour blinks as a bright one", "a",
       {.colour = true, .fg = 20, .blink = true}, kWhite + Code("5;37;40") + "a", "a"},
      {"a colour below range blinks as a dark one", "a", {.colour = true, .fg = -1, .blink = true},
       Code("5;37;40") + "a", "a"},
  };
  // Each check names its case, so a failure shows which row broke.
  for (const auto& c : cases) {
    const kit::Rendered r = RenderText(c.text, c.style);
    EXPECT_EQ(r.coloured, c.coloured) << c.name;
    EXPECT_EQ(r.plain, c.plain) << c.name;
  }
}

}  // namespace
