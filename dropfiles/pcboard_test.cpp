// The PCBoard records as the door reads and rewrites them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "tests/support/fixtures.h"

namespace dropfiles {
namespace {

using Session = core::Session;

// 21:20 on 1993-12-24, so the caller log shows 12-24-93 (21:20) and the day number is 34326.
const core::DateTime kNow{1993, 12, 24, 21, 20, 0, 0};

using testing_support::Fixture;

std::string Int16Bytes(int v) {
  // Low byte first, as the records store numbers; -3 gives 0xfd then 0xff.
  return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}

// The offsets at which two images differ.
std::vector<size_t> Differences(const std::string& a, const std::string& b) {
  // Offsets past the end of the shorter image count as differences, so a size change shows up.
  std::vector<size_t> out;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    if (i >= a.size() || i >= b.size() || a[i] != b[i]) out.push_back(i);
  return out;
}

// The second 400-byte record of a three-record users file, bytes 400 to 799.
std::string CallersRecord() { return Fixture("pcbusers_three.dat").substr(400, 400); }

TEST(PcboardSysTest, FixtureReadsAndComesBackWithTheSessionsChangesOnly) {
  const std::string original = Fixture("pcboardsys_full.sys");
  ASSERT_EQ(original.size(), 128u);
  Session s;
  PcboardSysCarried carried;
  s.DropFileKind = core::DropFileKind::kPcboardSys;
  ParsePcboardSys(original, s, carried, 1);
  EXPECT_TRUE(s.ScreenDisplay);
  EXPECT_FALSE(s.PrinterOn);
  EXPECT_TRUE(s.PageBell);
  EXPECT_FALSE(s.CallerAlarm);
  // The blank flag byte trims to empty.
  EXPECT_EQ(s.SysopFlagChar, "");
  EXPECT_TRUE(s.ErrorCorrected);
  EXPECT_EQ(s.GraphicsMode, "Y");
  EXPECT_TRUE(s.AnsiGraphics);
  EXPECT_EQ(s.NodeChatStatus, "U");
  EXPECT_EQ(s.PortSpeed, "38400");
  EXPECT_EQ(s.ConnectSpeed, "14400");
  EXPECT_EQ(s.UserRecord, 2);
  EXPECT_EQ(s.FirstName, "MARY");
  EXPECT_EQ(s.UserPassword, "PIECRUST");
  EXPECT_EQ(s.LogonMinute, 21 * 60 + 4);
  EXPECT_EQ(s.MinutesUsed, 12);
  EXPECT_EQ(s.LogonTime, "21:04");
  EXPECT_EQ(s.MinutesAllowed, 90);
  // 100 stored kilobytes times 1024.
  EXPECT_EQ(s.BytesAllowed, 102400);  // 100 kilobytes
  EXPECT_EQ(s.LastConference, "2");
  EXPECT_EQ(s.LanguageExt, ".SPA");
  EXPECT_EQ(s.UserName, "MARY ANN JONES");
  EXPECT_EQ(s.MinutesLeft, 60);
  EXPECT_EQ(s.NodeNumber, 3);
  EXPECT_EQ(s.ComPort, 2);

  s.MinutesLeftNow = s.MinutesLeft;
  // With the minutes left echoed back, every written field equals its read bytes.
  EXPECT_EQ(FormatPcboardSys(s, carried), original);

  // Ten minutes on and the page bell switched off: the bell, the minutes
  // used and the minutes left change, nothing else.
  s.MinutesLeftNow = 50;
  s.MinutesUsed = 22;
  s.PageBell = false;
  const std::string after = FormatPcboardSys(s, carried);
  // Only the low bytes at 54 and 109 differ: 12 to 22 and 60 to 50 leave both high bytes zero.
  EXPECT_EQ(Differences(after, original), (std::vector<size_t>{4, 5, 54, 109}));
  EXPECT_EQ(after.substr(4, 2), " 0");
  EXPECT_EQ(after.substr(54, 2), Int16Bytes(22));
  EXPECT_EQ(after.substr(109, 2), Int16Bytes(50));
}

TEST(PcboardSysTest, KindTwoReadsLessAndKeepsTheLanguage) {
  std::string rec = Fixture("pcboardsys_full.sys");
  Session s;
  PcboardSysCarried carried;
  // A USERS.SYS session, so the language is not rewritten and the name already read stays.
  s.DropFileKind = core::DropFileKind::kUsersSys;
  s.UserName = "FROM USERS.SYS";
  ParsePcboardSys(rec, s, carried, 2);
  EXPECT_EQ(s.UserName, "FROM USERS.SYS");
  EXPECT_EQ(s.UserPassword, "");
  EXPECT_EQ(s.MinutesUsed, 0);
  EXPECT_EQ(s.LanguageExt, "");
  // These two values equal the fixture's bytes at 54 and 109, so the image comes back identical.
  s.MinutesUsed = 12;
  s.MinutesLeftNow = 60;
  EXPECT_EQ(FormatPcboardSys(s, carried), rec);
}

TEST(PcboardSysTest, FieldConversions) {
  std::string rec = Fixture("pcboardsys_full.sys");
  // Turns the printer flag on; the other edits test trimming, case, sign and the node byte.
  rec.replace(0, 4, "-1-1");
  rec.replace(8, 1, "*");
  rec.replace(11, 1, "N");
  // Lowercase speed text comes out uppercase.
  rec.replace(18, 5, "local");
  // The kilobyte count is signed.
  rec.replace(63, 2, Int16Bytes(-3));
  rec[111] = 0;
  rec.replace(80, 4, "    ");
  Session s;
  PcboardSysCarried carried;
  s.DropFileKind = core::DropFileKind::kPcboardSys;
  ParsePcboardSys(rec, s, carried, 1);
  EXPECT_TRUE(s.PrinterOn);
  EXPECT_EQ(s.SysopFlagChar, "*");
  EXPECT_EQ(s.GraphicsMode, "N");
  EXPECT_FALSE(s.AnsiGraphics);
  EXPECT_EQ(s.ConnectSpeed, "LOCAL");
  EXPECT_EQ(s.BytesAllowed, -3072);
  EXPECT_EQ(s.NodeNumber, 0);

  // 103423 / 1024 = 100.
  s.BytesAllowed = 102400 + 1023;  // the remainder is dropped
  // Trimmed, then padded to four: "FR  ".
  s.LanguageExt = " FR ";
  s.PrinterOn = false;  // switched off: written " 0"
  const std::string out = FormatPcboardSys(s, carried);
  EXPECT_EQ(out.substr(63, 2), Int16Bytes(100));
  EXPECT_EQ(out.substr(80, 4), "FR  ");
  EXPECT_EQ(out.substr(2, 2), " 0");
}

TEST(PcboardSysTest, HangUpRecordKeepsOnlyTheFlags) {
  Session s;
  PcboardSysCarried carried;
  ParsePcboardSys(Fixture("pcboardsys_full.sys"), s, carried, 1);
  s.SysopFlagChar = "X";
  s.CallerAlarm = true;
  const std::string out = FormatPcboardSysHangUp(s);
  // The fixture has the screen and bell on and the printer off. The alarm and X are set here, and
  // the other 119 bytes are blank.
  EXPECT_EQ(out, "-1 0-1-1X" + std::string(119, ' '));
}

TEST(PcbUserRecordTest, CallersRecordReadsAndComesBackUnchanged) {
  const std::string original = CallersRecord();
  Session s;
  PcbUserCarried carried;
  ParsePcbUserRecord(original, s, carried, 1);
  EXPECT_EQ(s.UserCity, "SPRINGFIELD, IL");
  EXPECT_EQ(s.DataPhone, "217-555-0199");
  EXPECT_EQ(s.HomePhone, "217-555-0142");
  EXPECT_EQ(s.LastCallDate, "12-24-93");
  EXPECT_EQ(s.ExpertMode, "N");
  EXPECT_EQ(s.DefaultProtocol, "Z");
  EXPECT_EQ(s.LastScanDate, "931214");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(s.TimesOn, 42);
  EXPECT_EQ(s.PageLength, 24);
  EXPECT_EQ(s.Uploads, 12);
  EXPECT_EQ(s.Downloads, 340);
  EXPECT_EQ(s.UserComment, "Likes cherry pies" + std::string(13, ' '));
  EXPECT_EQ(s.MinutesToday, 35);
  EXPECT_EQ(s.ExpireDate, "941231");
  // Kind 1 reads every field and writes each back to the same bytes.
  EXPECT_EQ(FormatPcbUserRecord(s, carried), original);

  Session two;
  PcbUserCarried carried_two;
  // Kind 2 reads only the dates; city and security stay at their defaults.
  ParsePcbUserRecord(original, two, carried_two, 2);
  EXPECT_EQ(two.UserCity, "");
  EXPECT_EQ(two.SecurityLevel, 0);
  EXPECT_EQ(two.LastCallDate, "12-24-93");
  EXPECT_EQ(two.ExpireDate, "941231");
}

TEST(PcbUserRecordTest, WrittenFieldsAndTheDateBothWays) {
  Session s;
  PcbUserCarried carried;
  ParsePcbUserRecord(CallersRecord(), s, carried, 1);
  s.LastCallDate = "01-02-94";
  s.UserCity = "A CITY NAME LONGER THAN TWENTY-FOUR";
  s.SecurityLevel = 255;
  // 70000 does not fit 16 bits, so 4464 is stored.
  s.Uploads = 70000;  // the low 16 bits
  const std::string out = FormatPcbUserRecord(s, carried);
  EXPECT_EQ(out.substr(87, 6), "940102");
  // Cut to the 24-byte width.
  EXPECT_EQ(out.substr(25, 24), "A CITY NAME LONGER THAN ");
  EXPECT_EQ(static_cast<uint8_t>(out[107]), 255);
  EXPECT_EQ(out.substr(111, 2), Int16Bytes(70000 & 0xffff));

  // A blank date cannot be rearranged back; untouched, it stays blank.
  std::string blank = CallersRecord();
  // Six blanks trim to an empty date field.
  blank.replace(87, 6, "      ");
  Session b;
  PcbUserCarried carried_blank;
  ParsePcbUserRecord(blank, b, carried_blank, 1);
  // An empty field gives only the separators.
  EXPECT_EQ(b.LastCallDate, "--");
  // The date was not changed, so its blank bytes are kept.
  EXPECT_EQ(FormatPcbUserRecord(b, carried_blank), blank);
}

TEST(PcbDayNumberTest, DaysAsPcboardCountsThem) {
  // 93*36525/100 = 33968, plus 334 and 24.
  EXPECT_EQ(PcbDayNumber(1993, 12, 24), 34326);
  // 94*36525/100 = 34333, plus 334 and 31.
  EXPECT_EQ(PcbDayNumber(1994, 12, 31), 34698);
  EXPECT_EQ(PcbDayNumber(1900, 1, 1), 1);
  // 1996 is a leap year, yet March 1 still gets only 59 + 1.
  EXPECT_EQ(PcbDayNumber(1996, 3, 1), 35064 + 59 + 1);  // no leap day
  // Months outside 1..12 add nothing.
  EXPECT_EQ(PcbDayNumber(1993, 13, 24), 33968 + 24);
  EXPECT_EQ(PcbDayNumber(1993, 0, 24), 33968 + 24);
  // 126*36525/100 = 46021, plus 334 and 12, gives 46367. That is above the int16 range, so only
  // the low 16 bits are compared.
  EXPECT_EQ(PcbDayNumber(2026, 12, 12) & 0xffff, 46367);
}

TEST(UsersSysTest, LongFormReadsAndGoesBackWithTheDoorsFieldsUpToDate) {
  const std::string original = Fixture("userssys_v1500.sys");
  ASSERT_EQ(original.size(), 285u);
  Session s;
  UsersSysCarried carried;
  // Version 1500 selects the 285-byte form with the alias.
  ParseUsersSys(original, s, carried);
  EXPECT_EQ(s.UsersVersion, 1500);
  EXPECT_EQ(s.UserName, "MARY ANN JONES");
  EXPECT_EQ(s.UserCity, "SPRINGFIELD, IL");
  EXPECT_EQ(s.UserPassword, "PIECRUST");
  EXPECT_EQ(s.DataPhone, "217-555-0199");
  EXPECT_EQ(s.HomePhone, "217-555-0142");
  EXPECT_EQ(s.ExpertMode, "N");
  EXPECT_EQ(s.DefaultProtocol, "Z");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(s.TimesOn, 42);
  EXPECT_EQ(s.PageLength, 24);
  EXPECT_EQ(s.Uploads, 12);
  EXPECT_EQ(s.Downloads, 340);
  EXPECT_EQ(carried.long154, 0x12345678);
  EXPECT_EQ(s.UserComment, "Likes cherry pies");
  EXPECT_EQ(s.MinutesToday, 35);
  EXPECT_EQ(carried.int226, -2);
  EXPECT_EQ(carried.long228, 100000);
  EXPECT_EQ(carried.long232, -5);
  EXPECT_EQ(carried.byte236, 7);
  EXPECT_EQ(carried.int250, -3);
  EXPECT_EQ(s.MessagesLeft, 15);
  EXPECT_EQ(s.UserAlias, "PIEQUEEN");

  // A session of ten minutes, the sysop took five: written without a hang-up
  // the day of the last call stays; with one it becomes today's.
  s.ExpireDate = "941231";
  s.TimeAdjust = 5;
  s.MinutesUsed = 10;
  std::string out = FormatUsersSys(s, carried, kNow);
  // Byte 39 is always set to 1. The time covers 134..139, where 136 and 139 already matched. At
  // 220 only the low byte changes, 35 to 40. Byte 222 already held the expiry day.
  EXPECT_EQ(Differences(out, original), (std::vector<size_t>{39, 134, 135, 137, 138, 220}));
  EXPECT_EQ(out[39], 1);
  EXPECT_EQ(out.substr(134, 6), "21:20 ");
  EXPECT_EQ(out.substr(220, 2), Int16Bytes(35 + 5));

  s.HangUpFlag = true;
  out = FormatUsersSys(s, carried, kNow);
  // The day number of kNow, written only at hang-up.
  EXPECT_EQ(out.substr(132, 2), Int16Bytes(34326));
  // At hang-up the ten minutes used are added too.
  EXPECT_EQ(out.substr(220, 2), Int16Bytes(35 + 5 + 10));
  EXPECT_EQ(out.substr(222, 2), Int16Bytes(34698));
}

TEST(UsersSysTest, AliasOnlyInTheLongFormAndNotWhenMarkedAbsent) {
  std::string rec = Fixture("userssys_v1500.sys");
  // The marker says there is no alias.
  rec[258] = '0';
  Session s;
  UsersSysCarried carried;
  s.UserAlias = "FROM ELSEWHERE";
  ParseUsersSys(rec, s, carried);
  EXPECT_EQ(s.UserAlias, "");
  s.UserAlias = "NEWNAME";
  // Formatting still fills 259..284 and leaves the '0' at 258.
  EXPECT_EQ(FormatUsersSys(s, carried, kNow).substr(258, 27),
            "0NEWNAME" + std::string(19, ' '));

  // Before version 1500 the record is 258 bytes and has no alias.
  Session t;
  UsersSysCarried short_form;
  t.UserAlias = "KEPT";
  // Version 1499 gives the short form, whose alias the parse leaves untouched.
  ParseUsersSys(Fixture("userssys_v1500.sys").replace(0, 2, Int16Bytes(1499)), t, short_form);
  EXPECT_EQ(short_form.record.size(), 258u);
  EXPECT_EQ(t.UserAlias, "KEPT");
  EXPECT_EQ(FormatUsersSys(t, short_form, kNow).size(), 258u);
}

TEST(UsersSysTest, NulBytesPadTexts) {
  std::string rec = Fixture("userssys_v1500.sys");
  // Leading and inner NULs, then NUL padding.
  rec.replace(40, 26, std::string("\0\0JOHN\0SMITH", 12) + std::string(14, '\0'));
  Session s;
  UsersSysCarried carried;
  ParseUsersSys(rec, s, carried);
  EXPECT_EQ(s.UserName, "JOHN SMITH");
}

TEST(PcboardDatTest, UsersFileCallerLogAndTheSysopFlag) {
  // Exactly kPcbDatLines lines, the fewest accepted.
  std::vector<std::string> lines(kPcbDatLines, "x");
  lines[28] = "C:\\PCB\\MAIN\\USERS";
  lines[29] = "C:\\PCB\\MAIN\\CALLER";
  // The sysop flag line, zero-based 77.
  lines[77] = "-1";
  Session s;
  ASSERT_TRUE(ParsePcboardDat(lines, s));
  EXPECT_EQ(s.UsersFilePath, "C:\\PCB\\MAIN\\USERS");
  EXPECT_EQ(s.CallerLogPath, "C:\\PCB\\MAIN\\CALLER");
  EXPECT_EQ(s.SysopFlagChar, "X");

  Session flagged;
  // A flag character already set is kept.
  flagged.SysopFlagChar = "*";
  ASSERT_TRUE(ParsePcboardDat(lines, flagged));
  EXPECT_EQ(flagged.SysopFlagChar, "*");

  // Any value but -1 leaves the flag empty.
  lines[77] = "0";
  Session off;
  ASSERT_TRUE(ParsePcboardDat(lines, off));
  EXPECT_EQ(off.SysopFlagChar, "");

  // One line short: rejected.
  lines.pop_back();
  EXPECT_FALSE(ParsePcboardDat(lines, off));
}

TEST(CallerLogTest, FourLinesOfSixtyFourBytes) {
  Session s;
  s.DoorName = "ZOLT";
  s.MinutesUsed = 22;
  s.NodeNumber = 3;
  // The name is trimmed in the log line.
  s.UserName = " MARY ANN JONES ";
  const std::vector<std::string> lines = CallerLogLines(s, kNow);
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.size(), 64u);
    EXPECT_EQ(line.substr(62), "\r\n");
  }
  auto text = [](const std::string& line) {
    // Strips the trailing padding and CR LF.
    return line.substr(0, line.find_last_not_of(" \r\n") + 1);
  };
  EXPECT_EQ(text(lines[0]), "      Logged off from (ZOLT)");
  EXPECT_EQ(text(lines[1]), "      Minutes Used: 22");
  // Short date, time, node and trimmed name.
  EXPECT_EQ(text(lines[2]), "12-24-93 (21:20) (3) MARY ANN JONES Off Normally");
  EXPECT_EQ(lines[3], std::string(62, '*') + "\r\n");

