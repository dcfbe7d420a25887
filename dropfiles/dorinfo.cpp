// DORINFOx.DEF, drop-file kind 6: 12 or 13 lines; the node is the digit in
// the file's name (DORINFO3.DEF is node 3).
#include <string>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"
#include "core/text.h"

namespace dropfiles {

using convert::Mid;
using convert::NumberWithBlank;
using convert::Right;

void ParseDorinfo(const std::vector<std::string>& lines, core::Session& s, DorinfoCarried& carried,
                  const core::DateTime& now) {
  const convert::LineList line(lines);
  s.DropBbsName = line(1);
  carried.line2 = line(2);
  carried.line3 = line(3);
  s.ComPortText = line(4);
  s.ComPort = convert::PortNumber(line(4));
  carried.line5 = line(5);
  // "19200 BAUD,N,8,1": the speed is the first word.
  if (const size_t blank = line(5).find(' '); blank != std::string::npos)
    s.ConnectSpeed = line(5).substr(0, blank);
  // A port that is unreadable or outside 1 to 15 makes the session local and replaces the speed
  // just read.
  if (s.ComPort < 1 || s.ComPort > 15) {
    s.ComPort = 0;
    s.ConnectSpeed = "LOCAL";
  }
  carried.line6 = line(6);
  s.FirstName = line(7);
  s.LastName = line(8);
  // Joined with one blank even when either name is empty.
  s.UserName = s.FirstName + " " + s.LastName;
  s.UserCity = line(9);
  s.GraphicsMode = line(10);
  s.AnsiGraphics = line(10) != "0";
  s.SecurityLevel = line.Num32(11);
  s.MinutesLeft = line.Num16(12);
  carried.line13 = line(13);

  // Takes the eighth of the path's last twelve characters, so ".../DORINFO3.DEF" gives "3".
  s.NodeNumber = core::TextToInt16(Mid(Right(s.DropFilePath, 12), 8, 1));
  // A name with no digit there, or a 0, falls back to node 1.
  if (s.NodeNumber <= 0) s.NodeNumber = 1;
  s.ScreenDisplay = true;
  s.PortSpeed = s.ConnectSpeed;
  s.LogonTime = core::HourMinuteText(now);
  s.LogonMinute = convert::MinuteOfDay(s.LogonTime);
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
}

std::vector<std::string> FormatDorinfo(const core::Session& s, const DorinfoCarried& carried) {
  std::vector<std::string> out = {
      core::Trim(s.DropBbsName),
      carried.line2,
      carried.line3,
      s.LocalMode ? std::string("COM0") : s.ComPortText,
      carried.line5,
      carried.line6,
      s.FirstName,
      s.LastName,
      s.UserCity,
      s.GraphicsMode,
      NumberWithBlank(s.SecurityLevel),
      NumberWithBlank(s.MinutesLeftNow),
  };
  if (!carried.line13.empty()) out.push_back(carried.line13);
  return out;
}

}  // namespace dropfiles
