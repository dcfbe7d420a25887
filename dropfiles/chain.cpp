// CHAIN.TXT, drop-file kind 5: 29 lines, times in seconds; read only, the
// BBS's file stays as it wrote it.
#include <cstdint>
#include <string>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"

namespace dropfiles {

namespace {

// Integer division drops the seconds left over: 119 gives 1 and -59 gives 0. 3,000,000 seconds,
// 50000 minutes, clamps to 32767.
int16_t SecondsToMinutes(int32_t seconds) { return convert::ClampToInt16(seconds / 60); }

}  // namespace

void ParseChain(const std::vector<std::string>& lines, core::Session& s, const core::DateTime&) {
  const convert::LineList line(lines);
  s.UserRecord = line.Num16(1);
  s.UserAlias = line(2);
  s.UserName = line(3);
  s.LastCallDate = line(8);
  s.PageLength = line.Num16(10);
  s.SecurityLevel = line.Num32(11);
  if (line(14).find('1') != std::string::npos) s.AnsiGraphics = true;
  s.MinutesLeft = SecondsToMinutes(line.Num32(16));
  s.ConnectSpeed = line(20).find("KB") != std::string::npos ? std::string("LOCAL") : line(20);
  s.ComPort = line.Num16(21);
  s.DropBbsName = line(22);
  s.MinutesUsed = SecondsToMinutes(line.Num32(25));
  s.UploadK = line.Num32(26);
  s.Uploads = line.Num32(27);
  s.DownloadK = line.Num32(28);
  s.Downloads = line.Num32(29);
  s.ScreenDisplay = true;
  s.NodeNumber = 1;
}

}  // namespace dropfiles
