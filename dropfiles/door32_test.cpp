// DOOR32.SYS as packages write it: the caller, and the line it names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "tests/support/fixtures.h"

namespace dropfiles {
namespace {

// The fixed clock every test parses with; the parser takes the logon time from it, checked below
// as "21:20".
const core::DateTime kNow{2026, 12, 13, 21, 20, 0, 0};

struct Read {
  core::Session s;
  Door32Line line;
};

// Mirrors the door's read: split, pad to kDoor32SysLines empty-filled lines, parse.
Read ParseText(const std::string& contents) {
  std::vector<std::string> lines = SplitDropLines(contents, kDoor32SysLines, true);
  lines.resize(kDoor32SysLines);
  Read r;
  r.line = ParseDoor32Sys(lines, r.s, kNow);
  return r;
}

TEST(Door32SysTest, FixturesAsPackagesWriteThem) {
  struct Case {
    const char* fixture;
    std::optional<int> comm_type;
    std::optional<int64_t> handle;
    const char* user;
    const char* alias;
    int32_t security;
    int16_t minutes;
    bool ansi;
    int16_t node;
    const char* speed;
    bool relayed;  // written by a package that relays decoded bytes on the socket
  } cases[] = {
      {"door32_telnet.sys", 2, 7, "Mary Ann Jones", "PIEMAN", 50, 45, true, 3, "38400", true},
      {"door32_stdio_lf.sys", 0, -1, "John Smith", "JS", 255, 60, true, 0, "LOCAL", false},
      {"door32_noeol.sys", 2, 0, "Sam Sysop", "sam", 90, 20, false, 2, "115200", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const Read r = ParseText(testing_support::Fixture(c.fixture));
    EXPECT_EQ(r.line.comm_type, c.comm_type);
    EXPECT_EQ(r.line.handle, c.handle);
    EXPECT_EQ(r.s.UserName, c.user);
    EXPECT_EQ(r.s.UserAlias, c.alias);
    EXPECT_EQ(r.s.SecurityLevel, c.security);
    EXPECT_EQ(r.s.MinutesLeft, c.minutes);
    EXPECT_EQ(r.s.AnsiGraphics, c.ansi);
    EXPECT_EQ(r.s.NodeNumber, c.node);
    EXPECT_EQ(r.s.ConnectSpeed, c.speed);
    EXPECT_EQ(r.line.relayed, c.relayed);
    EXPECT_EQ(r.s.ComPort, 0);
    // What the file lacks, as a short DOOR.SYS leaves it.
    EXPECT_TRUE(r.s.ScreenDisplay);
    EXPECT_EQ(r.s.LogonTime, "21:20");
    EXPECT_EQ(r.s.LogonMinute, 21 * 60 + 20);
  }
}

TEST(Door32SysTest, CommTypeEmulationAndHandleLines) {
  struct Case {
    std::vector<std::string> first_two;
    std::string emulation;
    std::optional<int> comm_type;
    std::optional<int64_t> handle;
    int16_t com_port;
    bool ansi;
  } cases[] = {
      {{"1", "2"}, "0", 1, 2, 2, false},               // serial: the handle is COM 2
      {{"1", "99"}, "2", 1, 99, 0, true},              // no such COM port; AVATAR is ANSI too
      {{"2", "five"}, "3", 2, std::nullopt, 0, true},  // non-numeric handle
      {{"2", "5x"}, "4", 2, std::nullopt, 0, true},
      {{"2", ""}, "7", 2, std::nullopt, 0, true},
      {{"9", "5"}, "1", std::nullopt, 5, 0, true},     // no such comm type
      {{" 2 ", " 12 "}, "1", 2, 12, 0, true},          // blanks around
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_two[0] + "/" + c.first_two[1]);
    const std::string text = c.first_two[0] + "\n" + c.first_two[1] + "\n19200\nBBS\n1\nJo\nJo\n10\n30\n" +
                             c.emulation + "\n1\n";
    const Read r = ParseText(text);
    EXPECT_EQ(r.line.comm_type, c.comm_type);
    EXPECT_EQ(r.line.handle, c.handle);
    EXPECT_EQ(r.s.ComPort, c.com_port);
    EXPECT_EQ(r.s.AnsiGraphics, c.ansi);
  }
}

TEST(Door32SysTest, MissingLinesLeaveNoLine) {
  for (const char* text : {"", "2", "2\n", "\n\n\n"}) {
    SCOPED_TRACE(text);
    const Read r = ParseText(text);
    EXPECT_EQ(r.line.handle, std::nullopt);
    EXPECT_EQ(r.s.UserName, "");
  }
}

}  // namespace
}  // namespace dropfiles
