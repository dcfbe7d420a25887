// CALLINFO.BBS, drop-file kind 4: 36 lines, the connect speed as a one-digit
// code, written back whole with the time left and the minutes used.
#include <string>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"
#include "core/text.h"

namespace dropfiles {

namespace {

using convert::Left;
using convert::LineList;
using convert::Number;

// The BBS's speed codes and the speeds they stand for.
constexpr struct {
  const char* code;
  const char* speed;
} kSpeedCodes[] = {{"0", "2400"}, {"1", "300"},   {"2", "1200"},
                   {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"}};

// A text not in the table comes back unchanged, so a file that already holds a speed such as
// "38400" keeps it.
std::string SpeedFromCode(const std::string& text) {
  for (const auto& c : kSpeedCodes)
    if (text == c.code) return c.speed;
  return text;
}

// The inverse of SpeedFromCode: "LOCAL" goes back as "5", and a speed missing from the table, such
// as "38400", is written as it stands.
std::string CodeFromSpeed(const std::string& speed) {
  for (const auto& c : kSpeedCodes)
    if (speed == c.speed) return c.code;
  return speed;
}

}  // namespace

void ParseCallinfo(const std::vector<std::string>& lines, core::Session& s,
                   CallinfoCarried& carried, const core::DateTime&) {
  const LineList line(lines);
  s.UserName = line(1);
  s.ConnectSpeed = SpeedFromCode(line(2));
  s.UserCity = line(3);
  s.SecurityLevel = line.Num32(4);
  s.MinutesLeft = line.Num16(5);
  s.GraphicsMode = line(6);
  s.AnsiGraphics = s.GraphicsMode == "COLOR";
  s.UserPassword = line(7);
  s.UserRecord = line.Num16(8);
  s.MinutesUsed = line.Num16(9);
  carried.line10 = line(10);
  carried.line11 = line(11);
  s.LogonTime = core::Trim(Left(line(11), 5));
  s.LogonMinute = convert::MinuteOfDay(s.LogonTime);
  s.ConferencesJoined = line(12);
  s.FilesToday = line.Num32(13);
  s.DownloadKLimit = line.Num32(14);
  s.DownloadKToday = line.Num32(15);
  carried.line16 = line.Num32(16);
  s.HomePhone = line(17);
  carried.line18 = line(18);
  // The first eight characters with slashes turned to dashes: "12/01/96" becomes "12-01-96".
  s.LastCallDate = std::string(Left(line(18), 8));
  for (char& c : s.LastCallDate)
    if (c == '/') c = '-';
  s.ExpertMode = line(19);
  s.DefaultProtocol = line(20);
  s.LastScanDate = line(21);
  s.TimesOn = line.Num16(22);
  s.PageLength = line.Num16(23);
  carried.line24 = line(24);
  s.Uploads = line.Num32(25);
  s.Downloads = line.Num32(26);
  carried.line27 = line(27);
  carried.line28 = line(28);
  if (convert::EqualsIgnoringCase(line(28), "LOCAL")) s.ConnectSpeed = "LOCAL";
  s.ComPortText = line(29);
  s.ComPort = convert::PortNumber(line(29));
  // The port is the number after "COM". "COM2" gives 2, while "COM0", "COM16" or an empty line
  // fall outside 1..15 and make the session local.
  if (s.ComPort < 1 || s.ComPort > 15) {
    s.ComPort = 0;
    s.ConnectSpeed = "LOCAL";
  }
  s.BirthDate = line(30);
  // The last lines came later to the format: older BBS versions stop at 30.
  s.NodeNumber = 1;
  if (!line(31).empty()) s.PortSpeed = line(31);
  if (!line(32).empty()) carried.line32 = line(32);
  if (!line(33).empty()) {
    carried.line33 = line(33);
    if (line(33).find("MNP") != std::string::npos) s.ErrorCorrected = true;
  }
  if (!line(34).empty()) carried.line34 = line(34);
  if (!line(35).empty()) {
    s.NodeNumber = line.Num16(35);
    if (s.NodeNumber <= 0) s.NodeNumber = 1;
  }
  if (!line(36).empty()) carried.line36 = line(36);
  s.ScreenDisplay = true;
}

std::vector<std::string> FormatCallinfo(const core::Session& s, const CallinfoCarried& carried) {
  return {
      s.UserName,
      CodeFromSpeed(s.ConnectSpeed),
      s.UserCity,
      Number(s.SecurityLevel),
      Number(s.MinutesLeftNow),
      s.GraphicsMode,
      s.UserPassword,
      Number(s.UserRecord),
      Number(s.MinutesUsed),
      carried.line10,
      carried.line11,
      s.ConferencesJoined,
      Number(s.FilesToday),
      Number(s.DownloadKLimit),
      Number(s.DownloadKToday),
      Number(carried.line16),
      s.HomePhone,
      carried.line18,
      s.ExpertMode,
      s.DefaultProtocol,
      s.LastScanDate,
      Number(s.TimesOn),
      Number(s.PageLength),
      carried.line24,
      Number(s.Uploads),
      Number(s.Downloads),
      carried.line27,
      carried.line28,
      s.ComPortText,
      s.BirthDate,
      s.PortSpeed,
      carried.line32,
      carried.line33,
      carried.line34,
      Number(s.NodeNumber),
      carried.line36,
  };
}

}  // namespace dropfiles
