// The sysop's two status lines under the door window, and the sysop keys.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/text.h"
#include "kit/door.h"
#include "kit/session_end.h"
#include "kit/status.h"

namespace kit {

namespace {

// The colours of both status rows; only the node field and the flag character differ.
const int kBar = Attribute(kBlack, kLightGrey);
const int kNodeField = Attribute(kYellow, kRed);

// Saturates rather than wraps: 40000 gives 32767 and -40000 gives -32768.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// Pads on the left with blanks to `places`; a wider number is not cut, so 12345 in four places is
// "12345".
std::string RightAligned(int64_t n, int places) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", places, static_cast<long long>(n));
  return buf;
}

// Minutes at column 70 in four places above 999, else at 71 in three.
void PutMinutes(Door& d, int row, int64_t minutes) {
  // Both widths end at column 73: 1200 fills columns 70 to 73, and 45 becomes " 45" at 71 to 73,
  // just before the flag at 74.
  if (minutes > 999)
    d.console.PutCells(row, 70, RightAligned(minutes, 4), kBar);
  else
    d.console.PutCells(row, 71, RightAligned(minutes, 3), kBar);
}

// 5 gives " 5 ", 42 gives "42", 1234 gives "1,234" and 12345 gives "12,345". For "12345", i starts
// at 2 and one comma goes in before the loop stops.
std::string TimesOnText(int n) {
  auto grouped = [](int v) {
    std::string digits = std::to_string(v);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
    return digits;
  };
  if (n > 999) return grouped(n);  // "##,###" and "#,###"
  if (n > 9) return std::to_string(n);
  return " " + std::to_string(n) + " ";
}

// Returns the column after the node field.
int PutNodeField(Door& d) {
  std::string node = std::to_string(d.s.NodeNumber);
  // A node below 10 gets a blank, so the field is at least two cells wide: node 2 fills columns 1
  // and 2 and the function returns 3.
  if (d.s.NodeNumber < 10) node += " ";
  d.console.PutCells(24, 1, node, kNodeField);
  return 1 + static_cast<int>(node.size());
}

void BlankStatusRows(Door& d) {
  d.console.ShowCursor(false);
  d.console.PutCells(24, 1, std::string(80, ' '), kBar);
  d.console.PutCells(25, 1, std::string(80, ' '), kBar);
}

void AfterStatusDraw(Door& d) {
  d.console.SetColour(kBrightWhite, kBlack);
  d.console.MoveCursor(d.s.CursorRow, d.s.CursorCol);
  d.console.ShowCursor(true);
}

bool PcboardKind(const Door& d) { return d.s.DropFileKind == core::DropFileKind::kPcboardSys ||
                                          d.s.DropFileKind == core::DropFileKind::kUsersSys; }

void ToggleFlag(bool& flag) { flag = !flag; }

// Turning the display on blanks rows 24 and 25 while whole-screen writes are allowed, puts the
// cursor home and draws the status lines. Turning it off clears all 25 rows and hides the cursor.
void ToggleDisplay(Door& d) {
  Session& s = d.s;
  if (!s.ScreenDisplay) {
    s.ScreenDisplay = true;
    d.console.ScrollWholeScreen(true);
    d.console.PutCells(24, 1, std::string(80, ' '), kBar);
    d.console.PutCells(25, 1, std::string(80, ' '), kBar);
    d.console.SetColour(kLightGrey, kBlack);
    d.console.ScrollWholeScreen(false);
    d.console.MoveCursor(1, 1);
    d.console.ShowCursor(true);
    StatusLines(d);
  } else {
    s.ScreenDisplay = false;
    d.console.ScrollWholeScreen(true);
    d.console.SetColour(kLightGrey, kBlack);
    d.console.MoveCursor(1, 1);
    d.console.ShowCursor(false);
    d.console.ClearRows(1, 25);
  }
}

}  // namespace

int16_t MinutesLeftAt(const Session& s, int minuteOfDay) {
  // A minute before the start counts as after midnight. Starting at 1430 (23:50) with the clock at
  // 10 gives 1450, so 20 minutes in the door. With MinutesLeft 60 and TimeAdjust -5, that leaves
  // 60 + 5 - 20 = 45, and never less than 0.
  if (minuteOfDay < s.StartMinute) minuteOfDay += 1440;
  const int16_t inDoor = Clamp16(minuteOfDay - s.StartMinute);
  return Clamp16(std::max<int64_t>(0, static_cast<int64_t>(s.MinutesLeft) - s.TimeAdjust - inDoor));
}

