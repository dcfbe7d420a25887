// Around the game's own work: the terminal probe, the Enter pause, the orderly
// end of a session, the reaction to a lost carrier and the kit's error report.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kit/door.h"
#include "kit/dropfile_io.h"
#include "kit/font8x8.h"
#include "core/text.h"

namespace kit {

namespace {

constexpr char kErrorFile[] = "TSLINK.ERR";

// Numbers in the error file stand between blanks: " 53 ", "-5 ".
std::string ErrorFileNumber(int n) { return core::NumberText(n) + " "; }

// The error file is a shared log of the door's failures: append whole lines.
void AppendErrorLine(const std::string& line) {
  const int fd = open(kErrorFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;  // nowhere left to report to
  const std::string text = line + "\r\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

bool CommandLineSaysLocal(const Door& d) { return core::HasWord(d.command_line, "LOCAL"); }

// Keeps MinutesLeftNow and MinutesUsed exact for what goes back to the BBS,
// whether or not the last status refresh was long ago.
void UpdateTimesQuietly(Door& d) {
  const int16_t display = d.s.ScreenDisplay;
  d.s.ScreenDisplay = 0;
  StatusLines(d);
  d.s.ScreenDisplay = display;
}

}  // namespace

void ErrorBanner(Door& d) {
  d.console.ScrollWholeScreen(true);
  d.console.SetColour(kLightGrey, kBlack);
  d.console.ClearRows(1, 25);
  d.console.Beep();
  BigText(d, "ERROR!", "#", 8, 20, Attribute(kBrightWhite, kRed, true));
}

const char* ErrorText(int code) {
  switch (code) {
    case 1: return "NEXT without FOR";
    case 2: return "Syntax Error";
    case 3: return "RETURN without GOSUB";
    case 4: return "Out of DATA";
    case 5: return "Illegal Function Call";
    case 6: return "Overflow";
    case 7: return "Out of Memory";
    case 9: return "Subscript out of range";
    case 10: return "Duplicate Definition";
    case 11: return "Division by Zero";
    case 13: return "Type Mismatch";
    case 14: return "Out of String Space";
    case 24: return "Device Timeout";
    case 26: return "FOR without NEXT";
    case 29: return "WHILE without WEND";
    case 30: return "WEND without WHILE";
    case 50: return "FIELD overflow";
    case 52: return "Bad File Number";
    case 53: return "File not found";
    case 54: return "Bad File Mode";
    case 55: return "File already OPEN";
    case 57: return "Device I/O Error";
    case 58: return "File Already Exists";
    case 61: return "Disk Full";
    case 62: return "Input Past End";
    case 63: return "Bad record number";
    case 64: return "Bad file name";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Undefined error";
  }
}

int ErrorCodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case ENAMETOOLONG:
    case EINVAL: return kErrBadFileName;
    case EISDIR:
    case EBUSY:
    case ETXTBSY: return kErrPathFileAccess;
    case ENXIO:
    case ENODEV: return kErrDeviceUnavailable;
    case ENOMEM: return kErrOutOfMemory;
    default: return kErrDeviceIO;
  }
}

void SetExitCode(Door& d, int n) { d.exit_code = n; }

void NoteError(Door& d, int code, int location) {
  d.PendingErrorCode = code;
  d.PendingErrorLocation = location;
}

bool FileExists(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void Delay(Door& d, int n) {
  if (n <= 0) return;
  // 18 ticks of the PC's 18.2-per-second clock per unit. The carrier is
  // watched meanwhile, as the driver's event would have interrupted the wait.
  int remaining = n * 18 * 10000 / 182;
  if (!d.carrier_event_armed || d.closing) {
    d.sys.Sleep(remaining);
    return;
  }
  while (remaining > 0) {
    const int slice = remaining < 250 ? remaining : 250;
    d.sys.Sleep(slice);
    remaining -= slice;
    if (d.carrier_event_armed && !d.closing && (d.port.NoCarrier() || d.sys.TerminateRequested()))
      CarrierLost(d);
  }
}

void SendToCaller(Door& d, std::string_view text) {
  if (!d.port.IsOpen()) return;
  d.port.SendString(text);
  CheckCarrierEvent(d);
}

void CheckCarrierEvent(Door& d) {
  if (!d.carrier_event_armed || d.closing) return;
  if (d.port.CarrierLossRaised() || d.sys.TerminateRequested()) CarrierLost(d);
}

void BigText(Door& d, std::string_view text, std::string_view fill, int row, int col,
             int attribute) {
  const std::string cell(1, fill.empty() ? static_cast<char>(219) : fill[0]);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = FontGlyph(static_cast<unsigned char>(text[i]));
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b)
        if (glyph[r] & (0x80 >> b))
          d.console.PutCells(row + r, col + static_cast<int>(i) * 8 + b, cell, attribute);
  }
}

void DetectTerminal(Door& d) {
  Session& s = d.s;
  if (s.LocalMode == 1) {
    s.AnsiDetected = -1;
    return;
  }
  d.port.PurgeInput();
  SendToCaller(d, s.EscChar + "[!");
  Delay(d, 1);
  while (d.port.DataAvailable()) d.port.ReceiveChar();
  CheckCarrierEvent(d);
  for (int attempt = 0; attempt < 2; ++attempt) {
    d.port.PurgeInput();
    SendToCaller(d, s.EscChar + "[6n");
    Delay(d, 2);
    while (d.port.DataAvailable()) {
      if (d.port.ReceiveChar() == '[') {
        s.AnsiDetected = -1;
        d.port.PurgeInput();
        return;
      }
    }
    CheckCarrierEvent(d);
  }
}

