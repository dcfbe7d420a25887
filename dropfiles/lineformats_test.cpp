// The line-oriented drop files other than DOOR.SYS: each fixture as its BBS
// writes it, read into the session record and written back after a session.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "tests/support/fixtures.h"

namespace dropfiles {
namespace {

using Lines = std::vector<std::string>;
using Session = core::Session;

// A fixed clock of 21:20, minute 1280 of the day; every MinutesLeft expected below that depends on
// the time since logon is worked out against it.
const core::DateTime kNow{1993, 12, 24, 21, 20, 0, 0};

using testing_support::Fixture;

// Both sides of each byte comparison are rejoined this way, so a fixture's own line ends do not
// matter to the comparison.
std::string Join(const Lines& lines) { return testing_support::JoinCrLf(lines); }

// A file as the reader leaves it: the session record and what each format
// carries, as the door holds them.
struct Parsed : Session {
  // Each format's reader and writer touch only their own member here, through ParseInto and
  // FormatFrom, so one Parsed can pass through several readers in turn.
  Carried carried;
};

using ParseFn = void (*)(const Lines&, Parsed&, const core::DateTime&);
using FormatFn = Lines (*)(const Parsed&);

// One row per format: how it is read and written, how many lines the reader gets and whether
// blanks are stripped.
struct Format {
  ParseFn parse;
  FormatFn format;  // null: never written back
  // Parse splits at this many lines and then pads to exactly this count.
  size_t max_lines;
  bool strip;
  const char* path;  // DropFilePath while reading
};

// A format's pair working on its own carried part.
template <auto parse, auto part>
void ParseInto(const Lines& lines, Parsed& s, const core::DateTime& now) {
  // The pointer to member picks the format's own carried part, so every format fits the one
  // ParseFn signature the table needs.
  parse(lines, s, s.carried.*part, now);
}
template <auto format, auto part>
Lines FormatFrom(const Parsed& s) {
  return format(s, s.carried.*part);
}

// Table rows for the formats with their limits and the paths DropFilePath is set to while reading.
const Format kCallinfo{ParseInto<ParseCallinfo, &Carried::callinfo>,
                       FormatFrom<FormatCallinfo, &Carried::callinfo>, kCallinfoLines, true,
                       "/bbs/CALLINFO.BBS"};
// CHAIN.TXT carries nothing and has no writer, so it gets a plain lambda and a null format; the
// round-trip and garbage tests skip writing it.
const Format kChain{[](const Lines& lines, Parsed& s, const core::DateTime& now) {
                      ParseChain(lines, s, now);
                    },
                    nullptr, kChainLines, true, "/bbs/CHAIN.TXT"};
const Format kDorinfo{ParseInto<ParseDorinfo, &Carried::dorinfo>,
                      FormatFrom<FormatDorinfo, &Carried::dorinfo>, kDorinfoLines, true,
                      "/bbs/DORINFO1.DEF"};
const Format kSfdoors{ParseInto<ParseSfdoors, &Carried::sfdoors>,
                      FormatFrom<FormatSfdoors, &Carried::sfdoors>, kSfdoorsLines, true,
                      "/bbs/SFDOORS.DAT"};
const Format kUserinfo{ParseInto<ParseUserinfo, &Carried::userinfo>,
                       FormatFrom<FormatUserinfo, &Carried::userinfo>, kUserinfoLines, true,
                       "/bbs/USERINFO.DAT"};
// Blanks are not stripped for TRIBBS.SYS; TribbsKeepsBlanksAndZeroMeansLocal shows which fields
// keep them.
const Format kTribbs{ParseInto<ParseTribbs, &Carried::tribbs>,
                     FormatFrom<FormatTribbs, &Carried::tribbs>, kTribbsLines, false,
                     "/bbs/TRIBBS.SYS"};

// What the reader sees: the file split (stripped or not), padded to its limit.
Parsed Parse(const Format& f, const std::string& contents, Parsed s = {}) {
  // The starting session is a parameter so a test can pass one already filled and check which
  // fields a file leaves as they were.
  Lines lines = SplitDropLines(contents, f.max_lines, f.strip);
  // A file shorter than the limit gets empty strings for its missing lines, so a parser can index
  // every line up to the limit.
  lines.resize(f.max_lines);
  s.DropFilePath = f.path;
  f.parse(lines, s, kNow);
  return s;
}

// The fixture's lines with one line replaced.
std::string With(const std::string& fixture, size_t n, const std::string& text) {
  // Unstripped, so every other fixture line keeps its blanks; 100 exceeds every format's limit, so
  // no fixture line is lost.
  Lines lines = SplitDropLines(Fixture(fixture), 100, false);
  // n is 1-based, as the BBS numbers lines; a line past the fixture's end grows it, the gap filled
  // with empty lines.
  if (lines.size() < n) lines.resize(n);
  lines[n - 1] = text;
  return Join(lines);
}

// The record as the kit leaves it after a session of `minutes` in the door in
// which the sysop toggled the page bell, and as the writer puts it back.
Lines AfterSession(const Format& f, Parsed s, int minutes) {
  // Ten minutes on a fixture with 60 left gives 50, with MinutesUsed 12 becoming 22.
  s.MinutesLeftNow = static_cast<int16_t>(s.MinutesLeft - minutes);
  s.MinutesUsed = static_cast<int16_t>(s.MinutesUsed + minutes);
  // The changed maps list only time lines, so a toggled bell must leave every written line as it
  // was.
  s.PageBell = !s.PageBell;
  // Set as start-up sets it; the writers are given the same session state the kit would hand them.
  s.LocalMode = s.ConnectSpeed == "LOCAL";
  return f.format(s);
}

struct RoundTripCase {
  const char* name;
  const Format& format;
  const char* fixture;
  // Checks of the fields the reader filled from the fixture.
  std::function<void(const Parsed&)> fields;
  std::map<size_t, std::string> changed;  // lines written back differently after 10 minutes
};

TEST(LineFormatsTest, FixturesReadAndComeBackWithOnlyTheTimeBroughtUpToDate) {
  const RoundTripCase cases[] = {
      {"CALLINFO.BBS",
       kCallinfo,
       "callinfo_full.bbs",
       [](const Parsed& s) {
         EXPECT_EQ(s.UserName, "MARY ANN JONES");
         EXPECT_EQ(s.ConnectSpeed, "9600");  // code 3
         EXPECT_EQ(s.SecurityLevel, 110);
         EXPECT_EQ(s.MinutesLeft, 60);
         EXPECT_TRUE(s.AnsiGraphics);
         EXPECT_EQ(s.UserRecord, 17);
         EXPECT_EQ(s.MinutesUsed, 12);
         EXPECT_EQ(s.LogonTime, "21:04");
         EXPECT_EQ(s.LogonMinute, 21 * 60 + 4);
         EXPECT_EQ(s.LastCallDate, "12-15-93");
         EXPECT_EQ(s.ComPortText, "COM2:");
         EXPECT_EQ(s.ComPort, 2);
         EXPECT_EQ(s.PortSpeed, "38400");
         EXPECT_TRUE(s.ErrorCorrected);  // MNP on line 33
         EXPECT_EQ(s.NodeNumber, 3);
         EXPECT_TRUE(s.ScreenDisplay);
         EXPECT_EQ(s.carried.callinfo.line11, "21:04  12-24-93");
         EXPECT_EQ(s.carried.callinfo.line18, "12/15/93 19:47");
       },
       {{5, "50"}, {9, "22"}}},
      {"DORINFO1.DEF",
       kDorinfo,
       "dorinfo_full.def",
       [](const Parsed& s) {
         EXPECT_EQ(s.DropBbsName, "THE PIE SHOP");
         EXPECT_EQ(s.ComPort, 2);
         EXPECT_EQ(s.ConnectSpeed, "19200");
         EXPECT_EQ(s.PortSpeed, "19200");
         EXPECT_EQ(s.FirstName, "MARY");
         EXPECT_EQ(s.LastName, "JONES");
         EXPECT_EQ(s.UserName, "MARY JONES");
         EXPECT_TRUE(s.AnsiGraphics);
         EXPECT_EQ(s.SecurityLevel, 110);
         EXPECT_EQ(s.MinutesLeft, 60);
         EXPECT_EQ(s.NodeNumber, 1);
         EXPECT_EQ(s.LogonTime, "21:20");
         EXPECT_EQ(s.TimesOn, 1);
         EXPECT_EQ(s.LastCallDate, "01-01-80");
       },
       {{12, " 50"}}},
      {"SFDOORS.DAT",
       kSfdoors,
       "sfdoors_full.dat",
       [](const Parsed& s) {
         EXPECT_EQ(s.UserRecord, 17);
         EXPECT_EQ(s.UserName, "MARY ANN JONES");
         EXPECT_EQ(s.FirstName, "MARY");
         EXPECT_EQ(s.ConnectSpeed, "19200");
         EXPECT_EQ(s.ComPort, 2);
         EXPECT_EQ(s.MinutesLeft, 60);
         EXPECT_TRUE(s.AnsiDetected);
         EXPECT_TRUE(s.AnsiGraphics);
         EXPECT_EQ(s.MinutesAllowed, 90);
         // 75900 seconds is 21 hours and 300 seconds, that is 5 minutes, written without zero
         // padding.
         EXPECT_EQ(s.LogonTime, "21:5");          // 75900 seconds
         EXPECT_EQ(s.LogonMinute, 21 * 60 + 20);  // the door's start
         EXPECT_EQ(s.carried.sfdoors.line16, 5400);
         EXPECT_TRUE(s.ErrorCorrected);
         EXPECT_EQ(s.NodeNumber, 3);
         EXPECT_EQ(s.LastCallDate, "12-24-93");
         EXPECT_EQ(s.UserCity, "SPRINGFIELD, IL");
         EXPECT_EQ(s.carried.sfdoors.line33, "1,2,5");
       },
       {{7, "50"}}},
      {"USERINFO.DAT",
       kUserinfo,
       "userinfo_full.dat",
       [](const Parsed& s) {
         EXPECT_EQ(s.UserName, "MARY A JONES");
         EXPECT_EQ(s.ConnectSpeed, "14400");
         EXPECT_TRUE(s.ErrorCorrected);
         EXPECT_EQ(s.LogonTime, "20:55");
         EXPECT_EQ(s.LogonMinute, 20 * 60 + 55);
         EXPECT_EQ(s.MinutesLeft, 45);
         EXPECT_EQ(s.carried.userinfo.line10, 3);
         EXPECT_EQ(s.UserAlias, "PIEPRINCESS");
         EXPECT_EQ(s.carried.userinfo.line16, "N");
         EXPECT_EQ(s.carried.userinfo.line17, 2048);
         EXPECT_EQ(s.LastScanDate, "12/20/93");
       },
       {{8, "35"}}},
      {"TRIBBS.SYS",
       kTribbs,
       "tribbs_lf.sys",
       [](const Parsed& s) {
         EXPECT_EQ(s.UserRecord, 17);
         EXPECT_EQ(s.UserName, "MARY ANN JONES");
         EXPECT_EQ(s.FirstName, "MARY");
         EXPECT_EQ(s.ExpertMode, "N");
         EXPECT_TRUE(s.AnsiDetected);
         EXPECT_EQ(s.MinutesLeft, 60);
         EXPECT_EQ(s.NodeNumber, 3);
         EXPECT_EQ(s.ComPort, 2);
         EXPECT_EQ(s.ConnectSpeed, "14400");
         EXPECT_EQ(s.PortSpeed, "38400");
         EXPECT_TRUE(s.ErrorCorrected);
         EXPECT_EQ(s.DropBbsName, "The Pie Shop");
         EXPECT_EQ(s.SysopName, "Tom Sysop");
         EXPECT_EQ(s.LastCallDate, "01-01-80");
       },
       {{7, "50"}}},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string original = Fixture(c.fixture);
    const Parsed s = Parse(c.format, original);
    c.fields(s);

    // Unchanged, the file comes back byte for byte, with CR LF line ends.
    Parsed same = s;
    // No time used: the minutes left now equal those read, so nothing on the time lines changes.
    same.MinutesLeftNow = same.MinutesLeft;
    same.LocalMode = same.ConnectSpeed == "LOCAL";
    // Split unstripped, so the writer must also give back the blanks the reader stripped.
    Lines expected = SplitDropLines(original, 100, false);
    EXPECT_EQ(Join(c.format.format(same)), Join(expected));

    // The map's keys are 1-based; at() rejects a changed line beyond the fixture's end.
    for (const auto& [line, text] : c.changed) expected.at(line - 1) = text;
    EXPECT_EQ(Join(AfterSession(c.format, s, 10)), Join(expected));
  }
}

TEST(LineFormatsTest, ChainIsReadOnly) {
  const Parsed s = Parse(kChain, Fixture("chain_full.txt"));
  EXPECT_EQ(s.UserRecord, 17);
  EXPECT_EQ(s.UserAlias, "PIEQUEEN");
  EXPECT_EQ(s.UserName, "Mary Ann Jones");
  EXPECT_EQ(s.LastCallDate, "12/15/93");
  EXPECT_EQ(s.PageLength, 24);
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_TRUE(s.AnsiGraphics);
  EXPECT_EQ(s.MinutesLeft, 60);
  EXPECT_EQ(s.ConnectSpeed, "19200");
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.DropBbsName, "The Pie Shop");
  EXPECT_EQ(s.MinutesUsed, 12);
  EXPECT_EQ(s.UploadK, 512);
  EXPECT_EQ(s.Downloads, 340);
  EXPECT_EQ(s.NodeNumber, 1);
  EXPECT_TRUE(s.ScreenDisplay);

