// DOOR32.SYS, drop-file kind 11: the eleven lines today's packages write for
// native doors. It names the caller's line (comm type and handle) besides the
// caller; read only, as the packages never read it back.
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"

namespace dropfiles {

namespace {

// A whole number and nothing else (blanks around it aside).
std::optional<int64_t> WholeNumber(std::string_view text) {
  const std::string trimmed = core::Trim(text);
  if (trimmed.empty()) return std::nullopt;
  int64_t value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

Door32Line ParseDoor32Sys(const std::vector<std::string>& lines, core::Session& s,
                          const core::DateTime& now) {
  const convert::LineList line(lines);
  Door32Line caller;
  if (const auto type = WholeNumber(line(1)); type && *type >= 0 && *type <= 2)
    caller.comm_type = static_cast<int>(*type);
  if (const auto handle = WholeNumber(line(2)))
    caller.handle = *handle;

  s.PortSpeed = s.ConnectSpeed = core::Trim(line(3));
  s.DropBbsName = line(4);
  // Synchronet's socket is its own relay of plain bytes, whatever the caller's
  // client speaks.
  caller.relayed = core::Upper(line(4)).find("SYNCHRONET") != std::string::npos;
  s.UserRecord = line.Num16(5);
  s.UserName = line(6);
  s.UserAlias = line(7);
  s.SecurityLevel = line.Num32(8);
  s.MinutesLeft = line.Num16(9);
  s.AnsiGraphics = line.Num16(10) >= 1;
  s.GraphicsMode = s.AnsiGraphics ? "GR" : "NG";
  s.NodeNumber = line.Num16(11);

  switch (caller.comm_type.value_or(-1)) {
    case 0:
      s.ComPort = 0;
      s.ConnectSpeed = "LOCAL";
      break;
    case 1:
      s.ComPort = caller.handle && *caller.handle >= 1 && *caller.handle <= 15
                      ? static_cast<int16_t>(*caller.handle)
                      : 0;
      s.ComPortText = "COM" + std::to_string(s.ComPort);
      break;
    default:
      s.ComPort = 0;
      break;
  }
  // What the file does not carry, as a short DOOR.SYS leaves it.
  s.ScreenDisplay = true;
  s.TimesOn = 1;
  s.LogonTime = core::HourMinuteText(now);
  s.LogonMinute = convert::MinuteOfDay(s.LogonTime);
  return caller;
}

}  // namespace dropfiles
