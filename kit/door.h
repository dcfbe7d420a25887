// The door kit: one context that holds the session record and the devices,
// and the kit's routines. Every routine that "never returns" ends the program
// by throwing DoorExit, so the stack unwinds and every device gives back its
// terminal modes on the way out.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/console.h"
#include "kit/platform.h"
#include "core/session.h"
#include "serial/port.h"

namespace kit {

using core::Session;

// Thrown to end the program with an exit code; caught only by main (and tests).
struct DoorExit {
  int code = 0;
};

// The 16 PC colours.
enum Colour : int {
  kBlack = 0, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta,
  kYellow, kBrightWhite
};

// Error codes of the kit's error report (the table of error texts).
enum ErrorCode : int {
  kErrIllegalFunctionCall = 5,
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrBadFileNumber = 52,
  kErrFileNotFound = 53,
  kErrBadFileMode = 54,
  kErrDeviceIO = 57,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrBadRecordNumber = 63,
  kErrBadFileName = 64,
  kErrDeviceUnavailable = 68,
  kErrPermissionDenied = 70,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

// Where an error was raised, written to TSLINK.ERR beside its code.
enum ErrorLocation : int {
  kLocStartDoor = 10,
  kLocConfigFile = 11,
  kLocReadDoorSys = 30,
  kLocWriteDoorSys = 31,
  kLocPromptInput = 50,
  kLocShowText = 51,
  kLocShowFile = 52,
  kLocCloseDoor = 60,
  kLocGame = 100,
};

// Where StartDoor found the caller: the sysop at this terminal (LOCAL on the
// command line), on the door's stdin/stdout, or on a serial device.
enum class CallerLine { kLocal, kStdio, kDevice };

struct Door {
  Door(Platform& platform, LocalConsole& local, serial::Port& serial_port)
      : sys(platform), console(local), port(serial_port) {}

  Session s;
  Platform& sys;
  LocalConsole& console;
  serial::Port& port;

  // Prompted input.
  std::string InputLine;
  int32_t KeyCode = 0;
  int16_t NoInputNewline = 0;
  bool status_refreshed = false;  // the 30-second refresh ran in this second

  // Status lines and sysop controls.
  int16_t StatusHelpShown = 0;
  int16_t ChatActive = 0;

  // Carrier-loss event: armed once the port is open.
  bool carrier_event_armed = false;
  bool closing = false;  // CloseDoor has begun: no second ending

  // Most recent unexpected error of the session; code 0 when none.
  int PendingErrorCode = 0;
  int PendingErrorLocation = 0;

  std::optional<int> exit_code;  // SetExitCode
  std::string command_line;      // the tail as given, for CloseDoor's LOCAL test
  std::unique_ptr<std::ifstream> config_file;  // left open by StartDoor
  // Told once, as soon as StartDoor knows where the caller is, so the program
  // can give the sysop's console its place (the terminal is the caller's when
  // the caller is on stdio). Empty in tests.
  std::function<void(CallerLine)> caller_placed;
};

// Screen output.
std::string ColourPrefix(const Door& d, int fg, int bg);
// Shows text; the case conversion is written back into an lvalue std::string.
void ShowText(Door& d, std::string& text, int fg, int bg, int blink, int beep, int row, int col,
              int newline, int centre, int caseMode, int codes);
void ShowText(Door& d, std::string_view text, int fg, int bg, int blink, int beep, int row,
              int col, int newline, int centre, int caseMode, int codes);
// The text as the caller reads it once its colour markers are taken out.
std::string PlainWithoutMarkers(const Door& d, std::string_view text);
// Returns the folded colour (the argument folded in place).
int ClearScreen(Door& d, int colour);
void ClearToEol(Door& d, int row, int col, int bg);
void NewLines(Door& d, int count);

// Prompted input.
void PromptInput(Door& d, int maxLen, int32_t timeout, int echoFg, int echoBg, int autoEnter,
                 std::string_view prompt, int promptFg, int promptBg, int row, int col, int echo);
void CheckTime(Door& d, int32_t& lastKey);
int32_t SecondsNow(Door& d);

// Status lines and sysop keys.
void StatusLines(Door& d);
void StatusHelp(Door& d);
void HandleSysopKey(Door& d, int32_t keyCode);

// The local screen's 80x25 cells, row by row: character in the low byte,
// attribute in the high byte.
using ScreenStoreCells = std::array<uint16_t, 2000>;
void ScreenSave(Door& d, ScreenStoreCells& store);
// Shows rows 1-23 of a stored screen again, to the caller and locally.
void RepaintScreen(Door& d, const ScreenStoreCells& store);

// File display: the file name is trimmed in place.
void ShowFile(Door& d, std::string& fileName, int pauseAtEnd, int mode);
void PagePrompt(Door& d);

// Session start and end.
void StartDoor(Door& d, int argc, const char* const* argv);
// Opens the caller's line as start-up does; a missing FOSSIL driver ends the session.
void OpenCallerPort(Door& d);
void DetectTerminal(Door& d);
void PressEnter(Door& d);
// The one-key wait of the Enter pause and the page prompt; an ANSI caller's
// row 23 is wiped again and the cursor goes back to (row, col).
void WaitForPageKey(Door& d, bool ansi, int row, int col);
[[noreturn]] void CloseDoor(Door& d, std::string_view flag);
[[noreturn]] void CarrierLost(Door& d);
[[noreturn]] void ErrorReport(Door& d, int code, int location);
// The cleared screen, bell and big "ERROR!" of the kit's error screens.
void ErrorBanner(Door& d);
void BigText(Door& d, std::string_view text, std::string_view fill, int row, int col,
             int attribute);
void SetExitCode(Door& d, int n);
// Records an error that the caller handled and went on from (for TSLINK.ERR).
void NoteError(Door& d, int code, int location);
const char* ErrorText(int code);
int ErrorCodeFromErrno(int err);

// Sends to the caller and raises the carrier-loss event when the line is gone.
void SendToCaller(Door& d, std::string_view text);
// The carrier-loss event's safe point: runs CarrierLost when it is due.
void CheckCarrierEvent(Door& d);

// Delay(n): n times 18 ticks of the PC clock, about n seconds.
void Delay(Door& d, int n);
bool FileExists(const std::string& name);

}  // namespace kit
