#include <gtest/gtest.h>

#include "kit/display.h"
#include "kit/door.h"
#include "tests/support/door_harness.h"

namespace {

using testing_support::DoorHarness;

const std::string kEsc = "\x1b";

struct DisplayTest : ::testing::Test {
  DisplayTest() { h.RemoteAnsiCaller(); }
  DoorHarness h;
  kit::Door& d = h.door;
};

TEST_F(DisplayTest, ColourPrefixTable) {
  EXPECT_EQ(kit::ColourPrefix(d, 14, 1), kEsc + "[1;33;44m");
  EXPECT_EQ(kit::ColourPrefix(d, 4, 0), kEsc + "[0;31;40m");
  EXPECT_EQ(kit::ColourPrefix(d, 99, 9), kEsc + "[1;37;40m");  // out of range
  EXPECT_EQ(kit::ColourPrefix(d, -1, 7), kEsc + "[1;37;47m");
  d.s.AnsiGraphics = 0;
  EXPECT_EQ(kit::ColourPrefix(d, 4, 2), kEsc + "[1;37;40m");
}

TEST_F(DisplayTest, PositionedColouredTextToAnsiCaller) {
  kit::ShowText(d, "Hello", kit::kYellow, kit::kBlue, 0, 0, 5, 10, 0, 0, 0, 0);
  EXPECT_EQ(h.port.sent, kEsc + "[5;10f" + kEsc + "[1;33;44mHello" + kEsc + "[0m");
  EXPECT_EQ(d.s.CursorCol, 15);
  EXPECT_EQ(h.caller.Row(5), std::string(9, ' ') + "Hello");
  EXPECT_EQ(h.caller.Foreground(5, 10), kit::kYellow);
  EXPECT_EQ(h.caller.Background(5, 10), kit::kBlue);
  // The sysop sees the same at the same place.
  EXPECT_EQ(h.console.screen().RowText(5).substr(9, 5), "Hello");
}

TEST_F(DisplayTest, PlainCallerGetsTheLettersOnly) {
  d.s.AnsiDetected = 0;
  kit::ShowText(d, "Hello", kit::kYellow, kit::kBlue, 0, 1, 5, 10, 0, 0, 0, 0);
  EXPECT_EQ(h.port.sent, "Hello\a");
}

TEST_F(DisplayTest, BlinkRules) {
  kit::ShowText(d, "x", kit::kLightGrey, kit::kBlack, 1, 0, 1, 1, 0, 0, 0, 0);
  EXPECT_NE(h.port.sent.find(kEsc + "[5;37;40mx"), std::string::npos);
  h.port.sent.clear();
  kit::ShowText(d, "y", kit::kBrightWhite, kit::kBlack, 1, 0, 1, 1, 0, 0, 0, 0);
  EXPECT_NE(h.port.sent.find(kEsc + "[1;37;40m" + kEsc + "[5;37;40my"), std::string::npos);
  EXPECT_TRUE(h.caller.Blinking(1, 1));
}

TEST_F(DisplayTest, MarkersColourStretchesAndCentre) {
  kit::ShowText(d, " Press (%}ENTER}) to Continue ", kit::kLightRed, kit::kBlack, 0, 0, 23, 1, 0,
                1, 0, 1);
  EXPECT_EQ(h.caller.Row(23), std::string(25, ' ') + " Press (ENTER) to Continue");
  const int enter = 26 + 8;  // column of the E of ENTER
  EXPECT_EQ(h.caller.Foreground(23, enter), kit::kBrightWhite);
  EXPECT_TRUE(h.caller.Blinking(23, enter));
  EXPECT_EQ(h.caller.Foreground(23, enter - 1), kit::kLightRed);  // the "("
  EXPECT_FALSE(h.caller.Blinking(23, enter - 1));
  EXPECT_EQ(h.caller.Foreground(23, enter + 5), kit::kLightRed);  // the ")"
}

TEST_F(DisplayTest, DarkPrefixAndNestedStretches) {
  kit::ShowText(d, "a*@b{c{d@e", kit::kLightGrey, kit::kBlack, 0, 0, 2, 1, 0, 0, 0, 1);
  EXPECT_EQ(h.caller.Row(2), "abcde");
  EXPECT_EQ(h.caller.Foreground(2, 2), kit::kCyan);       // dark light-cyan
  EXPECT_EQ(h.caller.Foreground(2, 3), kit::kYellow);     // inner stretch
  EXPECT_EQ(h.caller.Foreground(2, 4), kit::kLightGrey);  // rest of inner takes the call's colour
  EXPECT_EQ(h.caller.Foreground(2, 5), kit::kLightGrey);
}

TEST_F(DisplayTest, LoneMarkerStaysText) {
  kit::ShowText(d, "a{b", kit::kLightGrey, kit::kBlack, 0, 0, 3, 1, 0, 0, 0, 1);
  EXPECT_EQ(h.caller.Row(3), "a{b");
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
    kit::ShowText(d, std::string(c.length, 'x'), 7, 0, 0, 0, 4, 0, 0, 1, 0, 0);
    EXPECT_NE(h.port.sent.find(kEsc + "[4;" + std::to_string(c.expected_col) + "f"), std::string::npos)
        << c.length;
  }
  d.s.CursorCol = 60;
  kit::ShowText(d, std::string(30, 'y'), 7, 0, 0, 0, 99, 0, 0, 0, 0, 0);
  EXPECT_EQ(d.s.CursorCol, 80);
  EXPECT_EQ(d.s.CursorRow, 23);
}

TEST_F(DisplayTest, CaseConversionIsWrittenBack) {
  std::string text = "MiXeD";
  kit::ShowText(d, text, 7, 0, 0, 0, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(text, "MIXED");
  kit::ShowText(d, text, 7, 0, 0, 0, 0, 0, 0, 0, -1, 0);
  EXPECT_EQ(text, "mixed");
}

TEST_F(DisplayTest, NewLines) {
  d.s.CursorCol = 9;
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
  EXPECT_EQ(kit::ClearScreen(d, 12), 4);
  EXPECT_EQ(h.port.sent, kEsc + "[1;37;41m" + kEsc + "[2J");
  EXPECT_EQ(kit::ClearScreen(d, 40), 0);
  EXPECT_EQ(kit::ClearScreen(d, 27), 3);
  d.s.AnsiDetected = 0;
  h.port.sent.clear();
  kit::ClearScreen(d, 0);
  EXPECT_EQ(h.port.sent, "\f");
}

TEST_F(DisplayTest, ClearToEol) {
  kit::ClearToEol(d, 24, 1, 0);
  EXPECT_TRUE(h.port.sent.empty());
  kit::ShowText(d, "abcdef", 7, 0, 0, 0, 6, 1, 0, 0, 0, 0);
  kit::ClearToEol(d, 6, 3, 0);
  EXPECT_EQ(h.caller.Row(6), "ab");
  EXPECT_EQ(d.s.CursorRow, 6);
  EXPECT_EQ(d.s.CursorCol, 3);
}

TEST_F(DisplayTest, LocalSessionSendsNothing) {
  h.LocalSession();
  kit::ShowText(d, "local", 7, 0, 0, 1, 2, 2, 1, 0, 0, 0);
  EXPECT_TRUE(h.port.sent.empty());
  EXPECT_EQ(h.console.screen().RowText(2).substr(1, 5), "local");
}

}  // namespace
