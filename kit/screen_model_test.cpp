/*
 * Drives ScreenModel through Write and checks the cursor, whole rows and single cells afterwards.
 * One parameterised test takes its inputs from the ModelCase table, writing each case's chunks in
 * order into a fresh model. Separate tests cover PutCells, the Store layout, the scroll region
 * setter and a seeded random-byte run that must keep the cursor and region on the screen. The
 * remaining tests drive ModelConsole (window scrolling, colours, key decoding, status rows kept or
 * released) and NullConsole through the same console calls.
 */
#include "kit/screen_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kit/model_console.h"
#include "kit/null_console.h"

namespace kit {
namespace {

// One expected cell. A value of -1 in ch or attribute skips that comparison, so a case can check a
// character it places without fixing its colour.
struct CellCheck {
  int row;
  int col;
  int ch;         // -1: not checked
  int attribute;  // -1: not checked
};

// Each string in chunks becomes its own Write call, which is how sequences split across calls are
// exercised. Row expectations are compared with the full 80-byte RowText, so they are built with
// Pad.
struct ModelCase {
  const char* name;
  std::vector<std::string> chunks;  // separate Write calls
  int cursor_row;
  int cursor_col;
  std::vector<std::pair<int, std::string>> rows;  // row -> expected start of its text
  std::vector<CellCheck> cells;
};

// Test listings show the case by its name, not its bytes.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

// Widens text to the 80 columns RowText returns. The text must be at most 80 bytes long.
std::string Pad(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

const std::vector<ModelCase>& Cases() {
  // Built once on first use. Colour cases follow the ANSI-to-PC mapping: "1;33;44" is ANSI yellow
  // (PC 6, plus 8 for bright, giving 14) on ANSI blue (PC 1), so 1*16+14 = 0x1E. In ReverseVideo,
  // "0;7;34;43" sets fg 1 and bg 6, then reverse swaps them: 6*16+1 = 0x16. In TabToNextEighth,
  // 'a' leaves the cursor at column 2, the tab goes to 9, 'b' leaves it at 10, the next tab goes
  // to 17, and 'c' leaves it at 18. In HugeParametersClamped, the clamped position is 25,80; the X
  // there wraps and scrolls the screen, so X ends at 24,80 and the cursor at 25,1.
  static const std::vector<ModelCase> cases = {
      {"PlainText", {"Hello"}, 1, 6, {{1, Pad("Hello")}}, {{1, 1, 'H', 7}}},
      {"CarriageReturnLineFeed", {"ab\r\ncd"}, 2, 3, {{1, Pad("ab")}, {2, Pad("cd")}}, {}},
      {"LineFeedKeepsColumn", {"ab\ncd"}, 2, 5, {{2, Pad("  cd")}}, {}},
      {"BackspaceMovesWithoutErasing", {"abc\b\bX"}, 1, 3, {{1, Pad("aXc")}}, {}},
      {"BackspaceStopsAtColumnOne", {"\b\bX"}, 1, 2, {{1, Pad("X")}}, {}},
      {"TabToNextEighth", {"a\tb\tc"}, 1, 18, {{1, Pad("a       b       c")}}, {}},
      {"TabStopsAtRightEdge", {"\x1b[1;78H\tZ"}, 2, 1, {}, {{1, 80, 'Z', -1}}},
      {"BellAndFormFeedIgnored", {"a\a\fb"}, 1, 3, {{1, Pad("ab")}}, {}},
      {"ControlGlyphsAreDrawn",
       {std::string("\x01\x18\x7f\xdb\x00", 5)},
       1,
       6,
       {},
       {{1, 1, 1, 7}, {1, 2, 24, 7}, {1, 3, 127, 7}, {1, 4, 219, 7}, {1, 5, 0, 7}}},
      {"CursorPositionH", {"\x1b[5;10HX"}, 5, 11, {}, {{5, 10, 'X', -1}}},
      {"CursorPositionF", {"\x1b[7;3fY"}, 7, 4, {}, {{7, 3, 'Y', -1}}},
      {"CursorPositionDefaults", {"\x1b[5;5H\x1b[;7H"}, 1, 7, {}, {}},
      {"CursorPositionHomesWithoutParameters", {"abc\x1b[H"}, 1, 1, {}, {}},
      {"CursorPositionClamped", {"\x1b[99;999H"}, 25, 80, {}, {}},
      {"CursorMoves", {"\x1b[10;10H\x1b[3A\x1b[2C\x1b[B\x1b[D"}, 8, 11, {}, {}},
      {"CursorMovesClamped", {"\x1b[3;3H\x1b[50A\x1b[50D"}, 1, 1, {}, {}},
      {"CursorMoveZeroMeansOne", {"\x1b[5;5H\x1b[0C"}, 5, 6, {}, {}},
      {"WrapAtColumn80",
       {"\x1b[1;79HABC"},
       2,
       2,
       {{2, Pad("C")}},
       {{1, 79, 'A', -1}, {1, 80, 'B', -1}}},
      // The PC console wraps at once, so a full line then CR LF leaves a gap.
      {"FullLineThenNewLineSkipsALine",
       {std::string(80, 'x') + "\r\nY"},
       3,
       2,
       {{2, Pad("")}, {3, Pad("Y")}},
       {}},
      {"LineFeedAtRegionFootScrolls",
       {"\x1b[1;23r", "\x1b[24;1HS\x1b[1;1HTop\x1b[23;1HBottom\n"},
       23,
       7,
       {{1, Pad("")}, {22, Pad("Bottom")}, {23, Pad("")}, {24, Pad("S")}},
       {}},
      {"LineFeedBelowRegionDoesNotScroll",
       {"\x1b[1;23r\x1b[1;1HTop\x1b[25;1H\n\nX"},
       25,
       2,
       {{1, Pad("Top")}, {25, Pad("X")}},
       {}},
      {"LineFeedAtScreenFootScrollsWholeScreen",
       {"Top\x1b[25;1HLast\n"},
       25,
       5,
       {{1, Pad("")}, {24, Pad("Last")}, {25, Pad("")}},
       {}},
      {"EraseDisplayClearsAndHomes",
       {"abc\x1b[44m\x1b[5;5H\x1b[2J"},
       1,
       1,
       {{1, Pad("")}},
       {{1, 1, ' ', 0x17}, {25, 80, ' ', 0x17}}},
      {"EraseDisplayBelow",
       {"\x1b[2;1Hxxxx\x1b[3;1Hyyyy\x1b[1;1Hzz\x1b[2;3H\x1b[J"},
       2,
       3,
       {{1, Pad("zz")}, {2, Pad("xx")}, {3, Pad("")}},
       {}},
      {"EraseDisplayAbove",
       {"\x1b[1;1Hzz\x1b[2;1Hxxxx\x1b[3;1Hyyyy\x1b[2;3H\x1b[1J"},
       2,
       3,
       {{1, Pad("")}, {2, Pad("   x")}, {3, Pad("yyyy")}},
       {}},
      {"EraseLineModes",
       {"\x1b[1;1Habcdef\x1b[1;3H\x1b[K\x1b[2;1Habcdef\x1b[2;3H\x1b[1K\x1b[3;1Habcdef\x1b[2K"},
       3,
       7,
       {{1, Pad("ab")}, {2, Pad("   def")}, {3, Pad("")}},
       {}},
      {"EraseUsesCurrentColours",
       {"abc\x1b[1;41m\r\x1b[K"},
       1,
       1,
       {},
       {{1, 1, ' ', 0x4F}, {1, 80, ' ', 0x4F}}},
      {"ColourCodesOfTheDoor",
       {"\x1b[1;33;44mA\x1b[0mB\x1b[5;37;40mC\x1b[1;37;40m\x1b[5;37;40mD\x1b[0;36;41mE"},
       1,
       6,
       {},
       {{1, 1, 'A', 0x1E},
        {1, 2, 'B', 0x07},
        {1, 3, 'C', 0x87},
        {1, 4, 'D', 0x8F},
        {1, 5, 'E', 0x43}}},
      {"ColourAttributesOff",
       {"\x1b[1;5;7;32m\x1b[22;25;27mA\x1b[1;34m\x1b[mB\x1b[31;42m\x1b[39;49mC"},
       1,
       4,
       {},
       {{1, 1, 'A', 0x02}, {1, 2, 'B', 0x07}, {1, 3, 'C', 0x07}}},
      // Reverse swaps the colours first; bright and blink apply after.
      {"ReverseVideo",
       {"\x1b[7mA\x1b[1mB\x1b[0;7;34;43mC"},
       1,
       4,
       {},
       {{1, 1, 'A', 0x70}, {1, 2, 'B', 0x78}, {1, 3, 'C', 0x16}}},
      {"SaveRestoreCursor", {"\x1b[5;5H\x1b[s\x1b[10;10H\x1b[uX"}, 5, 6, {}, {{5, 5, 'X', -1}}},
      {"DecSaveRestoreCursor",
       {"\x1b[6;6H\x1b"
        "7\x1b[10;10H\x1b"
        "8X"},
       6,
       7,
       {},
       {{6, 6, 'X', -1}}},
      {"IgnoredSequences",
       {"\x1b[?7hA\x1b[6nB\x1b[5ZC\x1b[=7hD\x1b[3 qE\x1b(BF\x1bZG"},
       1,
       8,
       {{1, Pad("ABCDEFG")}},
       {}},
      {"SplitSequence", {"\x1b", "[", "5;1", "0H", "X"}, 5, 11, {}, {{5, 10, 'X', -1}}},
      {"SplitColour", {"\x1b[1;3", "3mA"}, 1, 2, {}, {{1, 1, 'A', 0x0E}}},
      // The bottom-right cell wraps, scrolling the whole-screen region.
      {"HugeParametersClamped",
       {"\x1b[99999999999999999999;99999999999999999999HX"},
       25,
       1,
       {},
       {{24, 80, 'X', -1}}},
      {"ManyParameters", {"\x1b[" + std::string(500, ';') + "1;31mA"}, 1, 2, {}, {{1, 1, 'A', 7}}},
      {"ControlByteEndsSequence", {"\x1b[12\x01X"}, 1, 3, {{1, Pad("\x01X")}}, {}},
      {"EscapeRestartsSequence", {"\x1b[12\x1b[3;4HX"}, 3, 5, {}, {{3, 4, 'X', -1}}},
      {"HighByteEndsSequence", {"\x1b[\xdb"}, 1, 2, {}, {{1, 1, 0xDB, -1}}},
  };
  // ManyParameters passes 500 separators, more than the 16 parameters kept, so its trailing 1;31
  // never takes effect and 'A' stays in attribute 7.
  return cases;
}

class ScreenModelCases : public testing::TestWithParam<ModelCase> {};

// Every case gets a new ScreenModel, so no cursor, colour or region state carries over between
// cases.
TEST_P(ScreenModelCases, Interprets) {
  const ModelCase& c = GetParam();
  ScreenModel model;
  for (const std::string& chunk : c.chunks) model.Write(chunk);
  EXPECT_EQ(model.CursorRow(), c.cursor_row);
  EXPECT_EQ(model.CursorCol(), c.cursor_col);
  for (const auto& [row, text] : c.rows) {
    EXPECT_EQ(model.RowText(row), text) << "row " << row;
  }
  for (const CellCheck& check : c.cells) {
    ScreenCell cell = model.Cell(check.row, check.col);
    if (check.ch >= 0) {
      EXPECT_EQ(cell.ch, check.ch) << check.row << "," << check.col;
    }
    if (check.attribute >= 0) {
      EXPECT_EQ(cell.attribute, check.attribute) << check.row << "," << check.col;
    }
  }
}

// The name generator turns each case's name into the test name, so names in the table must be
// unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, ScreenModelCases, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                           return std::string(info.param.name);
                         });

// The '?' private marker with mode 25 and final 'l' or 'h' is the only route to cursor visibility
// shown here.
TEST(ScreenModel, CursorVisibilityFollowsPrivateMode) {
  ScreenModel model;
  model.Write("\x1b[?25l");
  EXPECT_FALSE(model.CursorVisible());
  model.Write("\x1b[?25h");
  EXPECT_TRUE(model.CursorVisible());
}

// Four raw bytes placed from column 78 fill columns 78 to 80. The fourth byte (BEL) falls past the
// edge and is dropped rather than wrapped to row 25.
TEST(ScreenModel, PutCellsDrawsRawBytesAndKeepsCursor) {
  ScreenModel model;
  model.Write("\x1b[3;4H");
  model.PutCells(24, 78, std::string("\x1b\r\n\x07", 4), 0x4E);
  EXPECT_EQ(model.Cell(24, 78).ch, 0x1B);
  EXPECT_EQ(model.Cell(24, 79).ch, '\r');
  EXPECT_EQ(model.Cell(24, 80).ch, '\n');
  EXPECT_EQ(model.Cell(24, 80).attribute, 0x4E);
  EXPECT_EQ(model.RowText(25), Pad(""));  // cut at the edge, no wrap
  EXPECT_EQ(model.CursorRow(), 3);
  EXPECT_EQ(model.CursorCol(), 4);

  // Columns -1 and 0 receive 'a' and 'b', which are discarded, so "cd" lands at columns 1 and 2.
  model.PutCells(1, -1, "abcd", 7);  // the part left of column 1 is lost
  EXPECT_EQ(model.RowText(1), Pad("cd"));
  model.PutCells(0, 1, "x", 7);
  model.PutCells(26, 1, "x", 7);
  model.PutCells(5, 81, "x", 7);
  // The three off-screen PutCells calls must not touch any cell. This is proved by matching the
  // whole store against a model given only the visible writes.
  EXPECT_EQ(model.Store(), [] {
    ScreenModel expected;
    expected.PutCells(24, 78, std::string("\x1b\r\n", 3), 0x4E);
    expected.PutCells(1, 1, "cd", 7);
    return expected.Store();
  }());
}

// The store index is (row-1)*80 + col-1, so row 2, col 3 is index 82. That cell holds 0xDB in
// attribute 0x1E, which packs to 0x1EDB. A blank default cell is 0x20 with 7, which packs to
// 0x0720, and index 1999 is row 25, col 80.
TEST(ScreenModel, StoreHoldsCharacterLowAttributeHigh) {
  ScreenModel model;
  model.Write("\x1b[2;3H\x1b[1;33;44m\xdb");
  auto store = model.Store();
  EXPECT_EQ(store[1 * 80 + 2], 0x1EDB);
  EXPECT_EQ(store[0], 0x0720);
  EXPECT_EQ(store[1999], 0x0720);
}

// After (1,23) the region is kept while (5,5), (0,10) and (1,26) are refused. This shows that a
// one-row region, a top above row 1 and a bottom past row 25 are all rejected without moving the
// cursor.
TEST(ScreenModel, ScrollRegionSetDirectlyKeepsCursorAndRejectsNonsense) {
  ScreenModel model;
  model.MoveCursor(10, 10);
  model.SetScrollRegion(1, 23);
  EXPECT_EQ(model.CursorRow(), 10);
  model.SetScrollRegion(5, 5);
  model.SetScrollRegion(0, 10);
  model.SetScrollRegion(1, 26);
  EXPECT_EQ(model.ScrollTop(), 1);
  EXPECT_EQ(model.ScrollBottom(), 23);
  model.Write("\x1b[30;10r");  // top below bottom: ignored, cursor stays
  EXPECT_EQ(model.ScrollBottom(), 23);
  EXPECT_EQ(model.CursorRow(), 10);
}

// Any bytes at all keep the model inside the screen.
TEST(ScreenModel, RandomBytesNeverLeaveTheScreen) {
  // A fixed seed makes a failing run repeat exactly. Two thirds of the bytes come from an alphabet
  // of controls, digits and final bytes, so sequences actually form; the rest are any byte value.
  std::mt19937 rng(1234);
  ScreenModel model;
  const std::string alphabet = "\x1b[;0123456789HfABCDJKmsurh?l\r\n\b\t";
  for (int round = 0; round < 2000; ++round) {
    std::string chunk;
    int length = static_cast<int>(rng() % 40);
    for (int i = 0; i < length; ++i) {
      chunk.push_back(rng() % 3 == 0 ? static_cast<char>(rng() & 0xFF)
                                     : alphabet[rng() % alphabet.size()]);
    }
    model.Write(chunk);
    ASSERT_GE(model.CursorRow(), 1);
    ASSERT_LE(model.CursorRow(), 25);
    ASSERT_GE(model.CursorCol(), 1);
    ASSERT_LE(model.CursorCol(), 80);
    // A region is never allowed to shrink to a single row or turn upside down, whatever bytes
    // arrive.
    ASSERT_LT(model.ScrollTop(), model.ScrollBottom());
    ASSERT_LE(model.ScrollBottom(), 25);
  }
}

// With a status line on row 24, a NewLine at row 23 scrolls only rows 1 to 23: "first" leaves row
// 1 and row 24 is untouched. ScrollWholeScreen(true) makes the region the full 25 rows, so the
// status moves up to 23. Turning it off puts the bottom back at 23.
TEST(ModelConsole, NewLineScrollsTheDoorWindowOnly) {
  ModelConsole console;
  console.PutCells(24, 1, "status", 0x70);
  console.MoveCursor(1, 1);
  console.Write("first");
  console.MoveCursor(23, 5);
  console.NewLine();
  EXPECT_EQ(console.CursorRow(), 23);
  EXPECT_EQ(console.CursorCol(), 1);
  EXPECT_EQ(console.screen().RowText(1), Pad(""));
  EXPECT_EQ(console.screen().RowText(24), Pad("status"));

  console.ScrollWholeScreen(true);
  console.MoveCursor(25, 1);
  console.NewLine();
  EXPECT_EQ(console.screen().RowText(23), Pad("status"));
  console.ScrollWholeScreen(false);
  EXPECT_EQ(console.screen().ScrollBottom(), 23);
}

// SetColour(fg, bg) yields bg*16+fg, so (14, 1) gives 0x1E. Out-of-range values fall back to 15 on
// 0, which is 0x0F. ClearRows blanks rows in the current colour, 7 on 4 giving 0x47, and the
// cursor stays at column 3 after "AB".
TEST(ModelConsole, ColourClearAndBeep) {
  ModelConsole console;
  console.SetColour(14, 1);
  console.Write("A");
  EXPECT_EQ(console.screen().Cell(1, 1).attribute, 0x1E);
  console.SetColour(99, -3);  // out of range: bright white on black
  console.Write("B");
  EXPECT_EQ(console.screen().Cell(1, 2).attribute, 0x0F);
  console.SetColour(7, 4);
  console.ClearRows(1, 2);
  EXPECT_EQ(console.screen().Cell(1, 1).attribute, 0x47);
  EXPECT_EQ(console.screen().Cell(2, 80).attribute, 0x47);
  EXPECT_EQ(console.screen().Cell(3, 1).attribute, 0x07);
  EXPECT_EQ(console.CursorCol(), 3);  // clearing leaves the cursor alone
  console.Beep();
  console.Beep();
  EXPECT_EQ(console.beeps(), 2);
  console.ShowCursor(false);
  EXPECT_FALSE(console.screen().CursorVisible());
}

// Without pushed keys there is no descriptor (-1) and ReadKey yields nothing. ESC [ A comes out as
// a NUL followed by 'H', and DEL comes out as a backspace.
TEST(ModelConsole, PushedKeysComeOutDecoded) {
  ModelConsole console;
  EXPECT_EQ(console.InputFd(), -1);
  EXPECT_FALSE(console.ReadKey());
  console.PushKeys("a\x1b[A\x7f");
  EXPECT_EQ(console.ReadKey(), "a");
  EXPECT_EQ(console.ReadKey(), std::string("\0H", 2));
  EXPECT_EQ(console.ReadKey(), "\b");
  EXPECT_FALSE(console.ReadKey());
}

// Status lines as the kit draws them: directly, in more than one colour.
void DrawStatus(ModelConsole& console) {
  // Blanks both status rows in 0x70 first, then overlays a differently coloured field on row 24,
  // so the rows mix attributes.
  console.PutCells(24, 1, std::string(80, ' '), 0x70);
  console.PutCells(24, 1, "7 ", 0x4E);
  console.PutCells(24, 3, "(LOCAL) SysOp", 0x70);
  console.PutCells(25, 1, std::string(80, ' '), 0x70);
  console.PutCells(25, 60, "HOME=Help", 0x70);
}

// Each written text would clear, overwrite or scroll rows 24 and 25. Cells 1840 to 1999 (23*80 to
// 25*80) must come out exactly as drawn, so ModelConsole has to put the status rows back after
// such writes.
TEST(ModelConsole, WrittenTextThatChangesTheStatusRowsHasThemDrawnAgain) {
  struct Case {
    const char* name;
    const char* written;
  } cases[] = {
      {"clear screen", "\x1b[2J\x1b[1;1HWelcome"},
      {"clear from the cursor down", "\x1b[20;1H\x1b[J"},
      {"text on a status row", "\x1b[25;1Hscreen file's own row 25"},
      {"whole screen scrolled", "\x1b[r\x1b[25;1H\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelConsole console;
    DrawStatus(console);
    const auto before = console.ScreenStore();
    console.Write(c.written);
    const auto after = console.ScreenStore();
    for (int cell = 23 * 80; cell < 25 * 80; ++cell) ASSERT_EQ(after[cell], before[cell]) << cell;
  }
}

// Once ClearRows has blanked the whole screen, the status rows are no longer restored and later
// text stays on row 25.
TEST(ModelConsole, ClearedStatusRowsAreLetGo) {
  ModelConsole console;
  DrawStatus(console);
  console.ClearRows(1, 25);  // the sysop's shell, the display switched off
  console.Write("\x1b[25;1Hshell output");
  EXPECT_EQ(console.screen().RowText(24), Pad(""));
  EXPECT_EQ(console.screen().RowText(25), Pad("shell output"));
}

// NullConsole ignores every write, move and newline: the cursor reports 1,1 throughout.
TEST(NullConsole, HasNoScreenAndNoKeys) {
  NullConsole console;
  console.Write("\x1b[5;5Hhello");
  console.MoveCursor(10, 10);
  console.NewLine();
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorCol(), 1);
  EXPECT_FALSE(console.ReadKey());
  EXPECT_EQ(console.InputFd(), -1);
}

}  // namespace
}  // namespace kit
