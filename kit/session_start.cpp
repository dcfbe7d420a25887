// Start-up: command line, configuration file, choice of drop-file reader,
// local or remote session, status lines and the serial port.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/text.h"
#include "kit/caller_line.h"
#include "kit/display.h"
#include "kit/door.h"
#include "kit/dropfile_io.h"
#include "kit/errors.h"
#include "kit/session_end.h"
#include "kit/session_start.h"
#include "kit/status.h"
#include "line/system_port.h"

namespace kit {

namespace {

// Replaces the first occurrence of %NAME% (in any case: paths keep the case
// they are written in) by the variable's value; an unset variable removes it.
void ExpandToken(Door& d, std::string& path, const std::string& name) {
  const std::string token = "%" + name + "%";
  const size_t at = core::Upper(path).find(token);
  if (at != std::string::npos) path.replace(at, token.size(), d.sys.GetEnv(name));
}

// The options that say how the caller's line is used: /CONNECT=host:port,
// /RAW, /TELNET and /UTF8, each a word of its own in either case.
void ReadLineOptions(Door& d, const std::string& tail) {
  for (std::string_view word : core::Words(tail)) {
    const std::string upper = core::Upper(word);
    if (upper.rfind("/CONNECT=", 0) == 0) {
      d.line.where = CallerLine::kConnect;
      d.line.connect_to = word.substr(9);
    } else if (upper == "/RAW" || upper == "/TELNET") {
      d.line.telnet = upper == "/TELNET";
      d.line.telnet_given = true;
    } else if (upper == "/UTF8") {
      d.line.utf8 = true;
    }
  }
}

// Why a serial device did not open, without opening it again: an open may
// raise the modem lines of a device that is somebody's line.
std::string WhyNoDevice(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || access(path.c_str(), R_OK | W_OK) != 0) return std::strerror(errno);
  if (!S_ISCHR(st.st_mode)) return "it is no device";
  return "the device refused to open";
}

[[noreturn]] void EndStartup(Door& d) { throw DoorExit{d.exit_code.value_or(0)}; }

void FillLocalSession(Door& d) {
  Session& s = d.s;
  const DateTime now = d.sys.Now();
  s.UserName = s.FirstName = "SysOp";
  s.MinutesLeft = 999;
  s.TimesOn = 1;
  s.BbsName = "Local";
  s.ComPort = 1;
  s.LocalMode = true;
  s.NodeNumber = 1;
  s.ScreenDisplay = true;
  s.LogonTime = core::HourMinuteText(now);
  s.LogonMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  const std::string date = core::DateText(now);  // mm-dd-yyyy
  s.LastCallDate = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
  s.ConnectSpeed = s.PortSpeed = "LOCAL";
  s.AnsiDetected = s.AnsiGraphics = true;
}

}  // namespace

