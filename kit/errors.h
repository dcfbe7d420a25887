// The kit's error report: an unexpected error ends the session with its
// screen and a line in TSLINK.ERR; one the game handled is noted and logged
// when the session ends.
#pragma once

#include <string>

#include "kit/door.h"

namespace kit {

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


[[noreturn]] void ErrorReport(Door& d, int code, int location);
// The caller's line cannot be used: says why to the sysop and in TSLINK.ERR,
// then ends start-up through the error report (device unavailable).
[[noreturn]] void ReportLineError(Door& d, const std::string& why);
// A failure that ends start-up, in one plain line for the sysop: what failed,
// the file or descriptor with its full path, the system's reason. Only the
// first is told: it is the cause, and what follows it its consequence. An
// error report during start-up with nothing told tells its error text.
void TellStartupFailure(Door& d, const std::string& what);
// The system's reason a file cannot be opened for reading.
std::string WhyUnreadable(const std::string& path);
// A path as the sysop finds it from anywhere: absolute.
std::string FullPath(const std::string& path);
// The cleared screen, bell and big "ERROR!" of the kit's error screens.
void ErrorBanner(Door& d);
// Records an error that the caller handled and went on from (for TSLINK.ERR).
void NoteError(Door& d, int code, int location);
// Logs the noted error, if any, to TSLINK.ERR (at the end of the session).
void WritePendingError(Door& d);
const char* ErrorText(int code);
int ErrorCodeFromErrno(int err);

}  // namespace kit
