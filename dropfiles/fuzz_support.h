// Shared body of the drop-file fuzz targets: the bytes go through the same
// splitting and mapping a reader applies, then through the writer; whatever
// the writer gives must read back to the very same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/dropfiles.h"

namespace dropfiles::fuzz {

inline const core::DateTime kNow{1993, 12, 24, 21, 20, 0, 0};

// A broken property stops the run, and the fuzzer keeps the input.
inline void Require(bool ok) {
  if (!ok) __builtin_trap();
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return size == 0 ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(data), size);
}

// A line that held a line end would shift every line after it.
inline std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    Require(line.find_first_of("\r\n") == std::string::npos);
    out += line;
    out += "\r\n";
  }
  return out;
}

template <typename Parse>
core::Session ParseText(std::string_view bytes, size_t max_lines, bool strip, const char* path,
                       Parse parse) {
  std::vector<std::string> lines = SplitDropLines(bytes, max_lines, strip);
  Require(lines.size() <= max_lines);
  core::Session s;
  s.DropFilePath = path;
  parse(lines, s, kNow);
  // As start-up leaves it, for a session that used no time.
  s.LocalMode = s.ConnectSpeed == "LOCAL";
  s.MinutesLeftNow = s.MinutesLeft;
  return s;
}

// Read and write, then read what was written and write it again: after
// `settle` such rounds the file no longer changes (0: not checked, for a
// format whose reader rebuilds a line differently each time it reads it).
// Every reading starts from a fresh session and a fresh carried part.
template <typename Part>
void LineFormat(const uint8_t* data, size_t size, size_t max_lines, bool strip, const char* path,
                void (*parse)(const std::vector<std::string>&, core::Session&, Part&,
                              const core::DateTime&),
                std::vector<std::string> (*format)(const core::Session&, const Part&),
                int settle) {
  auto read_and_write = [&](std::string_view bytes) {
    Part carried;
    const core::Session s = ParseText(
        bytes, max_lines, strip, path,
        [&](const std::vector<std::string>& lines, core::Session& t, const core::DateTime& now) {
          parse(lines, t, carried, now);
        });
    return Join(format(s, carried));
  };
  std::string written = read_and_write(Bytes(data, size));
  Require(SplitDropLines(written, max_lines + 1, false).size() <= max_lines);
  for (int round = 0; round < settle; ++round) {
    const std::string again = read_and_write(written);
    if (round == settle - 1) Require(again == written);
    written = again;
  }
}

}  // namespace dropfiles::fuzz