void PressEnter(Door& d) {
  Session& s = d.s;
  if (s.CursorRow == 23) NewLines(d, 1);
  const bool ansi = s.AnsiDetected == -1;
  const int16_t row = s.CursorRow, col = s.CursorCol;
  if (ansi) {
    ClearToEol(d, 23, 1, 0);
    ShowText(d, " Press (%}ENTER}) to Continue ", kLightRed, kBlack, 0, 0, 23, 1, 0, 1, 0, 1);
  } else {
    if (s.CursorRow < 23) NewLines(d, 1);
    ShowText(d, std::string(27, ' ') + " Press (ENTER) to Continue ", kBrightWhite, kBlack, 0, 0, 0,
             0, 0, 0, 0, 0);
  }
  WaitForPageKey(d, ansi, row, col);
}

void WaitForPageKey(Door& d, bool ansi, int row, int col) {
  d.NoInputNewline = 1;
  PromptInput(d, 1, 0, kLightGreen, kBlack, 1, "", kLightCyan, kBlack, 0, 0, 0);
  if (ansi) {
    ClearToEol(d, 23, 1, 0);
    d.s.CursorRow = static_cast<int16_t>(row);
    d.s.CursorCol = static_cast<int16_t>(col);
  }
}

void CloseDoor(Door& d, std::string_view flag) {
  Session& s = d.s;
  if (d.closing) throw DoorExit{d.exit_code.value_or(0)};
  d.closing = true;
  d.config_file.reset();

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
      const bool ansi = s.AnsiDetected == -1;
      auto lead = [&](const std::string& text) {
        if (ansi) return std::string();
        size_t length = PlainWithoutMarkers(d, text).size();
        if (length > 78) length = 78;
        return std::string(static_cast<size_t>(core::RoundHalfEven((80.0 - length) / 2)), ' ');
      };
      NewLines(d, 1);
      ShowText(d, lead(thanks) + thanks, kYellow, kBlack, 0, 0, 0, 0, 1, ansi ? 1 : 0, 0, 1);
      NewLines(d, 1);
      ShowText(d, lead(reloads) + reloads, kLightCyan, kBlack, 0, 0, 0, 0, 0, ansi ? 1 : 0, 0, 1);
      ShowText(d, " ", kBrightWhite, kBlack, 0, 0, 0, 0, 1, 0, 0, 0);
    }
    if (upperFlag == "G") s.HangUpFlag = 1;
    UpdateTimesQuietly(d);
    WriteDropFile(d);
    if (s.HangUpFlag == 1) {
      SetExitCode(d, s.DropFileKind == core::DropFileKind::kCallinfo || s.DropFileKind == core::DropFileKind::kUserinfo
                     ? 1 : 62);
      NewLines(d, 1);
      ShowText(d, "Minutes Used:" + core::NumberText(s.MinutesUsed), kLightCyan, kBlack, 0, 0, 0, 0, 1, 0,
               0, 0);
      NewLines(d, 1);
      ShowText(d, "Thanks for calling, " + s.FirstName + "!", kLightGreen, kBlack, 0, 0, 0, 0, 1, 0,
               0, 0);
      if (s.LocalMode == 0) {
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

  if (d.PendingErrorCode != 0) {
    const DateTime now = d.sys.Now();
    AppendErrorLine("Tessalink: ERROR # " + ErrorFileNumber(d.PendingErrorCode) + " AT LINE " +
                    ErrorFileNumber(d.PendingErrorLocation) + " ON " + core::DateText(now) + " AT " +
                    core::TimeText(now));
  }
  d.carrier_event_armed = false;
  if (d.port.IsOpen()) d.port.SerialClose();
  throw DoorExit{d.exit_code.value_or(0)};
}

void CarrierLost(Door& d) {
  Session& s = d.s;
  if (d.closing) throw DoorExit{d.exit_code.value_or(0)};
  d.carrier_event_armed = false;
  s.LocalMode = 1;  // nobody is left to send to
  if (s.ScreenDisplay == -1) {
    ClearScreen(d, 0);
    d.console.PutCells(10, 20, "Carrier lost ...", Attribute(kLightRed, kBlack));
    d.console.PutCells(10, 36, " Loading " + s.BbsName, Attribute(kLightCyan, kBlack));
  }
  CloseDoor(d, "N");
}

void ErrorReport(Door& d, int code, int location) {
  d.closing = true;
  d.carrier_event_armed = false;
  ErrorBanner(d);
  const std::string text = ErrorText(code);
  d.console.PutCells(20, 20, text, Attribute(kLightRed, kBlack, true));
  d.console.PutCells(20, 20 + static_cast<int>(text.size()), "  Aborting.......",
                     Attribute(kBrightWhite, kBlack));
  d.console.MoveCursor(21, 1);
  // A key on the local keyboard ends the pause early.
  d.sys.WaitForInput({d.console.InputFd()}, 2000);
  const DateTime now = d.sys.Now();
  AppendErrorLine("Tessalink: ERROR # " + ErrorFileNumber(code) + " in Line" +
                  ErrorFileNumber(location) + " ON " + core::DateText(now) + " AT " + core::TimeText(now));
  if (d.port.IsOpen()) d.port.SerialClose();
  throw DoorExit{d.exit_code.value_or(0)};
}

}  // namespace kit
