// USERINFO.DAT, drop-file kind 8: 19 lines read over what the DOOR.SYS beside
// it gave, and written back alone (the DOOR.SYS is not rewritten).
#include <string>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"
#include "core/text.h"

namespace dropfiles {

using convert::Number;

// Sets only what these 19 lines hold, so session fields already set from DOOR.SYS stay; the
// current time is not used.
void ParseUserinfo(const std::vector<std::string>& lines, core::Session& s,
                   UserinfoCarried& carried, const core::DateTime&) {
  const convert::LineList line(lines);
  s.UserName = line(1);
  s.ConnectSpeed = line(2);
  carried.line3 = line(3);
  carried.line4 = line(4);
  s.ErrorCorrected = convert::IsY(line(5));
  carried.line6 = line(6);
  s.LogonTime = core::Trim(convert::Left(line(6), 5));
  s.LogonMinute = convert::MinuteOfDay(s.LogonTime);
  carried.line7 = line(7);
  s.MinutesLeft = line.Num16(8);
  carried.line9 = line(9);
  carried.line10 = line.Num16(10);
  carried.line11 = line.Num16(11);
  carried.line12 = line(12);
  carried.line13 = line.Num16(13);
  carried.line14 = line(14);
  s.UserAlias = line(15);
  carried.line16 = line(16);
  carried.line17 = line.Num32(17);
  carried.line18 = line.Num32(18);
  s.LastScanDate = line(19);
}

std::vector<std::string> FormatUserinfo(const core::Session& s, const UserinfoCarried& carried) {
  return {
      s.UserName,
      s.ConnectSpeed,
      carried.line3,
      carried.line4,
      convert::YesNo(s.ErrorCorrected),
      carried.line6,
      carried.line7,
      Number(s.MinutesLeftNow),
      carried.line9,
      Number(carried.line10),
      Number(carried.line11),
      carried.line12,
      Number(carried.line13),
      carried.line14,
      s.UserAlias,
      carried.line16,
      Number(carried.line17),
      Number(carried.line18),
      core::Trim(s.LastScanDate),
  };
}

}  // namespace dropfiles
