// DOOR.SYS, drop-file kind 3: up to 52 lines, read at start-up and written
// back at exit with the time left and the sysop's toggles brought up to date.
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"
#include "core/text.h"

namespace dropfiles {

using convert::IsY;
using convert::LineList;
using convert::Mid;
using convert::MinuteOfDay;
using convert::Number;
using convert::Right;
using convert::YesNo;

void ParseDoorSys(const std::vector<std::string>& lines, core::Session& s, DoorSysCarried& carried,
                  const core::DateTime& now) {
  const LineList line(lines);
  auto num16 = [&line](size_t n) { return line.Num16(n); };
  auto num32 = [&line](size_t n) { return line.Num32(n); };

  carried.lines_read = lines.size();
  s.ComPortText = line(1);
  s.ComPort = convert::PortNumber(line(1));
  carried.line2 = line(2);
  s.ConnectSpeed = line(2);
  // A port text with no number in 1..15 after its first three characters, such as "COM0" or
  // "LOCAL", makes the session local.
  if (s.ComPort < 1 || s.ComPort > 15) {
    s.ComPort = 0;
    s.ConnectSpeed = "LOCAL";
  }
  carried.line3 = num16(3);
  s.NodeNumber = num16(4);
  s.PortSpeed = line(5);
  // Only "Y" counts, after trimming, so "y" or "Yes" read as off.
  s.ScreenDisplay = IsY(line(6));
  s.PrinterOn = IsY(line(7));
  s.PageBell = IsY(line(8));
  s.CallerAlarm = IsY(line(9));
  s.UserName = line(10);
  s.UserCity = line(11);
  s.HomePhone = line(12);
  s.DataPhone = line(13);
  s.UserPassword = line(14);
  s.SecurityLevel = num32(15);
  s.TimesOn = num16(16);
  // mm/dd/yy and mm-dd-yy both become mm-dd-yy.
  const std::string& date = line(17);
  // Cut at fixed places: "12/31/96" becomes "12-31-96", and an empty line gives "--".
  s.LastCallDate = std::string(Mid(date, 1, 2)) + "-" + std::string(Mid(date, 4, 2)) + "-" +
                   std::string(Right(date, 2));
  s.SecondsLeftText = line(18);
  s.MinutesLeft = num16(19);
  s.GraphicsMode = core::Upper(line(20));
  // "gr" and "rip" count as colour too, because the mode was upper-cased first.
  s.AnsiGraphics = s.GraphicsMode == "GR" || s.GraphicsMode == "RIP";
  s.PageLength = num16(21);
  s.ExpertMode = line(22);
  s.ConferencesJoined = line(23);
  s.LastConference = line(24);
  s.ExpireDate = line(25);
  s.UserRecord = num16(26);
  s.DefaultProtocol = line(27);
  s.Uploads = num32(28);
  s.Downloads = num32(29);
  s.DownloadKToday = num32(30);
  s.DownloadKLimit = num32(31);
  s.BirthDate = line(32);
  carried.line33 = line(33);
  carried.line34 = line(34);
  s.DoorSysSysop = line(35);
  s.UserAlias = line(36);
  s.EventTime = line(37);
  s.ErrorCorrected = IsY(line(38));
  carried.line39 = line(39);
  carried.line40 = line(40);
  s.DefaultColor = num16(41);
  s.TimeCredits = num16(42);
  s.LastScanDate = line(43);
  s.LogonTime = line(44);
  // "14:05" gives 845.
  s.LogonMinute = MinuteOfDay(s.LogonTime);
  s.LastCallTime = line(45);
  s.FilesPerDay = num16(46);
  s.FilesToday = num32(47);
  s.UploadK = num32(48);
  s.DownloadK = num32(49);
  s.UserComment = line(50);
  s.DoorsOpened = num16(51);
  s.MessagesLeft = num16(52);

  // The short forms have no logon time: the door's start stands in for it.
  if (s.LogonTime.empty()) {
    s.LogonTime = core::HourMinuteText(now);
    s.LogonMinute = MinuteOfDay(s.LogonTime);
  }
}

std::vector<std::string> FormatDoorSys(const core::Session& s, const DoorSysCarried& carried) {
  std::vector<std::string> out = {
      s.ComPortText,
      carried.line2,
      Number(carried.line3),
      Number(s.NodeNumber),
      s.PortSpeed,
      YesNo(s.ScreenDisplay),
      YesNo(s.PrinterOn),
      YesNo(s.PageBell),
      YesNo(s.CallerAlarm),
      s.UserName,
      s.UserCity,
      s.HomePhone,
      s.DataPhone,
      s.UserPassword,
      Number(s.SecurityLevel),
      Number(s.TimesOn),
      s.LastCallDate,
      s.SecondsLeftText,
      Number(s.MinutesLeftNow),
      s.GraphicsMode,
      Number(s.PageLength),
      s.ExpertMode,
      s.ConferencesJoined,
      core::TrimLeft(s.LastConference),
      s.ExpireDate,
      Number(s.UserRecord),
      s.DefaultProtocol,
      Number(s.Uploads),
      Number(s.Downloads),
      Number(s.DownloadKToday),
      Number(s.DownloadKLimit),
      s.BirthDate,
  };
  // A file read in a short form goes back in that form.
  const bool long_form = carried.lines_read >= 34;
  if (!long_form && carried.line33.empty()) return out;
  out.push_back(carried.line33);
  if (!long_form && carried.line34.empty()) return out;
  const std::vector<std::string> rest = {
      carried.line34,
      s.DoorSysSysop,
      s.UserAlias,
      s.EventTime,
      YesNo(s.ErrorCorrected),
      carried.line39,
      carried.line40,
      Number(s.DefaultColor),
      Number(s.TimeCredits),
      s.LastScanDate,
      s.LogonTime,
      s.LastCallTime,
      Number(s.FilesPerDay),
      Number(s.FilesToday),
      Number(s.UploadK),
      Number(s.DownloadK),
      s.UserComment,
      Number(s.DoorsOpened),
      Number(s.MessagesLeft),
  };
  // 33 lines plus these 19 make the full 52.
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace dropfiles
