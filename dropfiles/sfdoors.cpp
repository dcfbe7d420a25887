// SFDOORS.DAT, drop-file kind 7: 32 or 33 lines, flags as TRUE/FALSE and the
// logon time in seconds after midnight.
#include <string>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"
#include "core/text.h"

namespace dropfiles {

using convert::EqualsIgnoringCase;
using convert::Number;

void ParseSfdoors(const std::vector<std::string>& lines, core::Session& s, SfdoorsCarried& carried,
                  const core::DateTime& now) {
  // The file has no logon time or call count of its own.
  s.ScreenDisplay = true;
  // Keeps "mm-dd-" and the last two digits of the year, so the date becomes an mm-dd-yy text.
  const std::string date = core::DateText(now);  // mm-dd-yyyy
  s.LastCallDate = date.substr(0, 6) + date.substr(8, 2);
  s.LogonTime = core::HourMinuteText(now);
  s.LogonMinute = convert::MinuteOfDay(s.LogonTime);
  s.TimesOn = 1;

  const convert::LineList line(lines);
  s.UserRecord = line.Num16(1);
  s.UserName = line(2);
  s.UserPassword = line(3);
  s.FirstName = line(4);
  s.ConnectSpeed = line.Num32(5) == 0 ? std::string("LOCAL") : line(5);
  s.ComPort = line.Num16(6);
  s.MinutesLeft = line.Num16(7);
  // Lines the session has no field for are carried so FormatSfdoors can write them back in place;
  // numeric ones go back through Number.
  carried.line8 = line.Num32(8);
  carried.line9 = line(9);
  carried.line10 = line(10);
  if (EqualsIgnoringCase(line(10), "TRUE")) s.AnsiDetected = s.AnsiGraphics = true;
  s.SecurityLevel = line.Num32(11);
  s.Uploads = line.Num32(12);
  s.Downloads = line.Num32(13);
  s.MinutesAllowed = line.Num16(14);
  carried.line15 = line.Num32(15);
  // 32700 seconds is 9:5, without leading zeros; LogonMinute stays the door's.
  s.LogonTime =
      std::to_string(carried.line15 / 3600) + ":" + std::to_string(carried.line15 % 3600 / 60);
  // Whatever unit the BBS uses on line 16, the number goes back as it came.
  carried.line16 = line.Num32(16);
  carried.line17 = line(17);
  carried.line18 = line(18);
  carried.line19 = line(19);
  carried.line20 = line(20);
  if (EqualsIgnoringCase(line(21), "TRUE")) s.ErrorCorrected = true;
  carried.line22 = line(22);
  carried.line23 = line(23);
  s.NodeNumber = line.Num16(24);
  carried.line25 = line.Num32(25);
  s.FilesToday = line.Num32(26);
  s.DownloadKLimit = line.Num32(27);
  s.DownloadKToday = line.Num32(28);
  s.UploadK = line.Num32(29);
  s.DownloadK = line.Num32(30);
  s.HomePhone = line(31);
  s.UserCity = line(32);
  if (!line(33).empty()) carried.line33 = line(33);
}

// Writes the 32 lines in the order they were read, with time left from MinutesLeftNow, not from
// MinutesLeft.
std::vector<std::string> FormatSfdoors(const core::Session& s, const SfdoorsCarried& carried) {
  std::vector<std::string> out = {
      Number(s.UserRecord),
      s.UserName,
      s.UserPassword,
      s.FirstName,
      s.ConnectSpeed == "LOCAL" ? std::string("0") : s.ConnectSpeed,
      Number(s.ComPort),
      Number(s.MinutesLeftNow),
      Number(carried.line8),
      carried.line9,
      carried.line10,
      Number(s.SecurityLevel),
      Number(s.Uploads),
      Number(s.Downloads),
      Number(s.MinutesAllowed),
      Number(carried.line15),
      Number(carried.line16),
      carried.line17,
      carried.line18,
      carried.line19,
      carried.line20,
      s.ErrorCorrected ? "TRUE" : "FALSE",
      carried.line22,
      carried.line23,
      Number(s.NodeNumber),
      Number(carried.line25),
      Number(s.FilesToday),
      Number(s.DownloadKLimit),
      Number(s.DownloadKToday),
      Number(s.UploadK),
      Number(s.DownloadK),
      s.HomePhone,
      s.UserCity,
  };
  // A file read with 32 lines is written back with 32.
  if (!carried.line33.empty()) out.push_back(carried.line33);
  return out;
}

}  // namespace dropfiles
