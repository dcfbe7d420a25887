// Conversions shared by the drop-file readers and writers: picking pieces out
// of a line the way the BBS's own tools count characters (1-based, never past
// the end), numbers and flags in the forms the BBS packages write them, and
// fixed-width fields of the binary records.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace dropfiles::convert {

// Characters first..first+count-1 (1-based), as far as they exist.
inline std::string_view Mid(std::string_view text, size_t first,
                            size_t count = std::string_view::npos) {
  if (first == 0 || first > text.size()) return {};
  return text.substr(first - 1, count);
}

inline std::string_view Left(std::string_view text, size_t count) { return text.substr(0, count); }

inline std::string_view Right(std::string_view text, size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return core::Upper(a) == core::Upper(b);
}

inline int16_t ClampToInt16(int64_t n) {
  if (n < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  if (n > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(n);
}

// Whether the text, blanks stripped, is exactly "Y".
inline bool IsY(std::string_view text) { return core::Trim(text) == "Y"; }

// "hh:mm" as minutes since midnight: the number of the first two characters
// times 60 plus the number of the last two, whatever lies between.
inline int16_t MinuteOfDay(std::string_view time) {
  return ClampToInt16(int64_t{core::TextToInt16(Left(time, 2))} * 60 +
                      core::TextToInt16(Right(time, 2)));
}

// The serial port of a port text such as "COM2:": the number after its first
// three characters.
inline int16_t PortNumber(std::string_view text) { return core::TextToInt16(Mid(text, 4)); }

// Numbers as drop-file writers put them: plain, or with the blank that a
// number not below zero gets where a format asks for it.
inline std::string Number(int64_t n) { return std::to_string(n); }
inline std::string NumberWithBlank(int64_t n) { return core::NumberText(n); }

inline std::string YesNo(bool on) { return on ? "Y" : "N"; }

// Line n (1-based) of what a reader read; lines past the end read as empty.
class LineList {
 public:
  explicit LineList(const std::vector<std::string>& lines) : lines_(lines) {}
  const std::string& operator()(size_t n) const {
    static const std::string kMissing;
    return n >= 1 && n <= lines_.size() ? lines_[n - 1] : kMissing;
  }
  int16_t Num16(size_t n) const { return core::TextToInt16((*this)(n)); }
  int32_t Num32(size_t n) const { return core::TextToNumber((*this)(n)); }

 private:
  const std::vector<std::string>& lines_;
};

// Fixed-width text of a record: cut to the width or padded with blanks.
inline std::string Fixed(std::string_view text, size_t width) {
  std::string out(Left(text, width));
  out.resize(width, ' ');
  return out;
}

// Little-endian numbers of the binary records; the record must hold them.
inline int16_t GetInt16(std::string_view rec, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(rec[at]) |
                                                    static_cast<uint8_t>(rec[at + 1]) << 8));
}
inline int32_t GetInt32(std::string_view rec, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(rec[at + i])} << (8 * i);
  return static_cast<int32_t>(v);
}
inline uint8_t GetByte(std::string_view rec, size_t at) { return static_cast<uint8_t>(rec[at]); }

inline void PutInt16(std::string& rec, size_t at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);  // the low 16 bits go in
  rec[at] = static_cast<char>(v & 0xff);
  rec[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
inline void PutInt32(std::string& rec, size_t at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) rec[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
inline void PutByte(std::string& rec, size_t at, int32_t value) {
  rec[at] = static_cast<char>(static_cast<uint32_t>(value) & 0xff);
}
inline void PutText(std::string& rec, size_t at, size_t width, std::string_view text) {
  rec.replace(at, width, Fixed(text, width));
}

}  // namespace dropfiles::convert