  s.DoorName = std::string(100, 'Z');
  // Long text is cut to 62 characters.
  EXPECT_EQ(CallerLogLines(s, kNow)[0].size(), 64u);
}

// Records of any length parse into full-size images without reading past them.
TEST(PcboardRecordsTest, ShortAndEmptyRecordsAreDefined) {
  // Lengths below every record size, so each parse must pad.
  for (size_t n : {0u, 1u, 2u, 100u, 127u}) {
    Session s;
    Carried carried;
    // 0xff bytes make the USERS.SYS version -1, the short form; under two bytes it reads as 0.
    const std::string bytes(n, '\xff');
    ParsePcboardSys(bytes, s, carried.pcboard_sys, 1);
    ParsePcbUserRecord(bytes, s, carried.pcb_user, 1);
    ParseUsersSys(bytes, s, carried.users_sys);
    EXPECT_EQ(carried.pcboard_sys.record.size(), 128u);
    EXPECT_EQ(carried.pcb_user.record.size(), 400u);
    EXPECT_EQ(carried.users_sys.record.size(), 258u);
  }
  Session empty;
  // Empty images: each format takes its size from the constants, and USERS.SYS takes it from the
  // version.
  const Carried none{};
  EXPECT_EQ(FormatPcboardSys(empty, none.pcboard_sys).size(), 128u);
  EXPECT_EQ(FormatPcbUserRecord(empty, none.pcb_user).size(), 400u);
  EXPECT_EQ(FormatUsersSys(empty, none.users_sys, kNow).size(), 258u);
  // Version 1500 asks for the long form.
  empty.UsersVersion = 1500;
  EXPECT_EQ(FormatUsersSys(empty, none.users_sys, kNow).size(), 285u);
}

}  // namespace
}  // namespace dropfiles
