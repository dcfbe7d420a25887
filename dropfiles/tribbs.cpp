// TRIBBS.SYS, drop-file kind 10: 18 lines kept as written (only the flag and
// sysop lines are stripped); "0" stands for a local connection.
#include <string>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"
#include "core/text.h"

namespace dropfiles {

using convert::Number;

void ParseTribbs(const std::vector<std::string>& lines, core::Session& s, TribbsCarried& carried,
                 const core::DateTime& now) {
  const convert::LineList line(lines);
  s.UserRecord = line.Num16(1);
  s.UserName = line(2);
  // FirstName is the text before the first blank of the name; a name with no blank leaves
  // FirstName as it was.
  if (const size_t blank = line(2).find(' '); blank != std::string::npos)
    s.FirstName = line(2).substr(0, blank);
  s.UserPassword = line(3);
  s.SecurityLevel = line.Num32(4);
  s.ExpertMode = core::Trim(line(5));
  s.AnsiDetected = convert::IsY(line(6));
  s.MinutesLeft = line.Num16(7);
  s.HomePhone = line(8);
  s.UserCity = line(9);
  s.BirthDate = line(10);
  s.NodeNumber = line.Num16(11);
  s.ComPort = line.Num16(12);
  s.ConnectSpeed = line(13) == "0" ? std::string("LOCAL") : line(13);
  // A port speed of "0" takes the connect speed, so a local call gets LOCAL for both.
  s.PortSpeed = line(14) == "0" ? s.ConnectSpeed : line(14);
  carried.line15 = line(15);
  s.ErrorCorrected = convert::IsY(line(16));
  s.DropBbsName = line(17);
  s.SysopName = core::Trim(line(18));

  // The file has no logon time, call count or last call date, so the current time and a fixed date
  // fill them.
  s.ScreenDisplay = true;
  s.LogonTime = core::HourMinuteText(now);
  s.LogonMinute = convert::MinuteOfDay(s.LogonTime);
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
}

// Writes the 18 lines in the order read, with time left from MinutesLeftNow; either speed equal to
// LOCAL goes back as "0".
std::vector<std::string> FormatTribbs(const core::Session& s, const TribbsCarried& carried) {
  auto zero_if_local = [](const std::string& speed) {
    return speed == "LOCAL" ? std::string("0") : speed;
  };
  return {
      Number(s.UserRecord),
      s.UserName,
      s.UserPassword,
      Number(s.SecurityLevel),
      s.ExpertMode,
      convert::YesNo(s.AnsiDetected),
      Number(s.MinutesLeftNow),
      s.HomePhone,
      s.UserCity,
      s.BirthDate,
      Number(s.NodeNumber),
      Number(s.ComPort),
      zero_if_local(s.ConnectSpeed),
      zero_if_local(s.PortSpeed),
      carried.line15,
      convert::YesNo(s.ErrorCorrected),
      s.DropBbsName,
      s.SysopName,
  };
}

}  // namespace dropfiles
