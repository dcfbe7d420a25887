// The calendar time of the machine as the door sees it, and its texts.
#pragma once

#include <cstdint>
#include <string>

namespace core {

struct DateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Texts of the clock, as the drop files, the kit and the game write them.
std::string DateText(const DateTime& t);  // "mm-dd-yyyy"
std::string TimeText(const DateTime& t);  // "hh:mm:ss"
std::string HourMinuteText(const DateTime& t);  // "hh:mm"
int32_t SecondsSinceMidnight(const DateTime& t);
// A moment in seconds since 1970 as strftime's `format` writes it, in local
// time or, with utc, in UTC: what the league's files and logs stamp.
std::string TimeStampText(int64_t seconds, const char* format, bool utc = false);

}  // namespace core
