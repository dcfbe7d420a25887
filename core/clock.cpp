/*
 * Turns a DateTime into fixed-width date and time texts and a seconds-since-midnight count, and
 * formats a seconds-since-1970 moment with strftime.
 */
#include "core/clock.h"

#include <cstdio>
#include <ctime>

#include "core/key_path.h"

namespace core {

namespace {
std::string TwoDigits(int n) {
  char buf[8];
  // The remainder keeps two digits, so 123 gives "23", and a negative remainder is shown as "00".
  std::snprintf(buf, sizeof buf, "%02d", n % 100 < 0 ? 0 : n % 100);
  return buf;
}
}  // namespace

std::string DateText(const DateTime& t) {
  char buf[16];
  // The remainders bound every field, so even negative values fit the 16-byte buffer.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string TimeText(const DateTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string HourMinuteText(const DateTime& t) { return TwoDigits(t.hour) + ":" + TwoDigits(t.minute); }

ZOLT_KEY_PATH int32_t SecondsSinceMidnight(const DateTime& t) {
  // For example, 23:59:59 gives 86399.
  return t.hour * 3600 + t.minute * 60 + t.second;
}

std::string TimeStampText(int64_t seconds, const char* format, bool utc) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm tm {};
  if (utc)
    gmtime_r(&when, &tm);
  else
    localtime_r(&when, &tm);
  char buf[64];
  // strftime returns 0 when the text does not fit 64 bytes or comes out empty, and the result is
  // then an empty string.
  return std::strftime(buf, sizeof buf, format, &tm) ? buf : "";
}

}  // namespace core
