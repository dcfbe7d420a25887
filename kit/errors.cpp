// The kit's error report: the error screen, and TSLINK.ERR, the log of the
// door's failures that the game directory keeps for the sysop.
#include "kit/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/text.h"
#include "kit/display.h"

namespace kit {

namespace {

// Opened by a relative name, so the file lands in the process's current directory.
constexpr char kErrorFile[] = "TSLINK.ERR";

// Numbers in the error file stand between blanks: " 53 ", "-5 ".
std::string ErrorFileNumber(int n) { return core::NumberText(n) + " "; }

// The error file is a shared log of the door's failures: append whole lines.
void AppendErrorLine(const std::string& line) {
  // O_APPEND puts each write at the end of the file even when other processes share it; the file
  // is created with mode 0644 if it is absent.
  const int fd = open(kErrorFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // A failed open drops the line without reporting anything.
  if (fd < 0) return;  // nowhere left to report to
  const std::string text = line + "\r\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A write interrupted by a signal is retried; zero or any other error ends the loop and can
    // leave part of a line written.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace

// Scrolling is set to the whole screen before rows 1 to 25 are cleared in light grey on black, and
// then the bell sounds and the big banner is drawn.
void ErrorBanner(Door& d) {
  d.console.ScrollWholeScreen(true);
  d.console.SetColour(kLightGrey, kBlack);
  d.console.ClearRows(1, 25);
  d.console.Beep();
  BigText(d, "ERROR!", "#", 8, 20, Attribute(kBrightWhite, kRed, true));
}

// Codes not listed, including zero, negatives and gaps such as 8 or 12, give "Undefined error".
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

// Unlisted errno values fall back to 57, Device I/O Error; for example ENOENT gives 53 and EISDIR
// gives 75.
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

// Only one error is held, so a later call replaces an earlier one.
void NoteError(Door& d, int code, int location) {
  d.PendingErrorCode = code;
  d.PendingErrorLocation = location;
}

void WritePendingError(Door& d) {
  // Code 0 means that nothing was noted.
  if (d.PendingErrorCode == 0) return;
  const DateTime now = d.sys.Now();
  // Numbers come padded by ErrorFileNumber, so code 53 at location 100 reads "ERROR #  53  AT LINE
  // 100  ON".
  AppendErrorLine("Tessalink: ERROR # " + ErrorFileNumber(d.PendingErrorCode) + " AT LINE " +
                  ErrorFileNumber(d.PendingErrorLocation) + " ON " + core::DateText(now) + " AT " +
                  core::TimeText(now));
}

void TellStartupFailure(Door& d, const std::string& what) {
  // Once one failure has been told, or once the door has started, nothing more is told. The flag
  // is set even when there is no tell_sysop callback.
  if (d.failure_told || d.started) return;
  d.failure_told = true;
  if (d.tell_sysop) d.tell_sysop(what);
}

std::string WhyUnreadable(const std::string& path) {
  if (path.empty()) return "no name given";
  // O_NONBLOCK keeps the open of a FIFO or device from blocking, and O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  close(fd);
  // The file opened, so the only reasons given here are a directory or a general one.
  return directory ? std::strerror(EISDIR) : "it cannot be read";
}

std::string FullPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  // An empty path, or one that cannot be made absolute, is returned as given; otherwise
  // "a/../B.TXT" seen from /games becomes "/games/B.TXT".
  return error || path.empty() ? path : full.lexically_normal().string();
}

void ErrorReport(Door& d, int code, int location) {
  // If start-up has not ended and nothing has been told yet, the sysop hears the error text with
  // its code and location.
  TellStartupFailure(d, std::string("start-up failed: ") + ErrorText(code) + " (error " +
                            std::to_string(code) + " at " + std::to_string(location) + ")");
  d.closing = true;
  d.carrier_event_armed = false;
  ErrorBanner(d);
  const std::string text = ErrorText(code);
  // The error text goes on row 20 from column 20, and "Aborting" follows right after it.
  d.console.PutCells(20, 20, text, Attribute(kLightRed, kBlack, true));
  d.console.PutCells(20, 20 + static_cast<int>(text.size()), "  Aborting.......",
                     Attribute(kBrightWhite, kBlack));
  d.console.MoveCursor(21, 1);
  // Both outputs are flushed before the pause so that the caller and the sysop see the screen
  // while it lasts.
  d.port.Flush();
  d.console.Flush();
  // A key on the local keyboard ends the pause early.
  d.sys.WaitForInput({d.console.InputFd()}, 2000);
  const DateTime now = d.sys.Now();
  AppendErrorLine("Tessalink: ERROR # " + ErrorFileNumber(code) + " in Line" +
                  ErrorFileNumber(location) + " ON " + core::DateText(now) + " AT " + core::TimeText(now));
  if (d.port.IsOpen()) d.port.SerialClose();
  // The report never returns: it ends the session with the set exit code, or 0 if none is set.
  throw DoorExit{d.exit_code.value_or(0)};
}

void ReportLineError(Door& d, const std::string& why) {
  // The reason is told first, so the sysop hears it rather than the generic text that ErrorReport
  // would tell.
  TellStartupFailure(d, why);
  AppendErrorLine("Tessalink: " + why);
  ErrorReport(d, kErrDeviceUnavailable, kLocStartDoor);
}

}  // namespace kit
