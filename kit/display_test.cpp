/*
 * Tests of the display routines against the harness's emulated ANSI caller. Each test calls
 * ShowText, NewLines, ClearScreen or ClearToEol and checks three things: the bytes sent on the
 * port, the caller's emulated screen (letters, colours, blink), and the session cursor. The
 * fixture sets up the remote ANSI caller first. Tests that need a plain or local caller clear
 * AnsiDetected or call LocalSession before they start.
 */
#include <gtest/gtest.h>

#include "kit/display.h"
#include "kit/door.h"
#include "tests/support/door_harness.h"

namespace {

using testing_support::DoorHarness;

// Kept as a string so expected sequences can be built with +.
const std::string kEsc = "\x1b";

struct DisplayTest : ::testing::Test {
  DisplayTest() { h.RemoteAnsiCaller(); }
  DoorHarness h;
  kit::Door& d = h.door;
};

TEST_F(DisplayTest, ColourPrefixTable) {
  EXPECT_EQ(kit::ColourPrefix(d, kit::kYellow, kit::kBlue), kEsc + "[1;33;44m");
  EXPECT_EQ(kit::ColourPrefix(d, kit::kRed, kit::kBlack), kEsc + "[0;31;40m");
  // Out-of-range colours fall back: fg 99 gives 1;37 and bg 9 gives 40.
  EXPECT_EQ(kit::ColourPrefix(d, 99, 9), kEsc + "[1;37;40m");  // out of range
  EXPECT_EQ(kit::ColourPrefix(d, -1, kit::kLightGrey), kEsc + "[1;37;47m");
  d.s.AnsiGraphics = false;
  // With AnsiGraphics off, the prefix is still an escape sequence, always bright white on black.
  EXPECT_EQ(kit::ColourPrefix(d, kit::kRed, kit::kGreen), kEsc + "[1;37;40m");
}

TEST_F(DisplayTest, PositionedColouredTextToAnsiCaller) {
  kit::ShowText(d, "Hello", {.fg = kit::kYellow, .bg = kit::kBlue, .row = 5, .col = 10});
  // The column ends at 10 + 5 = 15.
  EXPECT_EQ(h.port.sent, kEsc + "[5;10f" + kEsc + "[1;33;44mHello" + kEsc + "[0m");
  EXPECT_EQ(d.s.CursorCol, 15);
  // Nine spaces put the H at column 10.
  EXPECT_EQ(h.caller.Row(5), std::string(9, ' ') + "Hello");
  EXPECT_EQ(h.caller.Foreground(5, 10), kit::kYellow);
  EXPECT_EQ(h.caller.Background(5, 10), kit::kBlue);
  // The sysop sees the same at the same place.
  EXPECT_EQ(h.console.screen().RowText(5).substr(9, 5), "Hello");
}

TEST_F(DisplayTest, PlainCallerGetsTheLettersOnly) {
  d.s.AnsiDetected = false;
  kit::ShowText(d, "Hello", {.fg = kit::kYellow, .bg = kit::kBlue, .beep = 1, .row = 5, .col = 10});
  // Without ANSI, the position and colours are dropped; only the letters and the bell go out.
  EXPECT_EQ(h.port.sent, "Hello\a");
}

TEST_F(DisplayTest, BlinkRules) {
  kit::ShowText(d, "x", {.fg = kit::kLightGrey, .blink = 1, .row = 1, .col = 1});
  EXPECT_NE(h.port.sent.find(kEsc + "[5;37;40mx"), std::string::npos);
  h.port.sent.clear();
  kit::ShowText(d, "y", {.fg = kit::kBrightWhite, .blink = 1, .row = 1, .col = 1});
  // Bright white blinking is expected as a bold prefix followed by the 5;37;40 blink sequence.
  EXPECT_NE(h.port.sent.find(kEsc + "[1;37;40m" + kEsc + "[5;37;40my"), std::string::npos);
  EXPECT_TRUE(h.caller.Blinking(1, 1));
}

TEST_F(DisplayTest, MarkersColourStretchesAndCentre) {
  kit::ShowText(d, " Press (%}ENTER}) to Continue ",
                {.fg = kit::kLightRed, .row = 23, .col = 1, .centre = 1, .codes = 1});
  // The plain text is 27 characters, so spare is 53 and the text starts at column 26 with 25
  // spaces before it.
  EXPECT_EQ(h.caller.Row(23), std::string(25, ' ') + " Press (ENTER) to Continue");
  // " Press (" is 8 characters, so the E lies at 26 + 8 = 34.
  const int enter = 26 + 8;  // column of the E of ENTER
  EXPECT_EQ(h.caller.Foreground(23, enter), kit::kBrightWhite);
  EXPECT_TRUE(h.caller.Blinking(23, enter));
  EXPECT_EQ(h.caller.Foreground(23, enter - 1), kit::kLightRed);  // the "("
  EXPECT_FALSE(h.caller.Blinking(23, enter - 1));
  EXPECT_EQ(h.caller.Foreground(23, enter + 5), kit::kLightRed);  // the ")"
}

TEST_F(DisplayTest, DarkPrefixAndNestedStretches) {
  kit::ShowText(d, "a*@b{c{d@e", {.fg = kit::kLightGrey, .row = 2, .col = 1, .codes = 1});
  // The markers take no columns, so five letters remain.
  EXPECT_EQ(h.caller.Row(2), "abcde");
  EXPECT_EQ(h.caller.Foreground(2, 2), kit::kCyan);       // dark light-cyan
  EXPECT_EQ(h.caller.Foreground(2, 3), kit::kYellow);     // inner stretch
  EXPECT_EQ(h.caller.Foreground(2, 4), kit::kLightGrey);  // rest of inner takes the call's colour
  EXPECT_EQ(h.caller.Foreground(2, 5), kit::kLightGrey);
}

TEST_F(DisplayTest, LoneMarkerStaysText) {
  kit::ShowText(d, "a{b", {.fg = kit::kLightGrey, .row = 3, .col = 1, .codes = 1});
  EXPECT_EQ(h.caller.Row(3), "a{b");
  // A { with no partner is printed, so three characters move the cursor from 1 to 4.
  EXPECT_EQ(d.s.CursorCol, 4);
}

TEST_F(DisplayTest, CentringAndClamping) {
  struct Case {
    size_t length;
    int col_before;
    int expected_col;  // where the text starts
  } cases[] = {{79, 5, 1}, {78, 5, 1}, {10, 5, 35}, {80, 5, 1}, {81, 7, 7}};
  for (const Case& c : cases) {
    d.s.CursorCol = static_cast<int16_t>(c.col_before);
    h.port.sent.clear();
    kit::ShowText(d, std::string(c.length, 'x'), {.fg = kit::kLightGrey, .row = 4, .centre = 1});
    EXPECT_NE(h.port.sent.find(kEsc + "[4;" + std::to_string(c.expected_col) + "f"), std::string::npos)
        << c.length;
  }
  d.s.CursorCol = 60;
  // Row 99 clamps to 23, and column 60 plus 30 caps at 80.
  kit::ShowText(d, std::string(30, 'y'), {.fg = kit::kLightGrey, .row = 99});
  EXPECT_EQ(d.s.CursorCol, 80);
  EXPECT_EQ(d.s.CursorRow, 23);
}

TEST_F(DisplayTest, CaseConversionIsWrittenBack) {
  std::string text = "MiXeD";
  kit::ShowText(d, text, {.fg = kit::kLightGrey, .caseMode = 1});
  EXPECT_EQ(text, "MIXED");
  kit::ShowText(d, text, {.fg = kit::kLightGrey, .caseMode = -1});
  EXPECT_EQ(text, "mixed");
}

TEST_F(DisplayTest, NewLines) {
  d.s.CursorCol = 9;
  // A count of 0 sends nothing and keeps column 9.
  kit::NewLines(d, 0);
  EXPECT_EQ(d.s.CursorCol, 9);
  EXPECT_TRUE(h.port.sent.empty());
  d.s.CursorRow = 23;
  kit::NewLines(d, 1);
  EXPECT_EQ(h.port.sent, "\r\n\r\n");
  EXPECT_EQ(d.s.CursorRow, 23);
  EXPECT_EQ(d.s.CursorCol, 1);
}

TEST_F(DisplayTest, ClearScreenFoldsColour) {
  // Light red (12) folds to 4, so the clear colour is red, 41.
  EXPECT_EQ(kit::ClearScreen(d, kit::kLightRed), 4);
  EXPECT_EQ(h.port.sent, kEsc + "[1;37;41m" + kEsc + "[2J");
  EXPECT_EQ(kit::ClearScreen(d, 40), 0);
  EXPECT_EQ(kit::ClearScreen(d, 27), 3);
  d.s.AnsiDetected = false;
  h.port.sent.clear();
  kit::ClearScreen(d, kit::kBlack);
  EXPECT_EQ(h.port.sent, "\f");
}

TEST_F(DisplayTest, ClearToEol) {
  // Row 24 is beyond the screen, so nothing is sent.
  kit::ClearToEol(d, 24, 1, kit::kBlack);
  EXPECT_TRUE(h.port.sent.empty());
  kit::ShowText(d, "abcdef", {.fg = kit::kLightGrey, .row = 6, .col = 1});
  kit::ClearToEol(d, 6, 3, kit::kBlack);
  // Erasing from column 3 leaves "ab", and the cursor ends where the erase began.
  EXPECT_EQ(h.caller.Row(6), "ab");
  EXPECT_EQ(d.s.CursorRow, 6);
  EXPECT_EQ(d.s.CursorCol, 3);
}

TEST_F(DisplayTest, LocalSessionSendsNothing) {
  h.LocalSession();
  // Beep and newline are set too, yet nothing reaches the port while the console still shows the
  // text from column 2.
  kit::ShowText(d, "local", {.fg = kit::kLightGrey, .beep = 1, .row = 2, .col = 2, .newline = 1});
  EXPECT_TRUE(h.port.sent.empty());
  EXPECT_EQ(h.console.screen().RowText(2).substr(1, 5), "local");
}

}  // namespace
