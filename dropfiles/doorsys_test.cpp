/*
 * Tests for the DOOR.SYS reader and writer go through Parse, which splits text into at most 52
 * stripped lines and hands them to ParseDoorSys with a fixed clock, and Format, which gives the
 * session and its carried lines to FormatDoorSys. RoundTrip chains the two with no time spent, so
 * an untouched file should come back as read. FullWith swaps one line of the full fixture so that
 * each case exercises a single field. The cases cover byte-exact round trips, normalised lines,
 * the line count written for each form read, and empty or hostile input.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "tests/support/fixtures.h"

namespace dropfiles {
namespace {

using Lines = std::vector<std::string>;

const core::DateTime kNow{1993, 12, 24, 9, 5, 30, 0};

using testing_support::Fixture;

std::string Join(const Lines& lines) { return testing_support::JoinCrLf(lines); }

// A file as the reader leaves it: the session record and the lines it carries.
struct Parsed : core::Session {
  // Holds the lines the session does not use, so that FormatDoorSys can write them back.
  DoorSysCarried carried;
};

// What the reader sees: the file split and stripped, at most 52 lines.
Parsed Parse(const std::string& contents) {
  // 52 and stripping match what the reader does with kDoorSysLines.
  const Lines lines = SplitDropLines(contents, 52, true);
  Parsed s;
  ParseDoorSys(lines, s, s.carried, kNow);
  return s;
}

Lines Format(const Parsed& s) { return FormatDoorSys(s, s.carried); }

// The file as written back by a session that used no time.
std::string RoundTrip(const std::string& contents) {
  Parsed s = Parse(contents);
  s.MinutesLeftNow = s.MinutesLeft;
  return Join(Format(s));
}

// The full fixture with line n (1-based) replaced.
std::string FullWith(size_t n, const std::string& text) {
  // Split unstripped so that the replaced line is the only difference; at() throws when n is past
  // the fixture's lines.
  Lines lines = SplitDropLines(Fixture("doorsys_full.sys"), 52, false);
  lines.at(n - 1) = text;
  return Join(lines);
}

TEST(DoorSysTest, FullFileAsTheBbsWroteItRoundTripsByteForByte) {
  const std::string original = Fixture("doorsys_full.sys");
  EXPECT_EQ(RoundTrip(original), original);

  const Parsed s = Parse(original);
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.ComPortText, "COM2:");
  EXPECT_EQ(s.ConnectSpeed, "19200");
  EXPECT_EQ(s.carried.line3, 8);
  EXPECT_EQ(s.NodeNumber, 3);
  EXPECT_EQ(s.PortSpeed, "38400");
  EXPECT_TRUE(s.ScreenDisplay);
  EXPECT_FALSE(s.PrinterOn);
  EXPECT_TRUE(s.PageBell);
  EXPECT_FALSE(s.CallerAlarm);
  EXPECT_EQ(s.UserName, "MARY ANN JONES");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(s.LastCallDate, "12-15-93");
  EXPECT_EQ(s.SecondsLeftText, "3600");
  EXPECT_EQ(s.MinutesLeft, 60);
  EXPECT_TRUE(s.AnsiGraphics);
  EXPECT_EQ(s.UserRecord, 17);
  EXPECT_EQ(s.DownloadKLimit, 2048);
  EXPECT_EQ(s.DoorSysSysop, "TOM SYSOP");
  EXPECT_EQ(s.UserAlias, "PIEQUEEN");
  EXPECT_TRUE(s.ErrorCorrected);
  EXPECT_EQ(s.LogonTime, "21:04");
  EXPECT_EQ(s.LogonMinute, 21 * 60 + 4);
  EXPECT_EQ(s.MessagesLeft, 15);
}

TEST(DoorSysTest, ShortFormsGoBackInTheirFormWithCrLf) {
  // The 31-line form gains line 32, the birth date, written empty.
  const std::string short31 = Fixture("doorsys_short31.sys");
  EXPECT_EQ(RoundTrip(short31), short31 + "\r\n");

  const std::string lf32 = Fixture("doorsys_lf32.sys");
  std::string crlf;
  // Each bare LF is turned into CR LF, because the writer ends every line with CR LF.
  for (char c : lf32) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(RoundTrip(lf32), crlf);

  const Parsed s = Parse(short31);
  EXPECT_EQ(s.LogonTime, "09:05");  // no line 44: the door's start stands in
  EXPECT_EQ(s.LogonMinute, 9 * 60 + 5);
  EXPECT_EQ(Parse(lf32).ComPort, 3);
}

// What a BBS may write that comes back in the form the writer uses.
TEST(DoorSysTest, LinesThatComeBackNormalised) {
  struct Case {
    size_t line;
    std::string read;
    std::string written;
  };
  const Case cases[] = {
      {10, "  MARY ANN JONES  ", "MARY ANN JONES"},  // blanks stripped
      {3, "0008", "8"},                              // numbers re-rendered
      {16, "+042", "42"},
      {15, "99999999999", "2147483647"},  // clamped to the field
      {16, "40000", "32767"},
      {17, "12/31/93", "12-31-93"},  // date rebuilt
      {20, "gr", "GR"},              // upper-cased
      {24, "   2", "2"},
      {6, "y", "N"},  // flags are on only for exactly "Y"
      {38, "", "N"},
      {44, "", "09:05"},  // no logon time: the clock's
  };
  for (const Case& c : cases) {
    // A limit of 60, above 52, lets the size check catch any extra line written.
    const Lines out = SplitDropLines(RoundTrip(FullWith(c.line, c.read)), 60, false);
    ASSERT_EQ(out.size(), 52u);
    EXPECT_EQ(out[c.line - 1], c.written) << "line " << c.line << " read as '" << c.read << "'";
  }
}

TEST(DoorSysTest, ConversionsOfSingleLines) {
  struct Case {
    size_t line;
    std::string text;
    std::function<void(const Parsed&)> check;
  };
  const Case cases[] = {
      {1, "COM0:",
       [](const Parsed& s) {
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.ConnectSpeed, "LOCAL");
         EXPECT_EQ(s.carried.line2, "19200");  // carried back unchanged
         EXPECT_EQ(s.ComPortText, "COM0:");
       }},
      {1, "COM15", [](const core::Session& s) { EXPECT_EQ(s.ComPort, 15); }},
      {1, "COM16",
       [](const core::Session& s) {
         // Ports outside 1 to 15 count as local as well, so COM16 reads as port 0.
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.ConnectSpeed, "LOCAL");
       }},
      {1, "COM", [](const core::Session& s) { EXPECT_EQ(s.ConnectSpeed, "LOCAL"); }},
      {1, "", [](const core::Session& s) { EXPECT_EQ(s.ConnectSpeed, "LOCAL"); }},
      {20, "NG", [](const core::Session& s) { EXPECT_FALSE(s.AnsiGraphics); }},
      {20, "rip",
       [](const core::Session& s) {
         // The mode is upper-cased, and RIP counts as graphics, unlike GRX or NG.
         EXPECT_EQ(s.GraphicsMode, "RIP");
         EXPECT_TRUE(s.AnsiGraphics);
       }},
      {20, "GRX", [](const core::Session& s) { EXPECT_FALSE(s.AnsiGraphics); }},
      // The date is rebuilt from what is there, never past the end.
      {17, "", [](const core::Session& s) { EXPECT_EQ(s.LastCallDate, "--"); }},
      {17, "5", [](const core::Session& s) { EXPECT_EQ(s.LastCallDate, "5--5"); }},
      {17, "1/2/93", [](const core::Session& s) { EXPECT_EQ(s.LastCallDate, "1/-/9-93"); }},
      {44, "7:30",
       [](const core::Session& s) {
         // "7:30" is kept as written and gives minute 450.
         EXPECT_EQ(s.LogonTime, "7:30");
         EXPECT_EQ(s.LogonMinute, 7 * 60 + 30);
       }},
      {44, "X",
       [](const core::Session& s) {
         // An unreadable time is kept as text, but its minute is 0.
         EXPECT_EQ(s.LogonTime, "X");
         EXPECT_EQ(s.LogonMinute, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " '" + c.text + "'");
    c.check(Parse(FullWith(c.line, c.text)));
  }
}

TEST(DoorSysTest, WriterBringsTimeAndSysopTogglesUpToDate) {
  Parsed s = Parse(FullWith(19, "45"));
  ASSERT_EQ(s.MinutesLeft, 45);
  s.MinutesLeftNow = 35;  // ten minutes spent in the door
  s.PageBell = false;     // the sysop switched the page bell off
  s.ScreenDisplay = false;
  s.ErrorCorrected = false;
  s.LastConference = "  7";
  const Lines out = Format(s);
  ASSERT_EQ(out.size(), 52u);
  EXPECT_EQ(out[18], "35");
  EXPECT_EQ(out[17], "3600");  // the seconds stay as the BBS wrote them
  EXPECT_EQ(out[7], "N");
  EXPECT_EQ(out[5], "N");
  EXPECT_EQ(out[37], "N");
  EXPECT_EQ(out[23], "7");
}

TEST(DoorSysTest, TheFormReadIsTheFormWritten) {
  const Lines full = SplitDropLines(Fixture("doorsys_full.sys"), 52, true);
  ASSERT_EQ(full.size(), 52u);
  const auto first = [&full](size_t n) { return Lines(full.begin(), full.begin() + static_cast<long>(n)); };
  Lines blank33and34 = full;  // as some packages write the long form
  blank33and34[32].clear();
  blank33and34[33].clear();
  Lines blank33 = first(33);
  blank33[32].clear();
  const struct {
    const char* name;
    Lines read;
    size_t written;
  } cases[] = {
      {"52 lines", full, 52},
      {"52 lines, 33 and 34 blank", blank33and34, 52},
      {"34 lines", first(34), 52},
      {"33 lines", first(33), 33},
      {"33 lines, line 33 blank", blank33, 32},
      {"32 lines", first(32), 32},
      {"31 lines", first(31), 32},
  };
  for (const auto& c : cases) {
    const Parsed s = Parse(Join(c.read));
    const Lines out = Format(s);
    EXPECT_EQ(out.size(), c.written) << c.name;
    if (c.read.size() == 52) {
      EXPECT_EQ(out[32], c.read[32]) << c.name;
      EXPECT_EQ(out[51], full[51]) << c.name;
    }
  }
}

TEST(DoorSysTest, FewOrNoLinesReadAsEmpty) {
  Parsed s;
  s.FirstName = "KEPT";
  // With no lines at all, fields the reader does not set, such as FirstName, keep their values,
  // while the logon time comes from the clock and the connection is local.
  ParseDoorSys({}, s, s.carried, kNow);
  EXPECT_EQ(s.LogonTime, "09:05");
  EXPECT_EQ(s.LogonMinute, 545);
  EXPECT_EQ(s.ConnectSpeed, "LOCAL");
  EXPECT_EQ(s.FirstName, "KEPT");

  const Parsed few = Parse("COM1:\r\n2400\r\n8\r\n");
  EXPECT_EQ(few.ComPort, 1);
  EXPECT_EQ(few.ConnectSpeed, "2400");
  EXPECT_EQ(few.UserName, "");
  EXPECT_EQ(few.MinutesLeft, 0);
  EXPECT_EQ(few.LogonTime, "09:05");
  // Three lines read give the 32-line form when written.
  EXPECT_EQ(Format(few).size(), 32u);
}

TEST(DoorSysTest, GarbageParsesWithoutHarm) {
  std::string contents;
  for (int line = 0; line < 60; ++line) {
    if (line == 9) {
      contents += std::string(100 * 1024, '\xff');
    } else if (line == 10) {
      contents += "CITY";
    } else {
      for (int i = 0; i < 40; ++i) {
        char c = static_cast<char>((line * 41 + i * 7) & 0xff);
        contents += (c == '\r' || c == '\n') ? '\0' : c;  // keep the line count known
      }
    }
    contents += "\r\n";
  }
  contents[3] = '\0';
  const Parsed s = Parse(contents);
  EXPECT_EQ(s.UserName.size(), 4096u);
  EXPECT_EQ(s.UserCity, "CITY");
  for (const std::string& line : Format(s)) EXPECT_LE(line.size(), 4096u);
}

}  // namespace
}  // namespace dropfiles
