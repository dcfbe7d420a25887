// USERINFO.DAT, drop-file kind 8: 19 lines read over what the DOOR.SYS beside
// it gave, and written back alone (the DOOR.SYS is not rewritten).
#include <string>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"
#include "core/text.h"

namespace dropfiles {

using convert::Number;

void ParseUserinfo(const std::vector<std::string>& lines, core::Session& s, const core::DateTime&) {
  const convert::LineList line(lines);
  s.UserName = line(1);
  s.ConnectSpeed = line(2);
  s.UserinfoLine3 = line(3);
  s.UserinfoLine4 = line(4);
  s.ErrorCorrected = convert::YFlag(line(5), 1);
  s.UserinfoLine6 = line(6);
  s.LogonTime = core::Trim(convert::Left(line(6), 5));
  s.LogonMinute = convert::MinuteOfDay(s.LogonTime);
  s.UserinfoLine7 = line(7);
  s.MinutesLeft = line.Num16(8);
  s.UserinfoLine9 = line(9);
  s.UserinfoLine10 = line.Num16(10);
  s.UserinfoLine11 = line.Num16(11);
  s.UserinfoLine12 = line(12);
  s.UserinfoLine13 = line.Num16(13);
  s.UserinfoLine14 = line(14);
  s.UserAlias = line(15);
  s.UserinfoLine16 = line(16);
  s.UserinfoLine17 = line.Num32(17);
  s.UserinfoLine18 = line.Num32(18);
  s.LastScanDate = line(19);
}

std::vector<std::string> FormatUserinfo(const core::Session& s) {
  return {
      s.UserName,
      s.ConnectSpeed,
      s.UserinfoLine3,
      s.UserinfoLine4,
      convert::YesNo(s.ErrorCorrected == 1),
      s.UserinfoLine6,
      s.UserinfoLine7,
      Number(s.MinutesLeftNow),
      s.UserinfoLine9,
      Number(s.UserinfoLine10),
      Number(s.UserinfoLine11),
      s.UserinfoLine12,
      Number(s.UserinfoLine13),
      s.UserinfoLine14,
      s.UserAlias,
      s.UserinfoLine16,
      Number(s.UserinfoLine17),
      Number(s.UserinfoLine18),
      core::Trim(s.LastScanDate),
  };
}

}  // namespace dropfiles
