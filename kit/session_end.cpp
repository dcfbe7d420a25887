// The orderly end of a session, and the reaction to a lost carrier.
#include "kit/session_end.h"

#include <string>

#include "core/text.h"
#include "kit/caller_line.h"
#include "kit/display.h"
#include "kit/door.h"
#include "kit/dropfile_io.h"
#include "kit/errors.h"
#include "kit/status.h"

namespace kit {

namespace {


bool CommandLineSaysLocal(const Door& d) { return core::HasWord(d.command_line, "LOCAL"); }

// Keeps MinutesLeftNow and MinutesUsed exact for what goes back to the BBS,
// whether or not the last status refresh was long ago.
void UpdateTimesQuietly(Door& d) {
  const bool display = d.s.ScreenDisplay;
  // ScreenDisplay is off only for this call, so StatusLines recomputes the times without drawing.
  // The earlier value is restored right after.
  d.s.ScreenDisplay = false;
  StatusLines(d);
  d.s.ScreenDisplay = display;
}

}  // namespace




void SetExitCode(Door& d, int n) { d.exit_code = n; }










void CloseDoor(Door& d, std::string_view flag) {
  Session& s = d.s;
  // A second entry, for example a lost carrier during the farewell, ends at once with the stored
  // exit code (or 0), so the farewell, drop file and hang-up are not repeated.
  if (d.closing) throw DoorExit{d.exit_code.value_or(0)};
  d.closing = true;
  d.config_file.reset();

  // The flag is compared upper-cased, so "y" and "Y" both give the farewell and "g" or "G" sets
  // the hang-up. Any other flag only writes the drop file and closes.
  const std::string upperFlag = core::Upper(flag);
  if (CommandLineSaysLocal(d)) {
    d.console.SetColour(kLightGrey, kBlack);
    d.console.NewLine();
    d.console.Write("Returning you to DOS");
    d.console.NewLine();
  } else {
    if (upperFlag == "Y") {
      const std::string thanks = "Thank you for using ^" + s.DoorName + "^";
      const std::string reloads = "Please wait while |" + core::Trim(s.BbsName) + "| reloads.";
      const bool ansi = s.AnsiDetected;
      // Only plain callers get leading blanks. The text is measured without its colour markers,
      // capped at 78, and (80 - length) / 2 is rounded half to even: 24 characters give 28 blanks.
      // ANSI callers are centred by ShowText instead.
      auto lead = [&](const std::string& text) {
        if (ansi) return std::string();
        size_t length = PlainWithoutMarkers(d, text).size();
        if (length > 78) length = 78;
        return std::string(static_cast<size_t>(core::RoundHalfEven((80.0 - length) / 2)), ' ');
      };
      NewLines(d, 1);
      ShowText(d, lead(thanks) + thanks,
               {.fg = kYellow, .newline = 1, .centre = ansi ? 1 : 0, .codes = 1});
      NewLines(d, 1);
      ShowText(d, lead(reloads) + reloads, {.fg = kLightCyan, .centre = ansi ? 1 : 0, .codes = 1});
      ShowText(d, " ", {.fg = kBrightWhite, .newline = 1});
    }
    if (upperFlag == "G") s.HangUpFlag = true;
    UpdateTimesQuietly(d);
    WriteDropFile(d);
    if (s.HangUpFlag) {
      // Callinfo and Userinfo drop files end with exit code 1, every other kind with 62. This
      // replaces any code set earlier.
      SetExitCode(d, s.DropFileKind == core::DropFileKind::kCallinfo || s.DropFileKind == core::DropFileKind::kUserinfo
                     ? 1 : 62);
      NewLines(d, 1);
      ShowText(d, "Minutes Used:" + core::NumberText(s.MinutesUsed),
               {.fg = kLightCyan, .newline = 1});
      NewLines(d, 1);
      ShowText(d, "Thanks for calling, " + s.FirstName + "!", {.fg = kLightGreen, .newline = 1});
      // The modem is only touched for a remote session. The carrier watch is disarmed first, then
      // DTR goes low and high again with two-second pauses, then ATH1 is sent.
      if (!s.LocalMode) {
        d.carrier_event_armed = false;
        Delay(d, 2);
        d.port.SetDtr(false);
        Delay(d, 2);
        d.port.SetDtr(true);
        Delay(d, 2);
        SendToCaller(d, "ATH1" + s.CrLf);
        Delay(d, 2);
      }
    }
  }

  // Reached by local and remote sessions alike, so a pending error is recorded before the port
  // closes.
  WritePendingError(d);
  d.carrier_event_armed = false;
  if (d.port.IsOpen()) d.port.SerialClose();
  throw DoorExit{d.exit_code.value_or(0)};
}

void CarrierLost(Door& d) {
  Session& s = d.s;
  if (d.closing) throw DoorExit{d.exit_code.value_or(0)};
  TellLineEndedEarly(d);
  d.carrier_event_armed = false;
  // Setting LocalMode here also means CloseDoor sends no modem commands, even when HangUpFlag is
  // already set.
  s.LocalMode = true;  // nobody is left to send to
  if (s.ScreenDisplay) {
    ClearScreen(d, kBlack);
    // "Carrier lost ..." is 16 characters from column 20, so the BBS name follows at column 36.
    d.console.PutCells(10, 20, "Carrier lost ...", Attribute(kLightRed, kBlack));
    d.console.PutCells(10, 36, " Loading " + s.BbsName, Attribute(kLightCyan, kBlack));
  }
  // Flag "N": no farewell; the drop file is still written and the door ends through CloseDoor's
  // DoorExit.
  CloseDoor(d, "N");
}


}  // namespace kit
