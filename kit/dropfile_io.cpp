// The drop files inside a door: each line-oriented reader reads DropFilePath
// with its line limit and reader code and maps the lines; each writer puts
// the file back whole, under the name the reader found it by. One table names
// every format, for start-up and for the end of the session alike.
#include "kit/caller_line.h"
#include "kit/dropfile_io.h"
#include "kit/errors.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "dropfiles/dropfiles.h"
#include "dropfiles/fileio.h"
#include "kit/door.h"
#include "kit/session_start.h"

namespace kit {

namespace {

using core::DropFileKind;

void WriteBack(Door& d, const std::vector<std::string>& lines, int location) {
  const int err = dropfiles::WriteLinesAtomically(dropfiles::FindFileNoCase(d.s.DropFilePath), lines);
  if (err != 0) ErrorReport(d, ErrorCodeFromErrno(err), location);
}

using dropfiles::Carried;

// Reads a line-oriented format: its kind, line limit, stripping and reader
// code, then its mapping of the lines into the session and the format's
// carried part (none for a format never written back).
template <DropFileKind kind, size_t lines, bool strip, int code, auto parse, auto part = nullptr>
void ReadLines(Door& d) {
  const std::vector<std::string> read = ReadDropLines(d, kind, lines, strip, code);
  if constexpr (part == nullptr) {
    parse(read, d.s, d.sys.Now());
  } else {
    parse(read, d.s, d.carried.*part, d.sys.Now());
  }
}

template <auto format, auto part, int location>
void WriteLines(Door& d) {
  WriteBack(d, format(d.s, d.carried.*part), location);
}

void ReadGtuser(Door& d) {
  Session& s = d.s;
  // GTUSER.BBS names no port nor node: the configuration's next two lines do.
  std::string value;
  if (ReadConfigLine(d, value)) {
    s.ComPortText = value;
    s.ComPort = core::TextToInt16(value);
  }
  if (ReadConfigLine(d, value)) s.NodeNumber = core::TextToInt16(value);
  if (s.ComPort < 1) s.ComPort = 1;
  if (s.NodeNumber < 1) s.NodeNumber = 1;
  const std::vector<std::string> lines =
      ReadDropLines(d, DropFileKind::kGtuser, dropfiles::kGtuserLines, true, kLocReadGtuser);
  // A line with too few blanks has no words to cut out.
  if (!dropfiles::ParseGtuser(lines, s, d.sys.Now())) {
    TellStartupFailure(d, "the drop file " + FullPath(dropfiles::FindFileNoCase(s.DropFilePath)) +
                              ": line 1 has too few words for GTUSER.BBS");
    ErrorReport(d, kErrIllegalFunctionCall, kLocReadGtuser);
  }
}

// DOOR.SYS as Linux packages write it for native doors: COM0:STDIO puts the
// caller on stdio, COM0:SOCKETn on the socket the BBS left open as n. The
// line goes back as it was read.
void ReadDoorSys(Door& d) {
  ReadLines<DropFileKind::kDoorSys, dropfiles::kDoorSysLines, true, kLocReadDoorSys,
            dropfiles::ParseDoorSys, &Carried::door_sys>(d);
  Session& s = d.s;
  const std::string port = core::Upper(core::Trim(s.ComPortText));
  if (port == "COM0:STDIO") {
    d.drop_line.named = true;
    d.drop_line.where = CallerLine::kStdio;
  } else if (port.rfind("COM0:SOCKET", 0) == 0) {
    d.drop_line.named = true;
    d.drop_line.where = CallerLine::kSocket;
    const std::string number = port.substr(11);
    const bool digits = !number.empty() && number.size() <= 9 &&
                        number.find_first_not_of("0123456789") == std::string::npos;
    d.drop_line.socket = digits ? std::stoi(number) : -1;
    if (!digits) d.drop_line.problem = "DOOR.SYS line 1 (" + s.ComPortText + ") names no socket number";
  } else {
    return;
  }
  s.ConnectSpeed = d.carried.door_sys.line2;  // a caller's line, not a local session
}

// DOOR32.SYS: comm type 0 says "local" (so the caller is on stdio), 1 is a
// serial port, 2 the socket the BBS left open for the door.
void ReadDoor32Sys(Door& d) {
  const dropfiles::Door32Line caller = dropfiles::ParseDoor32Sys(
      ReadDropLines(d, DropFileKind::kDoor32Sys, dropfiles::kDoor32SysLines, true, kLocReadDoor32Sys),
      d.s, d.sys.Now());
  if (!caller.comm_type) {
    d.drop_line.named = true;
    d.drop_line.problem = "DOOR32.SYS line 1 is no comm type (0, 1 or 2)";
    return;
  }
  switch (*caller.comm_type) {
    case 0:
      return;  // "local": the guard of start-up puts the caller on stdio
    case 1:
      if (d.s.ComPort < 1) {
        d.drop_line.named = true;
        d.drop_line.problem = "DOOR32.SYS line 2 names no serial port (1 to 15)";
      }
      return;
    default:
      d.drop_line.named = true;
      d.drop_line.where = CallerLine::kSocket;
      if (!caller.handle || *caller.handle < 0 || *caller.handle > 65535) {
        d.drop_line.problem = "DOOR32.SYS line 2 names no socket descriptor";
        return;
      }
      d.drop_line.socket = static_cast<int>(*caller.handle);
      d.drop_line.relayed = caller.relayed;
  }
}

void ReadUserinfo(Door& d) {
  Session& s = d.s;
  s.SavedDropPath = s.DropFilePath;
  // The DOOR.SYS named like it: /BBS/N2USERINFO.DAT goes with /BBS/N2DOOR.SYS.
  s.DropFilePath = s.DropFilePath.substr(0, s.DropFilePath.size() - 12) + "DOOR.SYS";
  ReadDoorSys(d);
  s.DropFilePath = s.SavedDropPath;
  ReadLines<DropFileKind::kUserinfo, dropfiles::kUserinfoLines, true, kLocReadUserinfo,
            dropfiles::ParseUserinfo, &Carried::userinfo>(d);
}

void WriteUserinfo(Door& d) {
  // The BBS learns from this line that the door logged the caller off.
  if (d.s.HangUpFlag) d.carried.userinfo.line16.assign(1, 'Y');
  WriteBack(d, dropfiles::FormatUserinfo(d.s, d.carried.userinfo), kLocWriteUserinfo);
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

template <const char* kName>
bool NamedBy(std::string_view upper_path) {
  return EndsWith(upper_path, kName);
}

// DORINFOx.DEF: x is the node, and some packages write another extension.
bool NamesDorinfo(std::string_view upper_path) {
  const size_t from = upper_path.size() >= 12 ? upper_path.size() - 12 : 0;
  return upper_path.substr(from).find("DORINFO") != std::string_view::npos;
}

constexpr char kPcboardSys[] = "PCBOARD.SYS";
constexpr char kUsersSys[] = "USERS.SYS";
constexpr char kDoorSys[] = "DOOR.SYS";
constexpr char kCallinfo[] = "CALLINFO.BBS";
constexpr char kChain[] = "CHAIN.TXT";
constexpr char kSfdoors[] = "SFDOORS.DAT";
constexpr char kUserinfo[] = "USERINFO.DAT";
constexpr char kGtuser[] = "GTUSER.BBS";
constexpr char kTribbs[] = "TRIBBS.SYS";
constexpr char kDoor32Sys[] = "DOOR32.SYS";

// In the order the names are tried.
const DropFileFormat kFormats[] = {
    {kPcboardSys, DropFileKind::kPcboardSys, NamedBy<kPcboardSys>, ReadPcboardSys,
     WritePcboardSys},
    {kUsersSys, DropFileKind::kUsersSys, NamedBy<kUsersSys>, ReadUsersSys, WriteUsersSys},
    {kDoorSys, DropFileKind::kDoorSys, NamedBy<kDoorSys>, ReadDoorSys,
     WriteLines<dropfiles::FormatDoorSys, &Carried::door_sys, kLocWriteDoorSys>},
    {kCallinfo, DropFileKind::kCallinfo, NamedBy<kCallinfo>,
     ReadLines<DropFileKind::kCallinfo, dropfiles::kCallinfoLines, true, kLocReadCallinfo,
               dropfiles::ParseCallinfo, &Carried::callinfo>,
     WriteLines<dropfiles::FormatCallinfo, &Carried::callinfo, kLocWriteCallinfo>},
    {kChain, DropFileKind::kChain, NamedBy<kChain>,
     ReadLines<DropFileKind::kChain, dropfiles::kChainLines, true, kLocReadChain,
               dropfiles::ParseChain>,
     nullptr},
    {"DORINFOx.DEF", DropFileKind::kDorinfo, NamesDorinfo,
     ReadLines<DropFileKind::kDorinfo, dropfiles::kDorinfoLines, true, kLocReadDorinfo,
               dropfiles::ParseDorinfo, &Carried::dorinfo>,
     WriteLines<dropfiles::FormatDorinfo, &Carried::dorinfo, kLocWriteDorinfo>},
    {kSfdoors, DropFileKind::kSfdoors, NamedBy<kSfdoors>,
     ReadLines<DropFileKind::kSfdoors, dropfiles::kSfdoorsLines, true, kLocReadSfdoors,
               dropfiles::ParseSfdoors, &Carried::sfdoors>,
     WriteLines<dropfiles::FormatSfdoors, &Carried::sfdoors, kLocWriteSfdoors>},
    {kUserinfo, DropFileKind::kUserinfo, NamedBy<kUserinfo>, ReadUserinfo, WriteUserinfo},
    {kGtuser, DropFileKind::kGtuser, NamedBy<kGtuser>, ReadGtuser, nullptr},
    {kTribbs, DropFileKind::kTribbs, NamedBy<kTribbs>,
     ReadLines<DropFileKind::kTribbs, dropfiles::kTribbsLines, false, kLocReadTribbs,
               dropfiles::ParseTribbs, &Carried::tribbs>,
     WriteLines<dropfiles::FormatTribbs, &Carried::tribbs, kLocWriteTribbs>},
    // Never written back: the packages do not read it.
    {kDoor32Sys, DropFileKind::kDoor32Sys, NamedBy<kDoor32Sys>, ReadDoor32Sys, nullptr},
};

}  // namespace

const DropFileFormat* FindDropFileFormat(std::string_view path) {
  const std::string upper = core::Upper(path);
  for (const DropFileFormat& format : kFormats)
    if (format.names(upper)) return &format;
  return nullptr;
}

const DropFileFormat* DropFileFormatOf(DropFileKind kind) {
  for (const DropFileFormat& format : kFormats)
    if (format.kind == kind) return &format;
  return nullptr;
}

void ReadDropFile(Door& d) {
  if (const DropFileFormat* format = FindDropFileFormat(d.s.DropFilePath)) {
    format->read(d);
    return;
  }
  std::string known;
  for (const DropFileFormat& format : kFormats)
    known += (known.empty() ? "" : ", ") + std::string(format.name);
  TellStartupFailure(d, "the drop file " + FullPath(d.s.DropFilePath) + ", line 1 of " +
                            FullPath(d.s.CommandTail) + ", is of no known kind; its name must end in " +
                            known);
  d.console.Beep();
  d.console.SetColour(kLightGrey, kBlack);
  d.console.NewLine();
  for (const char* line :
       {"Configuration error!  You must specify the path to one of the following:",
        "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
        "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS"}) {
    d.console.Write(line);
    d.console.NewLine();
  }
  Delay(d, 3);
  throw DoorExit{d.exit_code.value_or(0)};
}

void WriteDropFile(Door& d) {
  const DropFileFormat* format = DropFileFormatOf(d.s.DropFileKind);
  if (format == nullptr) {
    ErrorBanner(d);
    d.console.PutCells(20, 20, "Error writing System File!!", Attribute(kLightGrey, kBlack));
    Delay(d, 4);
    return;
  }
  if (format->write != nullptr) format->write(d);
}

void ReportMissingDropFile(Door& d, int readerCode) {
  const Session& s = d.s;
  const std::string path = dropfiles::FindFileNoCase(s.DropFilePath);
  // USERINFO.DAT is read with the DOOR.SYS beside it, which may be the one missing.
  const bool beside = !s.SavedDropPath.empty() && s.SavedDropPath != s.DropFilePath;
  TellStartupFailure(d, "cannot read the drop file " + FullPath(path) +
                            (beside ? " (read with " + FullPath(s.SavedDropPath) + ")" : "") +
                            ": " + WhyUnreadable(path));
  d.console.ClearRows(1, 25);
  d.console.Beep();
  d.console.SetColour(kLightRed, kBlack);
  d.console.MoveCursor(19, 20);
  d.console.Write("Error reading System File!!");
  Delay(d, 4);
  ErrorReport(d, kErrFileNotFound, readerCode);
}

std::vector<std::string> ReadDropLines(Door& d, DropFileKind kind, size_t max_lines, bool strip,
                                       int readerCode) {
  d.s.DropFileKind = kind;
  std::vector<std::string> lines;
  const int err =
      dropfiles::ReadLinesFrom(dropfiles::FindFileNoCase(d.s.DropFilePath), max_lines, strip, lines);
  if (err == dropfiles::kNotOpened) ReportMissingDropFile(d, readerCode);
  if (err != 0) {
    TellStartupFailure(d, "cannot read the drop file " +
                              FullPath(dropfiles::FindFileNoCase(d.s.DropFilePath)) + ": " +
                              std::strerror(err));
    ErrorReport(d, ErrorCodeFromErrno(err), readerCode);
  }
  return lines;
}

}  // namespace kit
