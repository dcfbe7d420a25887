// BBS drop files: finding them on a case-sensitive file system, reading their
// lines, writing them back whole, and the readers and writers of each format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/session.h"
#include "dropfiles/carried.h"

namespace dropfiles {

// The path as written when it names an existing file; otherwise the entry of
// its directory whose name matches its file name regardless of case; otherwise
// the path as written.
std::string FindFileNoCase(const std::string& path);

// Every part of the path found regardless of case (parts that exist as
// written are kept; from the first part that matches nothing the rest stays
// as written).
std::string FindPathNoCase(const std::string& path);

// A DOS path written inside a BBS file (C:\PCB\MAIN\USERS) as a path here:
// backslashes become slashes, a leading drive letter and colon are dropped
// (so C:\PCB\MAIN\USERS is /PCB/MAIN/USERS and C:USERS is USERS in the current
// directory), then every part is found regardless of case. A path that is
// already a Linux path comes through the same rule unchanged.
std::string FindDosPath(const std::string& dos_path);

// Splits file contents into lines ended by CR LF or a bare LF (a lone CR ends
// a line too); at most max_lines, each stripped of blanks on both sides when
// strip is set. Lines past the end of the contents are not added.
std::vector<std::string> SplitDropLines(std::string_view contents, size_t max_lines, bool strip);

// Writes the lines, each followed by CR LF, through a temporary file beside
// `path` renamed over it, so the BBS never finds a half-written file.
// Returns 0 on success, else the errno of the failure.
int WriteLinesAtomically(const std::string& path, const std::vector<std::string>& lines);

// The bytes of a file from offset on, at most count of them (fewer at its
// end). Returns 0 on success, else the errno of the failure.
int ReadFileBytes(const std::string& path, uint64_t offset, size_t count, std::string& out);

// The bytes as the whole file, through a temporary file and a rename.
int WriteBytesAtomically(const std::string& path, std::string_view bytes);

// The bytes over the start of the file, whatever follows them kept, the file
// replaced through a temporary file and a rename.
int OverwriteStartAtomically(const std::string& path, std::string_view head);

// The bytes written in place at the offset of an existing file that other
// nodes share (a users file): only that record is touched.
int WriteBytesAt(const std::string& path, uint64_t offset, std::string_view bytes);

// The bytes written in place after the whole records of the file (created
// when missing): a caller log of 130 bytes gets them at offset 128.
int WriteAfterWholeRecords(const std::string& path, size_t record_size, std::string_view bytes);

// Lines each line-oriented reader reads at most.
constexpr size_t kDoorSysLines = 52;
constexpr size_t kCallinfoLines = 36;
constexpr size_t kChainLines = 29;
constexpr size_t kDorinfoLines = 13;
constexpr size_t kSfdoorsLines = 33;
constexpr size_t kUserinfoLines = 19;
constexpr size_t kGtuserLines = 1;
constexpr size_t kTribbsLines = 18;

// Each format as a pure pair: ParseXxx maps the lines a reader read (as many
// as its limit, stripped or not as the format says, empty past the end of a
// short file) into the session record, and what the session does not use into
// the format's carried part (dropfiles/carried.h); FormatXxx gives the lines
// its writer puts back from both. The kit reads and writes the files with them
// (kit/dropfile_io.h).

// DOOR.SYS, kind 3: the mapping of its lines to the session record, and back.
void ParseDoorSys(const std::vector<std::string>& lines, core::Session& s, DoorSysCarried& carried,
                  const core::DateTime& now);
std::vector<std::string> FormatDoorSys(const core::Session& s, const DoorSysCarried& carried);

// CALLINFO.BBS, kind 4.
void ParseCallinfo(const std::vector<std::string>& lines, core::Session& s,
                   CallinfoCarried& carried, const core::DateTime& now);
std::vector<std::string> FormatCallinfo(const core::Session& s, const CallinfoCarried& carried);

// CHAIN.TXT, kind 5: read only, the BBS's file is left as it wrote it.
void ParseChain(const std::vector<std::string>& lines, core::Session& s, const core::DateTime& now);

// DORINFOx.DEF, kind 6: the node comes from the file name in DropFilePath.
void ParseDorinfo(const std::vector<std::string>& lines, core::Session& s, DorinfoCarried& carried,
                  const core::DateTime& now);
std::vector<std::string> FormatDorinfo(const core::Session& s, const DorinfoCarried& carried);

// SFDOORS.DAT, kind 7. Line 16 is carried as the plain number read and
// written back as it is, so an untouched session returns what it read.
void ParseSfdoors(const std::vector<std::string>& lines, core::Session& s, SfdoorsCarried& carried,
                  const core::DateTime& now);
std::vector<std::string> FormatSfdoors(const core::Session& s, const SfdoorsCarried& carried);

// USERINFO.DAT, kind 8: read after the DOOR.SYS beside it, over its values.
void ParseUserinfo(const std::vector<std::string>& lines, core::Session& s,
                   UserinfoCarried& carried, const core::DateTime& now);
std::vector<std::string> FormatUserinfo(const core::Session& s, const UserinfoCarried& carried);

// GTUSER.BBS, kind 9: one line of words; read only. False when the line has
// fewer than the nine blanks its words need (the record is then partly set
// and the reader ends in the error report).
bool ParseGtuser(const std::vector<std::string>& lines, core::Session& s, const core::DateTime& now);

// TRIBBS.SYS, kind 10: lines are not stripped except where the format says.
void ParseTribbs(const std::vector<std::string>& lines, core::Session& s, TribbsCarried& carried,
                 const core::DateTime& now);
std::vector<std::string> FormatTribbs(const core::Session& s, const TribbsCarried& carried);

// DOOR32.SYS, kind 11: read only. Besides the caller it names the caller's
// line: comm type 0 (local), 1 (serial, the handle is the COM port) or 2
// (telnet, the handle is the socket descriptor the BBS handed the door).
constexpr size_t kDoor32SysLines = 11;
struct Door32Line {
  std::optional<int> comm_type;   // none when line 1 is no 0, 1 or 2
  std::optional<int64_t> handle;  // none when line 2 is no whole number
  // The package that wrote it (line 4) hands the door its own relay of the
  // caller, telnet already decoded, rather than the caller's connection.
  bool relayed = false;
};
Door32Line ParseDoor32Sys(const std::vector<std::string>& lines, core::Session& s,
                          const core::DateTime& now);

// PCBoard, kinds 1 (PCBOARD.SYS) and 2 (USERS.SYS): binary records kept whole
// in their carried parts (PcboardSysCarried, PcbUserCarried, UsersSysCarried)
// so that every byte not named goes back exactly as read.
constexpr size_t kPcbSysSize = 128;
constexpr size_t kPcbUserSize = 400;
constexpr size_t kUsersSysShortSize = 258;
constexpr size_t kUsersSysLongSize = 285;
constexpr int kUsersSysLongVersion = 1500;
constexpr size_t kPcbDatLines = 119;
constexpr size_t kCallerLogRecord = 64;

// The parsers take records of any length: missing bytes read as NUL, and the
// kept image always has the record's full size.
void ParsePcboardSys(std::string_view record, core::Session& s, PcboardSysCarried& carried,
                     int kind);
void ParsePcbUserRecord(std::string_view record, core::Session& s, PcbUserCarried& carried,
                        int kind);
void ParseUsersSys(std::string_view record, core::Session& s, UsersSysCarried& carried);
// Lines of PCBOARD.DAT (stripped); false when fewer than 119 lines are there.
bool ParsePcboardDat(const std::vector<std::string>& lines, core::Session& s);

// The images as the writers put them back. Byte fields take the low 8 bits:
// WritePcboardSys and WriteUsersSys refuse values that do not fit first.
// PCBOARD.SYS without a hang-up, and when the caller logged off.
std::string FormatPcboardSys(const core::Session& s, const PcboardSysCarried& carried);
std::string FormatPcboardSysHangUp(const core::Session& s);
std::string FormatPcbUserRecord(const core::Session& s, const PcbUserCarried& carried);
std::string FormatUsersSys(const core::Session& s, const UsersSysCarried& carried,
                           const core::DateTime& now);
// The four 64-byte caller-log lines (62 characters and CR LF each).
std::vector<std::string> CallerLogLines(const core::Session& s, const core::DateTime& now);
// The day number PCBoard stores for a date; only its low 16 bits are kept.
int32_t PcbDayNumber(int year, int month, int day);


}  // namespace dropfiles