void StatusLines(Door& d) {
  Session& s = d.s;
  const DateTime now = d.sys.Now();
  int nowMinute = now.hour * 60 + now.minute;
  // The minute counts are brought up to date even when the display is off; only the drawing below
  // depends on ScreenDisplay.
  s.MinutesLeftNow = MinutesLeftAt(s, nowMinute);
  if (nowMinute < s.StartMinute) nowMinute += 1440;
  s.MinutesInDoor = Clamp16(nowMinute - s.StartMinute);
  // Time used runs from logon, wrapping past midnight the same way.
  int used = nowMinute - s.LogonMinute;
  if (used < 0) used += 1440;
  s.MinutesUsed = Clamp16(used);
  if (!s.ScreenDisplay) return;

  // The status lines replace the help, so the next Home shows the help again.
  d.StatusHelpShown = 0;
  d.console.PreferStatusRow(24);
  d.console.ScrollWholeScreen(true);
  BlankStatusRows(d);
  int col = PutNodeField(d);
  std::string who = "(" + s.ConnectSpeed;
  if (!s.LocalMode && s.ErrorCorrected) who += "E";
  who += ") " + s.UserName;
  d.console.PutCells(24, col, who, kBar);
  col += static_cast<int>(who.size());
  const std::string door = s.DoorName + s.DoorVersion;
  // Centres the door name in 79 columns, rounding half to even: a 12-character name gives 33.5,
  // then 34. If the caller's text already runs past that column, the name starts two columns after
  // it.
  int doorCol = static_cast<int>(core::RoundHalfEven((79.0 - static_cast<double>(door.size())) / 2));
  if (col > doorCol) doorCol = col + 2;
  d.console.PutCells(24, doorCol, door, kBar);
  PutMinutes(d, 24, s.MinutesUsed);
  // The sysop's flag character appears only for the PCBOARD.SYS and USERS.SYS kinds.
  if (PcboardKind(d)) d.console.PutCells(24, 74, s.SysopFlagChar, Attribute(kBlack, kLightGrey, true));
  d.console.PutCells(24, 75, s.LogonTime, kBar);

  d.console.PutCells(25, 1, s.AnsiDetected ? "G" : "A", kBar);
  d.console.PutCells(25, 3, "(" + s.LastCallDate + ")  ", kBar);
  d.console.PutCells(25, 15, "Sec(0)=" + std::to_string(s.SecurityLevel), kBar);
  d.console.PutCells(25, 27,
                     "Times On=" + TimesOnText(s.TimesOn) + "  Up:Dn=" + std::to_string(s.Uploads) +
                         ":" + std::to_string(s.Downloads),
                     kBar);
  d.console.PutCells(25, 60, "HOME=Help", kBar);
  PutMinutes(d, 25, s.MinutesLeftNow);
  d.console.PutCells(25, 75, core::HourMinuteText(now), kBar);
  d.console.ScrollWholeScreen(false);
  AfterStatusDraw(d);
}

void StatusHelp(Door& d) {
  Session& s = d.s;
  // A second call returns to the status lines. The flag changes even with the display off, so the
  // toggle stays in step when the display comes back.
  if (d.StatusHelpShown != 0) {
    d.StatusHelpShown = 0;
    if (s.ScreenDisplay) StatusLines(d);
    return;
  }
  d.StatusHelpShown = 1;
  if (!s.ScreenDisplay) return;
  d.console.PreferStatusRow(25);
  d.console.ScrollWholeScreen(true);
  BlankStatusRows(d);
  const int col = PutNodeField(d);
  const char up = 24, down = 25, right = 26, left = 27;
  std::string legend;
  if (PcboardKind(d)) {
    legend = std::string("ALT-N = NEXT   ALT-X = DOS    ") + up + " = Time+   " + down +
             " = Time-   " + right + " = Level+   " + left + " = Level-";
  } else {
    legend = std::string(" ") + up + " = Add Time     " + down + " = Subtract Time     " + right +
             " = Add Level     " + left + " = Subtract Level ";
  }
  d.console.PutCells(24, col, legend, kBar);
  d.console.PutCells(25, 1,
                     "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat",
                     kBar);
  // Each Y or N falls inside the blank between its legend's brackets: "  F3=Print[" is 11 cells,
  // so column 12.
  d.console.PutCells(25, 12, s.PrinterOn ? "Y" : "N", kBar);
  d.console.PutCells(25, 24, s.PageBell ? "Y" : "N", kBar);
  d.console.PutCells(25, 47, s.CallerAlarm ? "Y" : "N", kBar);
  d.console.ScrollWholeScreen(false);
  AfterStatusDraw(d);
}

// TimeAdjust is subtracted from the minutes left, so Up lowers it to give the caller five minutes
// and Down raises it. The security level stops at the int32 limits.
void HandleSysopKey(Door& d, int32_t keyCode) {
  Session& s = d.s;
  switch (keyCode) {
    case 18432:  // Up: five more minutes for the caller
      s.TimeAdjust = Clamp16(static_cast<int64_t>(s.TimeAdjust) - 5);
      StatusLines(d);
      break;
    case 20480:  // Down
      s.TimeAdjust = Clamp16(static_cast<int64_t>(s.TimeAdjust) + 5);
      StatusLines(d);
      break;
    case 19200:  // Left
      if (s.SecurityLevel > INT32_MIN) --s.SecurityLevel;
      StatusLines(d);
      break;
    case 19712:  // Right
      if (s.SecurityLevel < INT32_MAX) ++s.SecurityLevel;
      StatusLines(d);
      break;
    case 18176:  // Home
      StatusHelp(d);
      break;
    case 15616:  // F3
      ToggleFlag(s.PrinterOn);
      // F3, F4 and F7 clear the help flag first, so StatusHelp redraws the help with the new Y or
      // N instead of hiding it.
      d.StatusHelpShown = 0;
      StatusHelp(d);
      break;
    case 15872:  // F4
      ToggleFlag(s.PageBell);
      d.StatusHelpShown = 0;
      StatusHelp(d);
      break;
    case 16128:  // F5
      SysopShell(d);
      break;
    case 16640:  // F7
      ToggleFlag(s.CallerAlarm);
      d.StatusHelpShown = 0;
      StatusHelp(d);
      break;
    case 16896:  // F8
      CloseDoor(d, "Y");
    case 17152:  // F9
      ToggleDisplay(d);
      break;
    case 17408:  // F10
      if (d.ChatActive == 0) SysopChat(d);
      break;
    case 11520:  // Alt-X
    case 12544:  // Alt-N
      // The key sets its mark, or clears it when that mark is already shown; the other key's mark
      // is replaced.
      if (PcboardKind(d)) {
        const std::string mark = keyCode == 11520 ? "X" : "N";
        s.SysopFlagChar = s.SysopFlagChar == mark ? " " : mark;
        if (s.ScreenDisplay) StatusLines(d);
      }
      break;
    default:
      break;
  }
}

}  // namespace kit
