// The PCBoard files as records: PCBOARD.SYS (128 bytes), the caller's record
// of the users file (400 bytes), USERS.SYS (258 or 285 bytes), the lines of
// PCBOARD.DAT the door needs, and the caller-log entry. Numbers are
// little-endian; every byte the door does not name stays as read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"
#include "core/text.h"

namespace dropfiles {

namespace {

using convert::GetByte;
using convert::GetInt16;
using convert::GetInt32;
using convert::Mid;
using convert::PutByte;
using convert::PutInt16;
using convert::PutInt32;
using convert::PutText;

// The record at its full size: cut, or filled with NUL where bytes are missing.
std::string Sized(std::string_view record, size_t size) {
  // Every parse and format goes through this, so the fixed offsets below never reach past the
  // image.
  std::string out(record.substr(0, size));
  out.resize(size, '\0');
  return out;
}

// It is only given images made by Sized, so at always lies within the record.
std::string Field(std::string_view rec, size_t at, size_t width) {
  return std::string(rec.substr(at, width));
}

// USERS.SYS texts: NUL bytes pad like blanks.
std::string NulPadded(std::string_view rec, size_t at, size_t width) {
  // Each NUL becomes a blank before both ends are trimmed, so two NULs, JOHN, a NUL and SMITH read
  // as "JOHN SMITH".
  std::string text = Field(rec, at, width);
  for (char& c : text)
    if (c == '\0') c = ' ';
  return core::Trim(text);
}

// A flag of the record: "-1" is on, anything else off; on is written "-1", off " 0".
bool Flag(std::string_view rec, size_t at) { return rec.substr(at, 2) == "-1"; }
// Written two bytes wide, the same width Flag reads.
std::string FlagText(bool on) { return on ? "-1" : " 0"; }

// yymmdd as mm-dd-yy, and back.
std::string DateFromYymmdd(std::string_view yymmdd) {
  // Mid counts from 1: "931224" gives "12-24-93", and an empty field gives "--".
  return std::string(Mid(yymmdd, 3, 2)) + "-" + std::string(Mid(yymmdd, 5, 2)) + "-" +
         std::string(Mid(yymmdd, 1, 2));
}
std::string YymmddFromDate(std::string_view date) {
  // The reverse: "01-02-94" gives "940102". Only text of the mm-dd-yy shape comes back as six
  // meaningful characters.
  return std::string(convert::Right(date, 2)) + std::string(convert::Left(date, 2)) +
         std::string(Mid(date, 4, 2));
}

void PutFlags(std::string& rec, const core::Session& s) {
  // The full rewrite and the hang-up record both call this, so the first nine bytes are written
  // the same way in both.
  PutText(rec, 0, 2, FlagText(s.ScreenDisplay));
  PutText(rec, 2, 2, FlagText(s.PrinterOn));
  PutText(rec, 4, 2, FlagText(s.PageBell));
  PutText(rec, 6, 2, FlagText(s.CallerAlarm));
  // One byte. A flag read as blank was trimmed to empty and is written back as padding.
  PutText(rec, 8, 1, s.SysopFlagChar);
}

}  // namespace

int32_t PcbDayNumber(int year, int month, int day) {
  // Days before each month in a year without a leap day.
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Each year counts 365.25 days, truncated, and no leap day is ever added. For 1993-12-24:
  // 93*36525/100 = 33968, plus 334 and 24, gives 34326. The 64-bit sum keeps large years from
  // overflowing before the cast.
  int64_t n = (int64_t{year} - 1900) * 36525 / 100 + day;
  // A month outside 1..12 adds no days, so month 0 or 13 counts like January.
  if (month >= 1 && month <= 12) n += kDaysBefore[month - 1];
  return static_cast<int32_t>(n);
}

void ParsePcboardSys(std::string_view record, core::Session& s, PcboardSysCarried& carried,
                     int kind) {
  // The whole 128-byte image is kept so FormatPcboardSys can write back every byte it does not
  // set.
  const std::string rec = Sized(record, kPcbSysSize);
  carried.record = rec;
  s.ScreenDisplay = Flag(rec, 0);
  s.PrinterOn = Flag(rec, 2);
  s.PageBell = Flag(rec, 4);
  s.CallerAlarm = Flag(rec, 6);
  s.SysopFlagChar = core::Trim(Field(rec, 8, 1));
  s.ErrorCorrected = Flag(rec, 9);
  // Only an exact 'Y' turns ANSI on; any other byte reads as "N".
  const bool ansi = rec[11] == 'Y';
  s.GraphicsMode = ansi ? "Y" : "N";
  s.AnsiGraphics = ansi;
  s.NodeChatStatus = Field(rec, 12, 1);
  s.PortSpeed = core::Trim(Field(rec, 13, 5));
  s.ConnectSpeed = core::Upper(core::Trim(Field(rec, 18, 5)));
  s.UserRecord = GetInt16(rec, 23);
  s.FirstName = core::Trim(Field(rec, 25, 15));
  // Only kind 1 reads the password, minutes used, language and full name. For any other kind those
  // session fields keep what they held, such as a name already read from USERS.SYS.
  if (kind == 1) s.UserPassword = core::Trim(Field(rec, 40, 12));
  s.LogonMinute = GetInt16(rec, 52);
  if (kind == 1) s.MinutesUsed = GetInt16(rec, 54);
  s.LogonTime = Field(rec, 56, 5);
  s.MinutesAllowed = GetInt16(rec, 61);
  // Stored as a signed 16-bit count of kilobytes: -3 reads as -3072 bytes.
  s.BytesAllowed = int32_t{GetInt16(rec, 63)} * 1024;
  s.LastConference = Field(rec, 65, 1);
  if (kind == 1) {
    s.LanguageExt = Field(rec, 80, 4);
    s.UserName = core::Trim(Field(rec, 84, 25));
  }
  s.MinutesLeft = GetInt16(rec, 109);
  s.NodeNumber = GetByte(rec, 111);
  // A single text digit, converted as a number.
  s.ComPort = core::TextToInt16(Field(rec, 125, 1));
}

std::string FormatPcboardSys(const core::Session& s, const PcboardSysCarried& carried) {
  // Starts from the kept image, so fields not written here, such as the speeds, the name and the
  // node, keep their bytes.
  std::string rec = Sized(carried.record, kPcbSysSize);
  PutFlags(rec, s);
  PutText(rec, 11, 1, convert::Left(s.GraphicsMode, 1));
  PutText(rec, 12, 1, s.NodeChatStatus);
  PutInt16(rec, 54, s.MinutesUsed);
  // Written back in whole kilobytes with the remainder dropped: 103423 gives 100.
  PutInt16(rec, 63, s.BytesAllowed / 1024);
  // USERS.SYS sessions never read the language, so they leave it alone.
  if (s.DropFileKind != core::DropFileKind::kUsersSys) PutText(rec, 80, 4, core::Trim(s.LanguageExt));
  // MinutesLeftNow goes back at 109, not the MinutesLeft read from there, so the caller must set
  // it before formatting.
  PutInt16(rec, 109, s.MinutesLeftNow);
  return rec;
}

std::string FormatPcboardSysHangUp(const core::Session& s) {
  // Starts from blanks: nothing of the read image survives, only the flags.
  std::string rec(kPcbSysSize, ' ');
  PutFlags(rec, s);
  return rec;
}

void ParsePcbUserRecord(std::string_view record, core::Session& s, PcbUserCarried& carried,
                        int kind) {
  // The full 400-byte image is kept so every unnamed byte is written back as read.
  const std::string rec = Sized(record, kPcbUserSize);
  carried.record = rec;
  // For any kind but 1, only the three dates are read and the other fields keep their session
  // values.
  if (kind == 1) {
    s.UserCity = core::Trim(Field(rec, 25, 24));
    s.DataPhone = core::Trim(Field(rec, 61, 13));
    s.HomePhone = core::Trim(Field(rec, 74, 13));
  }
  // The six stored characters are yymmdd, and the session keeps mm-dd-yy.
  s.LastCallDate = DateFromYymmdd(core::Trim(Field(rec, 87, 6)));
  if (kind == 1) {
    s.ExpertMode = Field(rec, 98, 1);
    s.DefaultProtocol = Field(rec, 99, 1);
  }
  // The scan and expiry dates stay as their raw six characters.
  s.LastScanDate = Field(rec, 101, 6);
  if (kind == 1) {
    s.SecurityLevel = GetByte(rec, 107);
    s.TimesOn = GetInt16(rec, 108);
    s.PageLength = GetByte(rec, 110);
    s.Uploads = GetInt16(rec, 111);
    s.Downloads = GetInt16(rec, 113);
    s.UserComment = Field(rec, 123, 30);
    s.MinutesToday = GetInt16(rec, 183);
  }
  s.ExpireDate = Field(rec, 185, 6);
}

std::string FormatPcbUserRecord(const core::Session& s, const PcbUserCarried& carried) {
  std::string rec = Sized(carried.record, kPcbUserSize);
  // Every field is written whatever kind was parsed. PutText cuts longer text to the width, so a
  // 35-character city keeps its first 24.
  PutText(rec, 25, 24, s.UserCity);
  PutText(rec, 61, 13, s.DataPhone);
  PutText(rec, 74, 13, s.HomePhone);
  // A date the door did not change keeps its bytes, even one the
  // rearrangement cannot restore (a blank or malformed field).
  if (s.LastCallDate != DateFromYymmdd(core::Trim(Field(rec, 87, 6))))
    PutText(rec, 87, 6, YymmddFromDate(s.LastCallDate));
  PutText(rec, 98, 1, s.ExpertMode);
  PutText(rec, 99, 1, s.DefaultProtocol);
  PutText(rec, 101, 6, s.LastScanDate);
  PutByte(rec, 107, s.SecurityLevel);
  PutInt16(rec, 108, s.TimesOn);
  PutByte(rec, 110, s.PageLength);
  PutInt16(rec, 111, s.Uploads);
  PutInt16(rec, 113, s.Downloads);
  PutText(rec, 123, 30, s.UserComment);
  PutText(rec, 185, 6, s.ExpireDate);
  return rec;
}

void ParseUsersSys(std::string_view record, core::Session& s, UsersSysCarried& carried) {
  // The version comes from a two-byte copy, so an empty or one-byte record reads as version 0
  // instead of past its end.
  const int16_t version = GetInt16(Sized(record, 2), 0);
  // From kUsersSysLongVersion up the record is 285 bytes with an alias. Anything lower, including
  // -1 from 0xff bytes, is the 258-byte form.
  const bool long_form = version >= kUsersSysLongVersion;
  const std::string rec = Sized(record, long_form ? kUsersSysLongSize : kUsersSysShortSize);
  carried.record = rec;
  s.UsersVersion = version;
  s.UserName = NulPadded(rec, 40, 26);
  s.UserCity = NulPadded(rec, 66, 25);
  s.UserPassword = NulPadded(rec, 91, 13);
  s.DataPhone = core::Trim(Field(rec, 104, 14));
  s.HomePhone = core::Trim(Field(rec, 118, 14));
  s.ExpertMode = GetByte(rec, 140) == 1 ? "Y" : "N";
  s.DefaultProtocol = Field(rec, 141, 1);
  s.SecurityLevel = GetInt16(rec, 145);
  s.TimesOn = GetInt16(rec, 147);
  s.PageLength = GetByte(rec, 149);
  s.Uploads = GetInt16(rec, 150);
  s.Downloads = GetInt16(rec, 152);
  // The carried values are not session fields; FormatUsersSys writes them back in place.
  carried.long154 = GetInt32(rec, 154);
  s.UserComment = NulPadded(rec, 158, 31);
  s.MinutesToday = GetInt16(rec, 220);
  carried.int226 = GetInt16(rec, 226);
  carried.long228 = GetInt32(rec, 228);
  carried.long232 = GetInt32(rec, 232);
  carried.byte236 = GetByte(rec, 236);
  carried.int250 = GetInt16(rec, 250);  // the low half of the long
  s.MessagesLeft = GetInt16(rec, 254);
  // Only the long form has an alias, and '0' at byte 258 marks it absent. With the short form the
  // session's alias is left as it was.
  if (long_form) s.UserAlias = rec[258] == '0' ? "" : NulPadded(rec, 259, 26);
}

std::string FormatUsersSys(const core::Session& s, const UsersSysCarried& carried,
                           const core::DateTime& now) {
  // The size read: the image, or what the version asks for when none is kept.
  size_t size = carried.record.size();
  // An empty or odd-sized image falls back on the session's version to choose the size.
  if (size != kUsersSysShortSize && size != kUsersSysLongSize)
    size = s.UsersVersion >= kUsersSysLongVersion ? kUsersSysLongSize : kUsersSysShortSize;
  std::string rec = Sized(carried.record, size);
  PutByte(rec, 39, 1);
  // The day of the last call changes only when hanging up.
  if (s.HangUpFlag) PutInt16(rec, 132, PcbDayNumber(now.year, now.month, now.day));
  // Five time characters plus a blank fill the six bytes, as "21:20 ".
  PutText(rec, 134, 6, core::HourMinuteText(now) + " ");
  PutText(rec, 141, 1, s.DefaultProtocol);
  PutInt16(rec, 145, s.SecurityLevel);
  PutByte(rec, 149, s.PageLength);
  PutInt16(rec, 150, s.Uploads);
  PutInt16(rec, 152, s.Downloads);
  PutInt32(rec, 154, carried.long154);
  // The stored minutes plus TimeAdjust, and at hang-up also this session's minutes: 35 + 5 + 10 =
  // 50.
  int32_t minutes = int32_t{s.TimeAdjust} + s.MinutesToday;
  if (s.HangUpFlag) minutes += s.MinutesUsed;
  PutInt16(rec, 220, minutes);
  const std::string& expire = s.ExpireDate;
  // "941231" splits into 94, 12 and 31, giving PcbDayNumber(1994, 12, 31) = 34698.
  PutInt16(rec, 222,
           PcbDayNumber(1900 + core::TextToInt16(Mid(expire, 1, 2)),
                        core::TextToInt16(Mid(expire, 3, 2)), core::TextToInt16(Mid(expire, 5, 2))));
  PutInt16(rec, 226, carried.int226);
  PutInt32(rec, 228, carried.long228);
  PutInt32(rec, 232, carried.long232);
  PutByte(rec, 236, carried.byte236);
  PutInt32(rec, 250, carried.int250);  // widened with its sign
  PutInt32(rec, 254, s.MessagesLeft);
  // Byte 258, the alias marker, is never written, so a '0' read there stays.
  if (size == kUsersSysLongSize) PutText(rec, 259, 26, s.UserAlias);
  return rec;
}

bool ParsePcboardDat(const std::vector<std::string>& lines, core::Session& s) {
  // With fewer than kPcbDatLines lines nothing is set.
  if (lines.size() < kPcbDatLines) return false;
  s.UsersFilePath = lines[28];
  s.CallerLogPath = lines[29];
  if (s.SysopFlagChar.empty() && core::TextToInt16(lines[77]) == -1) s.SysopFlagChar = "X";
  return true;
}

std::vector<std::string> CallerLogLines(const core::Session& s, const core::DateTime& now) {
  const std::string date = core::DateText(now);  // mm-dd-yyyy
  // The date is cut to mm-dd-yy: "12-24-1993" gives "12-24-" and "93".
  const std::string texts[] = {
      "      Logged off from (" + s.DoorName + ")",
      "      Minutes Used:" + convert::NumberWithBlank(s.MinutesUsed),
      date.substr(0, 6) + date.substr(8, 2) + " (" + core::HourMinuteText(now) + ") (" +
          std::to_string(s.NodeNumber) + ") " + core::Trim(s.UserName) + " Off Normally",
      std::string(62, '*'),
  };
  std::vector<std::string> out;
  // Each text is cut or padded to 62 characters and ends in CR LF, 64 bytes in all.
  for (const std::string& text : texts) out.push_back(convert::Fixed(text, 62) + "\r\n");
  return out;
}

}  // namespace dropfiles
