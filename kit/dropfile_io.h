// The drop files inside a door: which format the configured path names, the
// reading of it at start-up and the writing back at the end, with the error
// report when the file cannot be read or written. The formats themselves are
// pure parse and format pairs in dropfiles/.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "kit/door.h"

namespace kit {

// One drop-file format as the door handles it. `read` fills the session from
// the file at DropFilePath; `write` puts it back (nullptr: the BBS's file
// stays as it wrote it).
struct DropFileFormat {
  const char* name;  // as the sysop writes it, upper case
  core::DropFileKind kind;
  bool (*names)(std::string_view upper_path);  // the configured path names this format
  void (*read)(Door& d);
  void (*write)(Door& d);
};

// The format whose name the path ends with, or nullptr.
const DropFileFormat* FindDropFileFormat(std::string_view path);
// The format of a kind, or nullptr for none.
const DropFileFormat* DropFileFormatOf(core::DropFileKind kind);

// Start-up: reads the drop file the configuration names; a path that names
// no format ends start-up with the list of the formats on the local screen.
void ReadDropFile(Door& d);
// The end of a session: the drop file goes back to the BBS when its format
// is written back.
void WriteDropFile(Door& d);

// Where the drop-file code raises an error: the reader codes of a missing
// file, and the locations of read and write errors in TSLINK.ERR.
enum DropLocation : int {
  kLocReadCallinfo = 20,
  kLocWriteCallinfo = 21,
  kLocReadDorinfo = 40,
  kLocWriteDorinfo = 41,
  kLocReadGtuser = 45,
  kLocReadPcboardSys = 50,
  kLocReadTribbs = 73,
  kLocWriteTribbs = 74,
  kLocReadUserinfo = 75,
  kLocWriteUserinfo = 76,
  kLocReadSfdoors = 120,
  kLocWriteSfdoors = 121,
  kLocReadChain = 130,
  kLocReadPcboardDat = 141,
  kLocReadUsersFile = 142,
  kLocReadUsersSys = 143,
  kLocWriteUsersFile = 144,
  kLocWritePcboardSys = 145,
  kLocWriteUsersSys = 146,
  kLocWriteCallerLog = 147,
  kLocReadDoor32Sys = 150,
};

// "Error reading System File!!" on the local screen, the pause, and the error
// report of a missing drop file (error 53 with the reader code).
[[noreturn]] void ReportMissingDropFile(Door& d, int readerCode);

// The common reading step of every line-oriented reader: sets DropFileKind,
// reports a missing file and returns the lines read, at most max_lines (a
// reader takes a missing line as empty; DOOR.SYS tells its forms by the count).
std::vector<std::string> ReadDropLines(Door& d, core::DropFileKind kind, size_t max_lines,
                                       bool strip, int readerCode);

// The PCBoard files, which read and write several files each (kit/pcboard_io.cpp).
void ReadPcboardSys(Door& d);
void ReadUsersSys(Door& d);
void ReadPcboardDat(Door& d);
void WritePcboardSys(Door& d);
void WriteUsersSys(Door& d);

}  // namespace kit
