/*
 * Runs CloseDoor, ErrorReport, DetectTerminal and PressEnter against a DoorHarness and checks what
 * reached the caller's screen, the port, the local console and the error file. Each fixture test
 * starts as a remote ANSI caller in a temporary directory. Run returns the exit code that the
 * door's DoorExit carries.
 */
#include <gtest/gtest.h>

#include "kit/caller_line.h"
#include "kit/door.h"
#include "kit/errors.h"
#include "kit/font8x8.h"
#include "kit/input.h"
#include "kit/session_end.h"
#include "tests/support/door_harness.h"

namespace {

using testing_support::DoorHarness;
using testing_support::TempDir;

// dir is declared before h, so the temporary directory exists before the harness is built and
// outlives it. d is only an alias for the harness's door.
struct SessionEndTest : ::testing::Test {
  SessionEndTest() { h.RemoteAnsiCaller(); }
  TempDir dir;
  DoorHarness h;
  kit::Door& d = h.door;
};

TEST_F(SessionEndTest, FarewellToAnAnsiCaller) {
  EXPECT_EQ(h.Run([&] { kit::CloseDoor(d, "y"); }), 0);
  const std::string thanks = "Thank you for using ZOLT";
  const std::string reloads = "Please wait while The Pie Shop reloads.";
  // One line break first, then both lines centred.
  EXPECT_EQ(h.caller.Row(2), std::string((80 - thanks.size()) / 2 - 1, ' ') + thanks);
  EXPECT_EQ(h.caller.Row(4), std::string((80 - reloads.size()) / 2 - 1, ' ') + reloads);
  // The 24-character thanks line gets (80-24)/2-1 = 27 blanks, so it spans columns 28 to 51.
  // "Thank you for using " ends at 47 and the door name starts at 48, coloured by its ^ markers.
  // The reload line is 39 characters with 19 blanks, so its |-marked BBS name starts at column 38.
  EXPECT_EQ(h.caller.Foreground(2, 47), kit::kYellow);
  EXPECT_EQ(h.caller.Foreground(2, 48), kit::kLightRed);  // the door name
  EXPECT_EQ(h.caller.Foreground(4, 38), kit::kLightMagenta);  // the BBS name
  EXPECT_FALSE(h.port.IsOpen());
  EXPECT_FALSE(dir.Exists("TSLINK.ERR"));
}

TEST_F(SessionEndTest, FarewellToAPlainCallerIsPaddedWithBlanks) {
  d.s.AnsiDetected = false;
  h.Run([&] { kit::CloseDoor(d, "Y"); });
  // 24 characters without markers: (80 - 24) / 2 = 28 blanks.
  EXPECT_NE(h.port.sent.find(std::string(28, ' ') + "Thank you for using ZOLT\r\n"), std::string::npos);
}

TEST_F(SessionEndTest, NoFarewellWithN) {
  h.Run([&] { kit::CloseDoor(d, "N"); });
  EXPECT_EQ(h.port.sent, "");
}

// Both drop file kinds listed expect 62. Each case uses its own harness so DTR logs and sent text
// do not mix.
TEST_F(SessionEndTest, HangUpExitCodesAndModemDance) {
  struct Case {
    core::DropFileKind kind;
    int code;
  } cases[] = {{core::DropFileKind::kChain, 62}, {core::DropFileKind::kGtuser, 62}};
  for (const Case& c : cases) {
    DoorHarness g;
    g.RemoteAnsiCaller();
    g.door.s.DropFileKind = c.kind;
    g.door.s.MinutesUsed = 7;
    EXPECT_EQ(g.Run([&] { kit::CloseDoor(g.door, "G"); }), c.code);
    EXPECT_EQ(g.port.dtr_log, (std::vector<bool>{false, true}));
    EXPECT_NE(g.port.sent.find("ATH1\r\n"), std::string::npos);
    EXPECT_NE(g.caller.Text().find("Thanks for calling, JOHN!"), std::string::npos);
  }
}

// A LOCAL command line takes the "Returning you to DOS" branch, so "G" neither toggles DTR nor
// changes the exit code from 0. The text lands on row 2 because NewLine comes first.
TEST_F(SessionEndTest, LocalCommandLineNeverHangsUp) {
  h.LocalSession();
  EXPECT_EQ(h.Run([&] { kit::CloseDoor(d, "G"); }), 0);
  EXPECT_TRUE(h.port.dtr_log.empty());
  EXPECT_NE(h.console.screen().RowText(2).find("Returning you to DOS"), std::string::npos);
}

// The error noted earlier is only written when the door closes, stamped with the harness's start
// time.
TEST_F(SessionEndTest, PendingErrorGoesToTheErrorFile) {
  kit::NoteError(d, 53, 20);
  h.sys.SetStart({1993, 12, 24, 21, 5, 0, 0});
  h.Run([&] { kit::CloseDoor(d, "N"); });
  EXPECT_EQ(dir.Read("TSLINK.ERR"),
            "Tessalink: ERROR #  53  AT LINE  20  ON 12-24-1993 AT 21:05:00\r\n");
}

// The time stamp reads 21:05:02, two seconds after the start, because the line is written after
// the pause. substr(19, 33) takes row 20 from column 20, where the message is placed.
TEST_F(SessionEndTest, ErrorReportShowsBannerWritesLineAndEnds) {
  h.sys.SetStart({1993, 12, 24, 21, 5, 0, 0});
  EXPECT_EQ(h.Run([&] { kit::ErrorReport(d, 57, 30); }), 0);
  // Written after the two-second pause.
  EXPECT_EQ(dir.Read("TSLINK.ERR"),
            "Tessalink: ERROR #  57  in Line 30  ON 12-24-1993 AT 21:05:02\r\n");
  EXPECT_EQ(h.console.screen().RowText(20).substr(19, 33), "Device I/O Error  Aborting.......");
  EXPECT_FALSE(h.port.IsOpen());
  EXPECT_EQ(h.port.sent, "");  // nothing said to the caller
  // The banner's big letters are drawn with '#'.
  bool hashes = false;
  for (int r = 8; r < 16; ++r) hashes |= h.console.screen().RowText(r).find('#') != std::string::npos;
  EXPECT_TRUE(hashes);
}

TEST_F(SessionEndTest, ErrorTexts) {
  EXPECT_STREQ(kit::ErrorText(53), "File not found");
  EXPECT_STREQ(kit::ErrorText(76), "Path not found");
  EXPECT_STREQ(kit::ErrorText(12), "Undefined error");
}

TEST_F(SessionEndTest, ExitCodeSetEarlierWins) {
  kit::SetExitCode(d, 9);
  EXPECT_EQ(h.Run([&] { kit::CloseDoor(d, "N"); }), 9);
}

// A carrier lost during the farewell must still end with code 0 and a closed port rather than a
// second farewell.
TEST_F(SessionEndTest, CarrierDropDuringFarewellStillEnds) {
  h.port.DropCarrierAt(0);
  EXPECT_EQ(h.Run([&] { kit::CloseDoor(d, "Y"); }), 0);
  EXPECT_FALSE(h.port.IsOpen());
}

// The probe sends "\x1b[!" and then "\x1b[6n". ends_by_ms bounds how long the probe may take after
// the answer arrives, for example 60 ms for an answer at 50 ms.
TEST_F(SessionEndTest, DetectTerminal) {
  const struct Case {
    const char* name;
    double answer_at;  // seconds; < 0 = never
    std::string answer;
    bool before;
    bool after;
    int64_t ends_by_ms;  // the probe is over by then
  } cases[] = {
      // An answering terminal: both questions answered at once, in order.
      {"position answer at once", 0.05, "\x1b[24;80R", false, true, 60},
      {"RIP answer, then the position", 0.05, "RIPSCRIP015400\x1b[1;1R", false, true, 60},
      {"answer within the first second", 0.6, "\x1b[1;1R", false, true, 610},
      // Slow terminals: answers during the two later attempts still count.
      {"first attempt", 1.5, "\x1b[1;1R", false, true, 1510},
      {"first attempt, late", 2.5, "\x1b[1;1R", false, true, 2510},
      {"second attempt", 4.5, "\x1b[1;1R", false, true, 4510},
      {"too late", 5.5, "\x1b[1;1R", false, false, 5000},
      // A lone '[' in an attempt is taken as ANSI, as always; in the first
      // second only a whole position answer counts.
      {"a bracket in an attempt", 1.5, "[", false, true, 3000},
      {"a bracket in the first second", 0.05, "RIP[", false, false, 5000},
      {"silent, kept ANSI", -1, "", true, true, 5000},
      {"silent", -1, "", false, false, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness g;
    g.RemoteAnsiCaller();
    g.door.s.AnsiDetected = c.before;
    if (c.answer_at >= 0) g.port.TypeAt(c.answer_at, c.answer);
    kit::DetectTerminal(g.door);
    EXPECT_EQ(g.door.s.AnsiDetected, c.after);
    EXPECT_LE(g.sys.elapsed_ms, c.ends_by_ms);
    if (c.answer_at < 0) {
      // With no answer at all, every wait is spent, close to five seconds.
      EXPECT_GE(g.sys.elapsed_ms, 4900);  // the full waits
    }
    EXPECT_FALSE(g.port.DataAvailable());  // nothing of the answer left
    // The first seven bytes sent are always the two questions, whatever the terminal answers.
    EXPECT_EQ(g.port.sent.substr(0, 7), "\x1b[!\x1b[6n");
  }
}

// With the cursor on row 23 a line break is sent before the prompt. The stored position afterwards
// is row 23, column 1, and the prompt's row is blank.
TEST_F(SessionEndTest, PressEnterAtTheFootScrollsFirstAndRestoresThePosition) {
  d.s.CursorRow = 23;
  d.s.CursorCol = 5;
  h.port.Type("x");
  kit::PressEnter(d);
  EXPECT_EQ(d.s.CursorRow, 23);
  EXPECT_EQ(d.s.CursorCol, 1);
  EXPECT_NE(h.port.sent.find("\r\n"), std::string::npos);
  EXPECT_EQ(h.caller.Row(23), "");  // the prompt is wiped again
}

// A caller without ANSI gets the prompt padded with 27 blanks instead of being positioned.
TEST_F(SessionEndTest, PlainPressEnter) {
  d.s.AnsiDetected = false;
  d.s.CursorRow = 3;
  h.port.Type("\r");
  kit::PressEnter(d);
  EXPECT_NE(h.port.sent.find(std::string(27, ' ') + " Press (ENTER) to Continue "), std::string::npos);
}

// Each glyph of "ERROR!" must have more than four bits set across its eight rows, so the banner's
// big letters cannot come out blank. __builtin_popcount is a GCC/Clang builtin.
TEST(FontTest, GlyphsOfTheBanner) {
  for (char c : std::string("ERROR!")) {
    const uint8_t* g = kit::FontGlyph(static_cast<unsigned char>(c));
    int bits = 0;
    for (int r = 0; r < 8; ++r) bits += __builtin_popcount(g[r]);
    EXPECT_GT(bits, 4) << c;
  }
}

}  // namespace