bool ReadConfigLine(Door& d, std::string& value) {
  std::string line;
  if (!d.config_file || !std::getline(*d.config_file, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  value = core::Trim(line);
  return true;
}

void OpenCallerPort(Door& d) {
  Session& s = d.s;
  if (s.UseFossil) {
    s.FossilStatus = d.port.SerialOpen(s.ComPort, s.FossilStatus, true);
    if (s.FossilStatus != line::kFossilPresent) {
      TellStartupFailure(d, "stdin and stdout cannot carry the caller: they are not open for "
                            "reading and writing");
      ClearScreen(d, kBlack);
      ShowText(d, "Fossil driver not initialized!",
               {.fg = kLightRed, .blink = 1, .row = 10, .newline = 1, .centre = 1});
      Delay(d, 5);
      CloseDoor(d, "Y");
    }
  } else {
    d.port.SerialOpen(s.ComPort, s.IrqNumber, false);
  }
}

void StartDoor(Door& d, int argc, const char* const* argv) {
  Session& s = d.s;
  s.TimeAdjust = 0;
  s.CrLf = "\r\n";
  s.EscChar = "\x1b";
  s.SpaceChar = " ";
  s.BackspaceChar = "\b";

  const DateTime now = d.sys.Now();
  s.StartMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  s.LastKeySecond = core::SecondsSinceMidnight(now);
  s.CursorRow = s.CursorCol = 1;

  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (!tail.empty()) tail += ' ';
    tail += argv[i];
  }
  tail = core::TrimLeft(tail);
  d.command_line = tail;
  // Options are found in either case; the configuration path keeps its case,
  // as Linux file names are case-sensitive.
  const std::string upper = core::Upper(tail);
  if (upper.find('/') != std::string::npos || upper.find('*') != std::string::npos) {
    std::string irq;
    if (upper.find("%IRQ%") != std::string::npos)
      irq = d.sys.GetEnv("IRQ");
    else if (const size_t slash = upper.find('/'); slash != std::string::npos)
      irq = upper.substr(slash + 1, 2);
    else
      irq = upper.substr(0, 2);
    s.IrqNumber = core::TextToInt16(irq);
  }
  s.UseFossil = upper.find("/FD") != std::string::npos;
  s.CommandTail = tail.substr(0, tail.find(' '));
  ReadLineOptions(d, tail);

  // Only the sysop's own LOCAL makes a local session, with the sysop's keys
  // on the door's stdin: a word of its own, so a path like /usr/local/... or
  // a drop file that says "local" never hands a caller the sysop's console.
  const bool local = core::HasWord(tail, "LOCAL");
  auto place = [&d](CallerLine where) {
    if (d.caller_placed) d.caller_placed(where);
  };
  if (local) {
    place(CallerLine::kLocal);
    FillLocalSession(d);
  } else {
    // The sysop's command line is the one sure word on where the caller is.
    const bool line_given = d.line.where == CallerLine::kConnect || s.UseFossil;
    if (d.line.where == CallerLine::kConnect) {
      s.UseFossil = true;
      place(CallerLine::kConnect);
    } else if (s.UseFossil) {
      d.line.where = CallerLine::kStdio;
      place(CallerLine::kStdio);
    }
    s.CommandTail = core::Trim(s.CommandTail);
    if (s.CommandTail.empty()) {
      TellStartupFailure(d, "no configuration file named on the command line");
      d.console.ScrollWholeScreen(true);
      d.console.ClearRows(1, 25);
      d.console.Beep();
      BigText(d, "ERROR!", "#", 8, 20, Attribute(kBrightWhite, kRed, true));
      d.console.PutCells(20, 20, "No Configuration file has been specified!",
                         Attribute(kLightGrey, kBlack));
      d.console.MoveCursor(21, 1);
      Delay(d, 3);
      EndStartup(d);
    }
    const std::string config = FullPath(s.CommandTail);
    d.config_file = std::make_unique<std::ifstream>(s.CommandTail, std::ios::binary);
    std::error_code no_status;
    if (!d.config_file->is_open() || std::filesystem::is_directory(s.CommandTail, no_status)) {
      const std::string why = WhyUnreadable(s.CommandTail);
      TellStartupFailure(d, "cannot read the configuration file " + config + ": " + why);
      ErrorReport(d, d.config_file->is_open() ? kErrPathFileAccess : kErrFileNotFound, kLocConfigFile);
    }
    std::string lines[4];
    for (int n = 0; n < 4; ++n) {
      if (ReadConfigLine(d, lines[n])) continue;
      TellStartupFailure(d, "the configuration file " + config + " has " + std::to_string(n) +
                                " line" + (n == 1 ? "" : "s") +
                                "; it needs 4: the drop file, the BBS name, the sysop's first and "
                                "last name");
      ErrorReport(d, kErrInputPastEnd, kLocConfigFile);
    }
    std::string path = lines[0];
    for (const char* token : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"}) ExpandToken(d, path, token);
    s.DropFilePath = path;
    s.BbsName = lines[1];
    s.SysopFirstName = lines[2];
    s.SysopLastName = lines[3];
    s.SysopName = s.SysopFirstName + " " + s.SysopLastName;
    ReadDropFile(d);
    if (!line_given) {
      const DropLine& named = d.drop_line;
      if (named.named) {
        if (!named.problem.empty()) ReportLineError(d, named.problem);
        d.line.where = named.where;
        d.line.socket = named.socket;
        if (named.relayed && !d.line.telnet_given) d.line.telnet = false;
      } else {
        // A drop file that says "local" cannot mean a sysop at the keyboard:
        // nobody but the caller sits at a Linux door's stdin. The call is
        // remote, on stdio, and the drop file's own fields go back as read.
        d.line.where = s.ConnectSpeed == "LOCAL" ? CallerLine::kStdio : CallerLine::kDevice;
      }
      // Every line but a serial device is handed over like a FOSSIL driver.
      s.UseFossil = d.line.where != CallerLine::kDevice;
      place(d.line.where);
    }
  }

  if (s.FirstName.empty()) {
    const size_t blank = s.UserName.find(' ');
    if (blank != std::string::npos) s.FirstName = s.UserName.substr(0, blank);
  }
  s.LocalMode = local;
  StatusLines(d);
  s.CursorRow = static_cast<int16_t>(d.console.CursorRow());
  s.CursorCol = static_cast<int16_t>(d.console.CursorCol());

  if (!s.LocalMode) {
    OpenCallerPort(d);
    // A serial device that cannot be opened leaves nobody to talk to.
    if (!s.UseFossil && !d.port.IsOpen()) {
      const std::string device = line::SystemPort::DevicePath(s.ComPort);
      TellStartupFailure(d, "cannot open the serial device " + device + " (COM" +
                                std::to_string(s.ComPort) + "): " + WhyNoDevice(device));
      ErrorReport(d, kErrDeviceUnavailable, kLocStartDoor);
    }
    d.carrier_event_armed = true;
  }
  d.started = true;
}

}  // namespace kit