  EXPECT_EQ(Parse(kChain, With("chain_full.txt", 16, "179")).MinutesLeft, 2);
  // Too big for an int16, it stops at 32767 rather than wrapping.
  EXPECT_EQ(Parse(kChain, With("chain_full.txt", 16, "99999999")).MinutesLeft, 32767);
  EXPECT_EQ(Parse(kChain, With("chain_full.txt", 20, "64KB")).ConnectSpeed, "LOCAL");
  Parsed before;
  before.AnsiGraphics = false;
  EXPECT_FALSE(Parse(kChain, With("chain_full.txt", 14, "0"), before).AnsiGraphics);
}

TEST(LineFormatsTest, CallinfoSpeedCodesBothWays) {
  const struct {
    std::string line2;
    std::string speed;
  } codes[] = {{"0", "2400"},  {"1", "300"},   {"2", "1200"}, {"3", "9600"},
               {"4", "19200"}, {"5", "LOCAL"}, {"6", "6"},    {"14400", "14400"}};
  for (const auto& c : codes) {
    SCOPED_TRACE(c.line2);
    Parsed s = Parse(kCallinfo, With("callinfo_full.bbs", 2, c.line2));
    EXPECT_EQ(s.ConnectSpeed, c.speed);
    s.MinutesLeftNow = s.MinutesLeft;
    const Lines out = FormatCallinfo(s, s.carried.callinfo);
    // The writer gives the full 36 lines for every code, so the later lines are checked at fixed
    // positions.
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(out[1], c.line2);  // every later line stays in its place
    EXPECT_EQ(out[2], "SPRINGFIELD, IL");
    EXPECT_EQ(out[35], "0");
  }
  // A speed the BBS wrote out in full goes back as its code.
  Parsed s = Parse(kCallinfo, With("callinfo_full.bbs", 2, "2400"));
  EXPECT_EQ(FormatCallinfo(s, s.carried.callinfo)[1], "0");
}

TEST(LineFormatsTest, CallinfoLocalLinesAndTheShortForm) {
  EXPECT_EQ(Parse(kCallinfo, With("callinfo_full.bbs", 28, "local")).ConnectSpeed, "LOCAL");
  const Parsed com0 = Parse(kCallinfo, With("callinfo_full.bbs", 29, "COM0"));
  EXPECT_EQ(com0.ComPort, 0);
  EXPECT_EQ(com0.ConnectSpeed, "LOCAL");
  // A local session written back takes code 5, the code that reads as LOCAL.
  EXPECT_EQ(FormatCallinfo(com0, com0.carried.callinfo)[1], "5");
  EXPECT_EQ(Parse(kCallinfo, With("callinfo_full.bbs", 35, "0")).NodeNumber, 1);
  EXPECT_FALSE(Parse(kCallinfo, With("callinfo_full.bbs", 33, "V32")).ErrorCorrected);

  // Thirty lines: the optional lines stay as they were, the node is 1, and the
  // writer still gives all 36 lines.
  Parsed before;
  before.PortSpeed = "KEPT";
  // The 30-line fixture leaves PortSpeed unset, so the value passed in survives.
  const Parsed s = Parse(kCallinfo, Fixture("callinfo_short30.bbs"), before);
  EXPECT_EQ(s.PortSpeed, "KEPT");
  EXPECT_EQ(s.carried.callinfo.line32, "");
  EXPECT_EQ(s.NodeNumber, 1);
  // This fixture has code 6, which passes through unmapped.
  EXPECT_EQ(s.ConnectSpeed, "6");
  EXPECT_EQ(s.LogonTime, "09:00");
  EXPECT_EQ(s.LastCallDate, "01-02-93");
  const Lines out = FormatCallinfo(s, s.carried.callinfo);
  ASSERT_EQ(out.size(), 36u);
  EXPECT_EQ(out[1], "6");
  EXPECT_EQ(out[34], "1");
}

TEST(LineFormatsTest, DorinfoNodeFromTheNameAndLocalSessions) {
  const struct {
    const char* path;
    int16_t node;
  } names[] = {{"/bbs/DORINFO3.DEF", 3}, {"/bbs/DORINFOA.DEF", 1}, {"/bbs/dorinfo1.txt", 1},
               {"/bbs/DORINFO0.DEF", 1}, {"DORINFO", 1},           {"", 1}};
  for (const auto& n : names) {
    // This loop calls ParseDorinfo directly, without the padding Parse adds, and on a fresh
    // Session.
    Lines lines = SplitDropLines(Fixture("dorinfo_full.def"), 13, true);
    Session s;
    DorinfoCarried carried;
    s.DropFilePath = n.path;
    ParseDorinfo(lines, s, carried, kNow);
    EXPECT_EQ(s.NodeNumber, n.node) << n.path;
  }

  Parsed s = Parse(kDorinfo, With("dorinfo_full.def", 4, "COM0"));
  EXPECT_EQ(s.ComPort, 0);
  EXPECT_EQ(s.ConnectSpeed, "LOCAL");
  // With port COM0 both speeds read as LOCAL.
  EXPECT_EQ(s.PortSpeed, "LOCAL");
  s.LocalMode = true;
  s.MinutesLeftNow = 0;
  s.SecurityLevel = -5;
  s.carried.dorinfo.line13.clear();  // the 12-line form
  s.DropBbsName = "  THE PIE SHOP ";
  const Lines out = FormatDorinfo(s, s.carried.dorinfo);
  ASSERT_EQ(out.size(), 12u);
  // The BBS name is trimmed on writing.
  EXPECT_EQ(out[0], "THE PIE SHOP");
  EXPECT_EQ(out[3], "COM0");
  // The security level is written as it stands, even negative.
  EXPECT_EQ(out[10], "-5");
  // The minutes left now keep the leading blank of this format.
  EXPECT_EQ(out[11], " 0");

  // No blank on line 5: no speed, and a remote port keeps it empty.
  EXPECT_EQ(Parse(kDorinfo, With("dorinfo_full.def", 5, "19200")).ConnectSpeed, "");
  EXPECT_FALSE(Parse(kDorinfo, With("dorinfo_full.def", 10, "0")).AnsiGraphics);
}

TEST(LineFormatsTest, SfdoorsConversions) {
  EXPECT_EQ(Parse(kSfdoors, With("sfdoors_full.dat", 15, "32700")).LogonTime, "9:5");
  EXPECT_EQ(Parse(kSfdoors, With("sfdoors_full.dat", 15, "0")).LogonTime, "0:0");

  Parsed local = Parse(kSfdoors, With("sfdoors_full.dat", 5, "0"));
  EXPECT_EQ(local.ConnectSpeed, "LOCAL");
  EXPECT_EQ(FormatSfdoors(local, local.carried.sfdoors)[4], "0");

  Parsed s = Parse(kSfdoors, With("sfdoors_full.dat", 21, "true"));
  EXPECT_TRUE(s.ErrorCorrected);
  EXPECT_EQ(FormatSfdoors(s, s.carried.sfdoors)[20], "TRUE");
  s.ErrorCorrected = false;
  EXPECT_EQ(FormatSfdoors(s, s.carried.sfdoors)[20], "FALSE");

  Parsed plain = Parse(kSfdoors, With("sfdoors_full.dat", 10, "FALSE"));
  EXPECT_FALSE(plain.AnsiGraphics);
  EXPECT_FALSE(plain.AnsiDetected);

  // Line 16 goes back as the number read, whatever unit it is in.
  for (const char* n : {"0", "90", "5400", "-1", "2147483647"}) {
    const Parsed r = Parse(kSfdoors, With("sfdoors_full.dat", 16, n));
    EXPECT_EQ(FormatSfdoors(r, r.carried.sfdoors)[15], n);
  }

  // Without line 33 the file goes back in 32 lines.
  Lines lines = SplitDropLines(Fixture("sfdoors_full.dat"), 33, true);
  lines.pop_back();
  EXPECT_EQ(kSfdoors.format(Parse(kSfdoors, Join(lines))).size(), 32u);
}

TEST(LineFormatsTest, UserinfoOverridesTheDoorSysBesideIt) {
  Lines door = SplitDropLines(Fixture("doorsys_full.sys"), kDoorSysLines, true);
  door.resize(kDoorSysLines);
  Parsed s;
  // DOOR.SYS is read first into the same record; USERINFO.DAT then overwrites only the fields it
  // has.
  ParseDoorSys(door, s, s.carried.door_sys, kNow);
  ASSERT_EQ(s.UserName, "MARY ANN JONES");
  ASSERT_EQ(s.MinutesLeft, 60);
  s = Parse(kUserinfo, Fixture("userinfo_full.dat"), s);
  EXPECT_EQ(s.UserName, "MARY A JONES");
  EXPECT_EQ(s.ConnectSpeed, "14400");
  EXPECT_EQ(s.MinutesLeft, 45);
  EXPECT_EQ(s.LogonTime, "20:55");
  EXPECT_EQ(s.UserAlias, "PIEPRINCESS");
  EXPECT_EQ(s.UserCity, "SPRINGFIELD, IL");  // only DOOR.SYS has it
  // Kept from DOOR.SYS as well.
  EXPECT_EQ(s.ComPort, 2);

  s.LastScanDate = " 12/20/93 ";
  s.carried.userinfo.line16 = "Y";
  const Lines out = FormatUserinfo(s, s.carried.userinfo);
  // The writer gives 19 lines.
  ASSERT_EQ(out.size(), 19u);
  EXPECT_EQ(out[15], "Y");
  EXPECT_EQ(out[18], "12/20/93");
}

TEST(LineFormatsTest, GtuserWordsAndSecurityLetters) {
  // Wrapped in a Format only to reuse Parse; the writer is null as GTUSER.BBS is never written.
  const Format gtuser{[](const Lines& l, Parsed& t, const core::DateTime& now) {
                        EXPECT_TRUE(ParseGtuser(l, t, now));
                      },
                      nullptr, kGtuserLines, true, "/bbs/GTUSER.BBS"};
  Parsed s = Parse(gtuser, Fixture("gtuser_full.bbs"));
  // The fixture's first character is 'A': 117 minus 65 gives 52.
  EXPECT_EQ(s.SecurityLevel, 52);
  EXPECT_EQ(s.FirstName, "MARY");
  EXPECT_EQ(s.LastName, "JONES");
  EXPECT_EQ(s.UserName, "MARY JONES");
  EXPECT_EQ(s.PortSpeed, "38400");
  EXPECT_EQ(s.ConnectSpeed, "14400");
  EXPECT_TRUE(s.AnsiGraphics);
  EXPECT_EQ(s.LastCallDate, "12-15-93");
  EXPECT_EQ(s.LogonTime, "21:04");
  EXPECT_EQ(s.LogonMinute, 21 * 60 + 4);
  // The fixture logs on at 21:04, minute 1264; at 21:20 that is 16 minutes, taken from the smaller
  // limit, 60.
  EXPECT_EQ(s.MinutesLeft, 60 - 16);  // the smaller limit less the time since logon
  EXPECT_TRUE(s.ScreenDisplay);

  const struct {
    char first;
    int32_t level;
  } letters[] = {{'0', 62}, {'9', 53}, {'A', 52}, {'Z', 27},
                 {'a', 26}, {'z', 1},  {'#', 63}, {'\xe9', 63}};
  for (const auto& l : letters) {
    Session t;
    std::string line = Fixture("gtuser_full.bbs");
    // Only the first character changes, so every other word stays as in the fixture.
    line[0] = l.first;
    ASSERT_TRUE(ParseGtuser({line}, t, kNow));
    EXPECT_EQ(t.SecurityLevel, l.level) << l.first;
  }

  const struct {
    std::string line;
    std::function<void(const Session&)> check;
  } words[] = {
      {"5 JOHN ; 1 LOCAL NG 01-01-93 30 20 21:00",
       [](const Session& t) {
         // Last name ";" becomes a single blank, so the user name ends in two blanks.
         EXPECT_EQ(t.UserName, "JOHN  ");  // a lone ";" is a blank last name
         EXPECT_EQ(t.ConnectSpeed, "LOCAL");
         EXPECT_EQ(t.PortSpeed, "");
         EXPECT_FALSE(t.AnsiGraphics);
         // Limits 30 and 20 give 20; logon 21:00 is 20 minutes before 21:20, so 20 minus 20 is 0.
         EXPECT_EQ(t.MinutesLeft, 0);
       }},
      {"5 JOHN SMITH 1 LOCAL,2400 ANSI 01-01-93 30 90 21:30",
       [](const Session& t) {
         // Before the comma is the port speed, after it 2400, but LOCAL anywhere in the word
         // overrides the connect speed.
         EXPECT_EQ(t.PortSpeed, "LOCAL");
         EXPECT_EQ(t.ConnectSpeed, "LOCAL");
         // Logon at 21:30 is minute 1290, so the elapsed time is 1280 minus 1290, -10, and 30
         // minus -10 gives 40.
         EXPECT_EQ(t.MinutesLeft, 40);  // logon after the clock: not corrected
       }},
  };
  for (const auto& w : words) {
    Session t;
    ASSERT_TRUE(ParseGtuser({w.line}, t, kNow)) << w.line;
    w.check(t);
  }

  for (const char* bad :
       {"", "A", "A B C D E F G H I", "A MARY JONES 17 38400 ANSI  60 90 21:04"}) {
    Session t;
    EXPECT_FALSE(ParseGtuser({bad}, t, kNow)) << bad;
  }
}

TEST(LineFormatsTest, TribbsKeepsBlanksAndZeroMeansLocal) {
  Parsed s = Parse(kTribbs, With("tribbs_lf.sys", 13, "0"));
  EXPECT_EQ(s.ConnectSpeed, "LOCAL");
  EXPECT_EQ(s.PortSpeed, "38400");

  // Unstripped, as the TRIBBS.SYS reader takes it, so the blanks set below reach the parser.
  Lines lines = SplitDropLines(Fixture("tribbs_lf.sys"), kTribbsLines, false);
  lines[12] = "0";
  lines[13] = "0";
  lines[1] = " MARY ANN JONES ";
  lines[4] = " Y ";
  lines[5] = " Y ";
  lines[15] = "N";
  lines[17] = "  Tom Sysop  ";
  Session t;
  TribbsCarried carried;
  ParseTribbs(lines, t, carried, kNow);
  EXPECT_EQ(t.ConnectSpeed, "LOCAL");
  EXPECT_EQ(t.PortSpeed, "LOCAL");
  // The name keeps its blanks, and the first name comes out empty for a name that begins with a
  // blank.
  EXPECT_EQ(t.UserName, " MARY ANN JONES ");
  EXPECT_EQ(t.FirstName, "");
  // ExpertMode and the sysop name are trimmed, and " Y " still counts as yes for ANSI.
  EXPECT_EQ(t.ExpertMode, "Y");
  EXPECT_TRUE(t.AnsiDetected);
  EXPECT_FALSE(t.ErrorCorrected);
  EXPECT_EQ(t.SysopName, "Tom Sysop");
  t.MinutesLeftNow = 12;
  t.AnsiDetected = false;
  const Lines out = FormatTribbs(t, carried);
  ASSERT_EQ(out.size(), 18u);
  // The user name is written back with its blanks.
  EXPECT_EQ(out[1], " MARY ANN JONES ");
  // AnsiDetected, cleared before writing, goes out as N.
  EXPECT_EQ(out[5], "N");
  EXPECT_EQ(out[6], "12");
  EXPECT_EQ(out[12], "0");
  EXPECT_EQ(out[13], "0");
  EXPECT_EQ(out[15], "N");
}

// Whatever the bytes, every parser ends with a defined record and every
// writer with lines of bounded length.
TEST(LineFormatsTest, GarbageParsesWithoutHarm) {
  std::string contents;
  // Forty lines, more than any format's limit, so each reader is cut at its limit.
  for (int line = 0; line < 40; ++line) {
    if (line == 1) {
      contents += std::string(10000, '9');  // a number far outside any field
    } else {
      for (int i = 0; i < 30; ++i) {
        const char c = static_cast<char>((line * 53 + i * 11) & 0xff);
        // A CR or LF byte would split the line and shift the rest, so it becomes a NUL.
        contents += (c == '\r' || c == '\n') ? '\0' : c;
      }
    }
    contents += "\r\n";
  }
  for (const Format* f : {&kCallinfo, &kChain, &kDorinfo, &kSfdoors, &kUserinfo, &kTribbs}) {
    const Parsed s = Parse(*f, contents);
    if (f->format == nullptr) continue;
    // A writer may not echo unbounded text: every written line must stay within 4096 characters.
    for (const std::string& line : f->format(s)) EXPECT_LE(line.size(), 4096u);
  }
  Session s;
  // The whole contents as one line; the result is not checked, the call must only return.
  ParseGtuser({contents}, s, kNow);
}

}  // namespace
}  // namespace dropfiles
