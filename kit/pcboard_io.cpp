// The PCBoard files inside a door. PCBOARD.SYS and USERS.SYS belong to this
// node and are replaced whole through a temporary file (the bytes after the
// record kept); the users file and the caller log are shared by every node,
// so only the caller's record is written, in place at its offset.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"
#include "dropfiles/fileio.h"
#include "kit/caller_line.h"
#include "kit/door.h"
#include "kit/dropfile_io.h"
#include "kit/errors.h"

namespace kit {

// The PCBoard formats and their file access.
using namespace dropfiles;  // NOLINT(google-build-using-namespace)

namespace {


// The silent end of a PCBoard start-up without a caller on the line.
[[noreturn]] void EndQuietly(Door& d) { throw kit::DoorExit{d.exit_code.value_or(0)}; }

// Builds the one-line failure message as what, the full path, then why; for example "cannot read
// the users file", the path and the strerror text joined by a space and a colon.
void TellFile(Door& d, const std::string& what, const std::string& path, const std::string& why) {
  kit::TellStartupFailure(d, what + " " + kit::FullPath(path) + ": " + why);
}

// USERS.SYS names its companions by taking its own nine letters off the
// path: /BBS/N2USERS.SYS sits beside /BBS/N2PCBOARD.SYS.
std::string InsteadOfUsersSys(const std::string& drop, const char* name) {
  // Takes the last nine characters off the path and appends the companion's name:
  // "/BBS/N2USERS.SYS" has 16 characters, so the first 7 ("/BBS/N2") are kept and "PCBOARD.SYS" is
  // added; a path shorter than nine characters yields the bare name.
  return drop.substr(0, drop.size() >= 9 ? drop.size() - 9 : 0) + name;
}

std::string PcboardSysBesideUsersSys(const Door& d) {
  return FindFileNoCase(InsteadOfUsersSys(d.s.DropFilePath, "PCBOARD.SYS"));
}

std::string PcboardSysPath(const Door& d) {
  // A PCBOARD.SYS door's drop file is PCBOARD.SYS itself; a USERS.SYS door finds it beside its
  // drop file.
  return d.s.DropFileKind == core::DropFileKind::kUsersSys ? PcboardSysBesideUsersSys(d) : FindFileNoCase(d.s.DropFilePath);
}

std::string UsersFile(const Door& d) { return FindDosPath(d.s.UsersFilePath); }

// Record numbers count from 1, so record 1 starts at offset 0 and record n at (n - 1) record
// sizes; both callers report a number below 1 before using the offset.
uint64_t UserOffset(const core::Session& s) { return uint64_t(s.UserRecord - 1) * kPcbUserSize; }

// The checks run in order: a record number below 1, then a read error, then a short read. Only a
// full record reaches the parser, along with `kind` (1 from ReadPcboardSys, 2 from ReadUsersSys).
void ReadUsersRecord(Door& d, int kind) {
  const std::string users = UsersFile(d);
  const std::string record = "no record " + std::to_string(d.s.UserRecord) + " for the caller";
  if (d.s.UserRecord < 1) {
    TellFile(d, "the users file", users, record);
    kit::ErrorReport(d, kErrBadRecordNumber, kLocReadUsersFile);
  }
  std::string rec;
  // Zero means success; a record past the end of the file reads short, not as an error.
  const int err = ReadFileBytes(users, UserOffset(d.s), kPcbUserSize, rec);
  if (err != 0) {
    TellFile(d, "cannot read the users file", users, std::strerror(err));
    kit::ErrorReport(d, kit::ErrorCodeFromErrno(err), kLocReadUsersFile);
  }
  // A record number past the end of the users file names nobody.
  if (rec.size() < kPcbUserSize) {
    TellFile(d, "the users file", users, record);
    kit::ErrorReport(d, kErrBadRecordNumber, kLocReadUsersFile);
  }
  ParsePcbUserRecord(rec, d.s, d.carried.pcb_user, kind);
}

// A zero result passes; any other errno-style value becomes the kit's error report at `location`.
void Check(Door& d, int err, int location) {
  if (err != 0) kit::ErrorReport(d, kit::ErrorCodeFromErrno(err), location);
}

// Each value is stored in one byte of the users record, so only 0 to 255 is accepted: 256 or -1 is
// refused.
bool FitsInByte(int32_t n) { return n >= 0 && n <= 255; }

// Writes the caller's users record, then PCBOARD.SYS in its hang-up or full form, then the caller
// log on hang-up, and last USERS.SYS for a USERS.SYS door.
void WritePcboard(Door& d) {
  core::Session& s = d.s;
  const core::DropFileKind kind = s.DropFileKind;
  const core::DateTime now = d.sys.Now();
  // Everything that can be refused is refused before the first byte goes out.
  if (!FitsInByte(s.SecurityLevel) || !FitsInByte(s.PageLength))
    kit::ErrorReport(d, kit::kErrOverflow, kLocWriteUsersFile);
  if (s.UserRecord < 1) kit::ErrorReport(d, kErrBadRecordNumber, kLocWriteUsersFile);

  // Only this caller's record is written, at its own offset, so other nodes' records in the shared
  // file stay as they are.
  Check(d, WriteBytesAt(UsersFile(d), UserOffset(s), FormatPcbUserRecord(s, d.carried.pcb_user)),
        kLocWriteUsersFile);

  const std::string pcbsys = PcboardSysPath(d);
  if (s.HangUpFlag) {
    // A hang-up replaces the full PCBOARD.SYS record with its hang-up form.
    Check(d, OverwriteStartAtomically(pcbsys, FormatPcboardSysHangUp(s)), kLocWritePcboardSys);
    // USERS.SYS doors log remote calls only.
    if (kind == core::DropFileKind::kPcboardSys || !s.LocalMode) {
      std::string log = s.CallerLogPath;
      // The node number is appended to the log's name: "CALLER" on node 3 becomes "CALLER3", while
      // node 0 or below keeps the bare name.
      if (s.NodeNumber > 0) log += std::to_string(s.NodeNumber);
      const std::string path = FindDosPath(log);
      // Each log line from CallerLogLines goes to the shared log through WriteAfterWholeRecords
      // with the record size kCallerLogRecord.
      for (const std::string& line : CallerLogLines(s, now))
        Check(d, WriteAfterWholeRecords(path, kCallerLogRecord, line), kLocWriteCallerLog);
    }
  } else {
    // The full form is built from the session together with the PCBOARD.SYS values carried over
    // from the read.
    Check(d, OverwriteStartAtomically(pcbsys, FormatPcboardSys(s, d.carried.pcboard_sys)),
          kLocWritePcboardSys);
  }

  // Only a USERS.SYS door rewrites its own drop file, with the values carried over from reading
  // it.
  if (kind == core::DropFileKind::kUsersSys)
    Check(d,
          OverwriteStartAtomically(FindFileNoCase(s.DropFilePath),
                                   FormatUsersSys(s, d.carried.users_sys, now)),
          kLocWriteUsersSys);
}

}  // namespace

// Picks PCBOARD.DAT's path: the PCBDAT variable if set, else beside USERS.SYS, else the drop file
// path with its last three characters replaced, so "/BBS/PCBOARD.SYS" becomes "/BBS/PCBOARD.DAT".
void ReadPcboardDat(Door& d) {
  core::Session& s = d.s;
  s.PcbDatPath = d.sys.GetEnv("PCBDAT");
  std::string path;
  if (!s.PcbDatPath.empty()) {
    path = FindDosPath(s.PcbDatPath);
  } else if (s.DropFileKind == core::DropFileKind::kUsersSys) {
    s.PcbDatPath = InsteadOfUsersSys(s.DropFilePath, "PCBOARD.DAT");
    path = FindFileNoCase(s.PcbDatPath);
  } else {
    // PCBOARD.SYS becomes PCBOARD.DAT, in whatever case the BBS wrote it.
    const std::string drop = core::Trim(s.DropFilePath);
    s.PcbDatPath = drop.substr(0, drop.size() >= 3 ? drop.size() - 3 : 0) + "DAT";
    path = FindFileNoCase(s.PcbDatPath);
  }
  std::vector<std::string> lines;
  const int err = ReadLinesFrom(path, kPcbDatLines, true, lines);
  // A file that could not be opened is reported as not found, with the reason WhyUnreadable gives;
  // other failures carry their errno.
  if (err == kNotOpened) {
    TellFile(d, "cannot read PCBOARD.DAT", path, kit::WhyUnreadable(path));
    kit::ErrorReport(d, kit::kErrFileNotFound, kLocReadPcboardDat);
  }
  if (err != 0) {
    TellFile(d, "cannot read PCBOARD.DAT", path, std::strerror(err));
    kit::ErrorReport(d, kit::ErrorCodeFromErrno(err), kLocReadPcboardDat);
  }
  // ParsePcboardDat fails when the file has too few lines to name the users file, which the users
  // record read depends on.
  if (!ParsePcboardDat(lines, s)) {
    TellFile(d, "PCBOARD.DAT", path, "too few lines to name the users file");
    kit::ErrorReport(d, kit::kErrInputPastEnd, kLocReadPcboardDat);
  }
}

// Reads the drop file, PCBOARD.DAT and the users record, in that order: PCBOARD.DAT names the
// users file that ReadUsersRecord opens.
void ReadPcboardSys(Door& d) {
  d.s.DropFileKind = core::DropFileKind::kPcboardSys;
  const std::string path = FindFileNoCase(d.s.DropFilePath);
  {
    // FdCloser closes the probe at the end of the block; a drop file that cannot be opened is
    // reported as missing, not as a read error.
    FdCloser probe{OpenForReading(path)};
    if (probe.fd < 0) ReportMissingDropFile(d, kLocReadPcboardSys);
  }
  std::string rec;
  if (const int err = ReadFileBytes(path, 0, kPcbSysSize, rec); err != 0) {
    TellFile(d, "cannot read the drop file", path, std::strerror(err));
    kit::ErrorReport(d, kit::ErrorCodeFromErrno(err), kLocReadPcboardSys);
  }
  // A cut-off record holds no call: report it rather than read beyond it.
  if (rec.size() < kPcbSysSize) {
    TellFile(d, "the drop file", path, "shorter than a PCBOARD.SYS record");
    kit::ErrorReport(d, kit::kErrInputPastEnd, kLocReadPcboardSys);
  }
  ParsePcboardSys(rec, d.s, d.carried.pcboard_sys, 1);
  // An empty connect speed means nobody is on the line: EndQuietly ends with the door's exit code,
  // or 0.
  if (d.s.ConnectSpeed.empty()) {
    TellFile(d, "the drop file", path, "no caller on the line (no connect speed)");
    EndQuietly(d);
  }
  ReadPcboardDat(d);
  ReadUsersRecord(d, 1);
}

// Here PCBOARD.SYS beside the drop file is read first, then PCBOARD.DAT and the users record, and
// USERS.SYS itself last.
void ReadUsersSys(Door& d) {
  core::Session& s = d.s;
  s.DropFileKind = core::DropFileKind::kUsersSys;
  std::string rec;
  // A missing PCBOARD.SYS reads as empty.
  const std::string pcbsys = PcboardSysBesideUsersSys(d);
  const int err = ReadFileBytes(pcbsys, 0, kPcbSysSize, rec);
  // Any failure to get a whole record (an error, nothing read, or a short read) shows a message on
  // the console, pauses and ends quietly; the sysop line gives the errno text, WhyUnreadable, or
  // "shorter", in that order.
  if (rec.size() < kPcbSysSize) {
    TellFile(d, "cannot read PCBOARD.SYS beside the drop file", pcbsys,
             err != 0 ? std::string(std::strerror(err))
             : rec.empty() ? kit::WhyUnreadable(pcbsys)
                           : std::string("shorter than a PCBOARD.SYS record"));
    d.console.Beep();
    d.console.Write("Error reading PCBOARD.SYS");
    d.console.NewLine();
    kit::Delay(d, 4);
    EndQuietly(d);
  }
  ParsePcboardSys(rec, s, d.carried.pcboard_sys, 2);
  if (s.ConnectSpeed.empty()) {
    TellFile(d, "PCBOARD.SYS", pcbsys, "no caller on the line (no connect speed)");
    EndQuietly(d);
  }
  ReadPcboardDat(d);
  ReadUsersRecord(d, 2);

  const std::string path = FindFileNoCase(s.DropFilePath);
  {
    FdCloser probe{OpenForReading(path)};
    if (probe.fd < 0) ReportMissingDropFile(d, kLocReadUsersSys);
  }
  if (const int read_err = ReadFileBytes(path, 0, kUsersSysLongSize, rec); read_err != 0) {
    TellFile(d, "cannot read the drop file", path, std::strerror(read_err));
    kit::ErrorReport(d, kit::ErrorCodeFromErrno(read_err), kLocReadUsersSys);
  }
  // The 16-bit value at offset 0 chooses the form: at least kUsersSysLongVersion needs the long
  // size, otherwise the short size. Only that many bytes reach the parser.
  const bool long_form = rec.size() >= 2 && convert::GetInt16(rec, 0) >= kUsersSysLongVersion;
  const size_t need = long_form ? kUsersSysLongSize : kUsersSysShortSize;
  if (rec.size() < need) {
    TellFile(d, "the drop file", path, "shorter than a USERS.SYS record");
    kit::ErrorReport(d, kit::kErrInputPastEnd, kLocReadUsersSys);
  }
  ParseUsersSys(std::string_view(rec).substr(0, need), s, d.carried.users_sys);
}

// Both writers share WritePcboard, which branches on the session's DropFileKind.
void WritePcboardSys(Door& d) { WritePcboard(d); }

void WriteUsersSys(Door& d) { WritePcboard(d); }

}  // namespace kit
