/*
 * Tests ShowFile through a DoorHarness that records the bytes sent to the caller (port.sent),
 * keeps a model of the caller's screen (caller) and of the sysop's console, and answers a prompt
 * with a scripted key once the given text has been sent. The fixture starts every test as a remote
 * ANSI caller, and the files are written into a TempDir and opened by bare name. The tests cover
 * the 21-line page prompt and its answers, animated screens sent whole, the caps on size and line
 * length, name lookup, a missing or unreadable file, the display modes and a local session.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "kit/door.h"
#include "kit/file_display.h"
#include "tests/support/door_harness.h"

namespace {

using namespace std::string_literals;
using testing_support::DoorHarness;
using testing_support::TempDir;

// "Line 01\r\n" ... for lines first..last.
std::string Lines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    text += "Line ";
    if (i < 10) text += "0";
    text += std::to_string(i) + "\r\n";
  }
  return text;
}

// The search goes on one byte past each match, so overlapping matches count too.
size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

struct FileDisplayTest : ::testing::Test {
  FileDisplayTest() { h.RemoteAnsiCaller(); }
  void Show(std::string name, int pauseAtEnd = 0, int mode = 0) {
    kit::ShowFile(d, name, pauseAtEnd, mode);
  }
  TempDir dir;
  DoorHarness h;
  kit::Door& d = h.door;
};

// The cursor starts on row 1, so twenty lines leave it on row 21 with no prompt. The 21st line
// brings the counter to 22, which is when the prompt comes.
TEST_F(FileDisplayTest, PagePromptComesAfterTwentyOneLines) {
  dir.Write("TWENTY.TXT", Lines(1, 20));
  Show("TWENTY.TXT");
  EXPECT_EQ(h.port.sent.find("to Exit"), std::string::npos);
  EXPECT_EQ(h.caller.Row(1), "Line 01");
  EXPECT_EQ(h.caller.Row(20), "Line 20");
  EXPECT_EQ(h.console.screen().RowText(20).substr(0, 7), "Line 20");
  EXPECT_EQ(d.s.CursorRow, 21);

  h.port.sent.clear();
  dir.Write("ONE.TXT", Lines(1, 21));
  h.port.Answer("to Exit", "\r");
  Show("ONE.TXT");
  EXPECT_EQ(Count(h.port.sent, "to Exit"), 1u);
  EXPECT_LT(h.port.sent.find("Line 21"), h.port.sent.find("to Exit"));
  // Any key but E goes on with a cleared screen, here with nothing left.
  EXPECT_EQ(h.caller.Text().find("Line"), std::string::npos);
}

// Only e or E stops the file. Any other key clears the screen and the rest follows, each remote
// line ending with character 0 and then CR LF.
TEST_F(FileDisplayTest, PageAnswers) {
  struct Case {
    const char* key;
    bool stops;
  } cases[] = {{"e", true}, {"E", true}, {"x", false}, {"\r", false}};
  dir.Write("LONG.TXT", Lines(1, 30));
  for (const Case& c : cases) {
    DoorHarness g;
    g.RemoteAnsiCaller();
    g.port.Answer("to Exit", c.key);
    std::string name = "LONG.TXT";
    kit::ShowFile(g.door, name, 0, 0);
    EXPECT_EQ(g.port.sent.find("Line 22") == std::string::npos, c.stops) << c.key;
    if (!c.stops) {
      const size_t prompt = g.port.sent.find("to Exit");
      const size_t clear = g.port.sent.find("\x1b[2J", prompt);
      EXPECT_LT(clear, g.port.sent.find("Line 22")) << c.key;
      EXPECT_NE(g.port.sent.find("Line 30\0\r\n"s), std::string::npos) << c.key;
    }
  }
}

TEST_F(FileDisplayTest, PlainCallerGetsThePromptAsText) {
  d.s.AnsiDetected = false;
  dir.Write("ONE.TXT", Lines(1, 21));
  h.port.Answer("to Exit", "e");
  Show("ONE.TXT");
  EXPECT_NE(h.port.sent.find(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit\r\n"),
            std::string::npos);
}

// Animated screens leave CursorRow at their line count, and line-by-line ones leave it one past
// it. Three lines give 3 in the one case and 4 in the other. An empty file reads no line, so the
// row stays 1.
TEST_F(FileDisplayTest, AnimatedOrLineByLine) {
  struct Case {
    std::string contents;
    std::string sent;  // what reaches the caller after the cursor is homed
    int16_t row;       // CursorRow afterwards
  } cases[] = {
      // ESC[2A is not one of the moves tested for: line by line.
      {"up\x1b[2A\r\nb\nc", "up\x1b[2A\0\r\nb\0\r\nc\0\r\n"s, 4},
      // The test upper-cases the line, so ESC[a counts: one piece.
      {"one\r\ntwo\x1b[a\r\nthree\r\n", "onetwo\x1b[athree\0"s, 3},
      {"x\x1b[S\r\ny", "x\x1b[Sy\0"s, 2},
      {"a\x1b[Cb", "a\x1b[Cb\0"s, 1},
      // Ctrl-Z ends the text: a trailer behind it is never shown.
      {"a\r\n\x1aSAUCE\x1b[A", "a\0\r\n"s, 2},
      {"", "", 1},
  };
  // A new harness for each case, so one case's output and cursor do not carry into the next.
  for (const Case& c : cases) {
    DoorHarness g;
    g.RemoteAnsiCaller();
    dir.Write("ART.ANS", c.contents);
    std::string name = "ART.ANS";
    kit::ShowFile(g.door, name, 0, 0);
    // Mode 0 first homes the cursor in bright white through ShowText with no text; this prefix
    // comes before the file in every case.
    const std::string home = "\x1b[1;1f\x1b[1;37;40m\x1b[0m";
    EXPECT_EQ(g.port.sent, home + c.sent) << c.contents;
    EXPECT_EQ(g.door.s.CursorRow, c.row) << c.contents;
  }
}

// The ESC[A makes the 3 MiB file animated, so only 1 MiB of it plus the short home prefix is sent,
// ended by character 0.
TEST_F(FileDisplayTest, AnimatedScreenIsCappedAndLongLinesComeInPieces) {
  std::string art = "\x1b[A";
  art += std::string(3 << 20, 'x');
  dir.Write("BIG.ANS", art);
  Show("BIG.ANS");
  EXPECT_LE(h.port.sent.size(), (1u << 20) + 64);
  EXPECT_EQ(h.port.sent.back(), '\0');

  h.port.sent.clear();
  // No line ends: 100 KiB comes out in 32 KiB pieces of 32768, 32768, 32768 and 4096 bytes, each
  // one sent as a line.
  dir.Write("WIDE.TXT", std::string(100 * 1024, 'y'));
  Show("WIDE.TXT");
  EXPECT_EQ(Count(h.port.sent, "\0\r\n"s), 4u);
}

TEST_F(FileDisplayTest, NameIsTrimmedInPlaceAndFoundRegardlessOfCase) {
  dir.Write("zolscrn.ans", "Welcome\r\n");
  std::string name = "  ZOLSCRN.ANS ";
  kit::ShowFile(d, name, 0, 0);
  EXPECT_EQ(name, "ZOLSCRN.ANS");
  EXPECT_EQ(h.caller.Row(1), "Welcome");
}

// The message goes on the line below the cursor, centred and in light red, with its bell after the
// colour reset and a pause of about two seconds.
TEST_F(FileDisplayTest, MissingFile) {
  d.s.CursorRow = 5;
  Show("NOPE.TXT");
  EXPECT_EQ(h.caller.Row(6), std::string(31, ' ') + "File not found!");
  EXPECT_EQ(h.caller.Foreground(6, 32), kit::kLightRed);
  EXPECT_NE(h.port.sent.find("File not found!\x1b[0m\a"), std::string::npos);
  EXPECT_GE(h.sys.slept_ms, 1900);
  EXPECT_LE(h.sys.slept_ms, 2100);
}

TEST_F(FileDisplayTest, UnreadableFileEndsThroughTheErrorReport) {
  // A directory passes the existence check, but reading it fails. That gives code 75 at location
  // 52 through the error report, which still exits with 0.
  ASSERT_EQ(mkdir("SCREEN.ANS", 0755), 0);
  h.sys.SetStart({1993, 12, 24, 21, 5, 0, 0});
  EXPECT_EQ(h.Run([&] { Show("SCREEN.ANS"); }), 0);
  EXPECT_EQ(dir.Read("TSLINK.ERR").substr(0, 38), "Tessalink: ERROR #  75  in Line 52  ON");
}

// Mode 2 positions each line through ShowText, so no character 0 is sent, and a pause at the end
// asks to continue. Mode 1 then begins with a colour and a screen clear.
TEST_F(FileDisplayTest, ModesAndPause) {
  dir.Write("NEWS.TXT", "first\r\nsecond\r\n");
  d.s.CursorRow = 10;
  h.port.Answer("to Continue", "\r");
  Show("NEWS.TXT", 1, 2);
  // Every line through ShowText: positioned, never followed by character 0.
  EXPECT_EQ(h.caller.Row(1), "first");
  EXPECT_EQ(h.caller.Row(2), "second");
  EXPECT_EQ(h.port.sent.find('\0'), std::string::npos);
  EXPECT_NE(h.port.sent.find("Press"), std::string::npos);

  h.caller.Feed("\x1b[5;1fold text");
  h.port.sent.clear();
  Show("NEWS.TXT", 0, 1);
  EXPECT_EQ(h.port.sent.substr(0, 14), "\x1b[1;37;40m\x1b[2J");
  EXPECT_EQ(h.caller.Text().find("old text"), std::string::npos);
}

// With the port closed, the lines reach only the sysop's console, in bright white on black.
TEST_F(FileDisplayTest, LocalSessionShowsOnTheSysopScreenOnly) {
  h.LocalSession();
  h.port.SerialClose();
  dir.Write("HELP.TXT", Lines(1, 3));
  Show("HELP.TXT");
  EXPECT_EQ(h.console.screen().RowText(3).substr(0, 7), "Line 03");
  EXPECT_EQ(h.console.screen().Cell(3, 1).attribute, kit::Attribute(kit::kBrightWhite, kit::kBlack));
}

}  // namespace
