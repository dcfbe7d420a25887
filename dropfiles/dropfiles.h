// BBS drop files: finding them on a case-sensitive file system, reading their
// lines, writing them back whole, and the readers and writers of each format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/door.h"
#include "kit/platform.h"
#include "kit/session.h"

namespace dropfiles {

// The path as written when it names an existing file; otherwise the entry of
// its directory whose name matches its file name regardless of case; otherwise
// the path as written.
std::string FindFileNoCase(const std::string& path);

// The file called `name` in the directory of `path`, found regardless of case.
std::string PathBeside(const std::string& path, std::string_view name);

// Splits file contents into lines ended by CR LF or a bare LF (a lone CR ends
// a line too); at most max_lines, each stripped of blanks on both sides when
// strip is set. Lines past the end of the contents are not added.
std::vector<std::string> SplitDropLines(std::string_view contents, size_t max_lines, bool strip);

// Writes the lines, each followed by CR LF, through a temporary file beside
// `path` renamed over it, so the BBS never finds a half-written file.
// Returns 0 on success, else the errno of the failure.
int WriteLinesAtomically(const std::string& path, const std::vector<std::string>& lines);

// The common reading step of every line-oriented reader: sets DropFileKind,
// reports a missing file ("Error reading System File!!", error 53 with the
// reader code) and returns exactly max_lines entries (empty past the end).
std::vector<std::string> ReadDropLines(kit::Door& d, int kind, size_t max_lines, bool strip,
                                       int readerCode);

// DOOR.SYS, kind 3: the mapping of its lines to the session record, and back.
void ParseDoorSys(const std::vector<std::string>& lines, kit::Session& s, const kit::DateTime& now);
std::vector<std::string> FormatDoorSys(const kit::Session& s);
void ReadDoorSys(kit::Door& d);
void WriteDoorSys(kit::Door& d);

}  // namespace dropfiles
