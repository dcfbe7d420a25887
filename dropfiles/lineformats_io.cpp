// The line-oriented drop files inside a door: each reader reads DropFilePath
// with its line limit and reader code and maps the lines; each writer puts
// the file back whole, under the name the reader found it by.
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "kit/door.h"

namespace dropfiles {

namespace {

void WriteBack(kit::Door& d, const std::vector<std::string>& lines, int location) {
  const int err = WriteLinesAtomically(FindFileNoCase(d.s.DropFilePath), lines);
  if (err != 0) kit::ErrorReport(d, kit::ErrorCodeFromErrno(err), location);
}

}  // namespace

void ReadDoorSys(kit::Door& d) {
  ParseDoorSys(ReadDropLines(d, 3, kDoorSysLines, true, kit::kLocReadDoorSys), d.s, d.sys.Now());
}

void WriteDoorSys(kit::Door& d) { WriteBack(d, FormatDoorSys(d.s), kit::kLocWriteDoorSys); }

void ReadCallinfo(kit::Door& d) {
  ParseCallinfo(ReadDropLines(d, 4, kCallinfoLines, true, kLocReadCallinfo), d.s, d.sys.Now());
}

void WriteCallinfo(kit::Door& d) { WriteBack(d, FormatCallinfo(d.s), kLocWriteCallinfo); }

void ReadChain(kit::Door& d) {
  ParseChain(ReadDropLines(d, 5, kChainLines, true, kLocReadChain), d.s, d.sys.Now());
}

void ReadDorinfo(kit::Door& d) {
  ParseDorinfo(ReadDropLines(d, 6, kDorinfoLines, true, kLocReadDorinfo), d.s, d.sys.Now());
}

void WriteDorinfo(kit::Door& d) { WriteBack(d, FormatDorinfo(d.s), kLocWriteDorinfo); }

void ReadSfdoors(kit::Door& d) {
  ParseSfdoors(ReadDropLines(d, 7, kSfdoorsLines, true, kLocReadSfdoors), d.s, d.sys.Now());
}

void WriteSfdoors(kit::Door& d) { WriteBack(d, FormatSfdoors(d.s), kLocWriteSfdoors); }

void ReadUserinfo(kit::Door& d) {
  ParseUserinfo(ReadDropLines(d, 8, kUserinfoLines, true, kLocReadUserinfo), d.s, d.sys.Now());
}

void WriteUserinfo(kit::Door& d) { WriteBack(d, FormatUserinfo(d.s), kLocWriteUserinfo); }

void ReadGtuser(kit::Door& d) {
  const std::vector<std::string> lines = ReadDropLines(d, 9, kGtuserLines, true, kLocReadGtuser);
  // A line with too few blanks has no words to cut out.
  if (!ParseGtuser(lines, d.s, d.sys.Now()))
    kit::ErrorReport(d, kit::kErrIllegalFunctionCall, kLocReadGtuser);
}

void ReadTribbs(kit::Door& d) {
  ParseTribbs(ReadDropLines(d, 10, kTribbsLines, false, kLocReadTribbs), d.s, d.sys.Now());
}

void WriteTribbs(kit::Door& d) { WriteBack(d, FormatTribbs(d.s), kLocWriteTribbs); }

}  // namespace dropfiles
