// GTUSER.BBS, drop-file kind 9: one line of words separated by single blanks,
// the security level coded in its first character. Read only.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dropfiles/convert.h"
#include "dropfiles/dropfiles.h"
#include "core/text.h"

namespace dropfiles {

namespace {

constexpr size_t kBlanks = 9;

int32_t SecurityFromLetter(const std::string& line) {
  if (line.empty()) return 63;
  const int c = static_cast<unsigned char>(line[0]);
  if (c >= '0' && c <= '9') return 110 - c;
  if (c >= 'A' && c <= 'Z') return 117 - c;
  if (c >= 'a' && c <= 'z') return 123 - c;
  return 63;
}

}  // namespace

bool ParseGtuser(const std::vector<std::string>& lines, core::Session& s, const core::DateTime& now) {
  const std::string& line = convert::LineList(lines)(1);
  s.SecurityLevel = SecurityFromLetter(line);

  // The positions of the first nine blanks, each searched from the character
  // after the one before, the seventh from two characters after the sixth:
  // the word there is never empty, so a doubled blank is part of it.
  size_t blank[kBlanks];
  size_t from = 0;
  for (size_t k = 0; k < kBlanks; ++k) {
    if (k == 6) ++from;
    blank[k] = from <= line.size() ? line.find(' ', from) : std::string::npos;
    // Too few blanks: the words cannot be cut out.
    if (blank[k] == std::string::npos) return false;
    from = blank[k] + 1;
  }
  // Word k runs from blank k up to blank k+1.
  auto word = [&](size_t k) {
    return core::Trim(line.substr(blank[k - 1], blank[k] - blank[k - 1]));
  };

  s.FirstName = word(1);
  s.LastName = word(2);
  if (s.LastName == ";") s.LastName = " ";
  s.UserName = s.FirstName + " " + s.LastName;
  const std::string speed = word(4);
  if (const size_t comma = speed.find(','); comma != std::string::npos) {
    s.PortSpeed = speed.substr(0, comma);
    s.ConnectSpeed = speed.substr(comma + 1);
  } else {
    s.ConnectSpeed = speed;
  }
  if (speed.find("LOCAL") != std::string::npos) s.ConnectSpeed = "LOCAL";
  if (word(5) == "ANSI") s.AnsiGraphics = true;
  s.LastCallDate = word(6);
  const int16_t limit_a = core::TextToInt16(word(7));
  const int16_t limit_b = core::TextToInt16(word(8));
  s.LogonTime = std::string(convert::Right(line, 5));
  s.LogonMinute = convert::MinuteOfDay(s.LogonTime);

  // Not corrected for midnight, as the BBS's own count is not.
  const int64_t elapsed = int64_t{now.hour} * 60 + now.minute - s.LogonMinute;
  s.MinutesLeft = convert::ClampToInt16(std::min(limit_a, limit_b) - elapsed);
  s.ScreenDisplay = true;
  return true;
}

}  // namespace dropfiles
