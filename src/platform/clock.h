#ifndef FEEDBRIDGE_PLATFORM_CLOCK_H_
#define FEEDBRIDGE_PLATFORM_CLOCK_H_

#include <cstdint>
#include <string>

namespace feedbridge::platform {

// A wall-clock moment in the computer's local time zone.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int64_t nanos = 0;  // fraction of the second
};

// The current local time, to the resolution the system gives.
LocalTime localNow();

// The local zone's offset from UTC, in seconds east, at the given local
// wall-clock time (daylight saving decided by the system's zone rules).
int localUtcOffsetAt(int year, int month, int day, int hour, int minute, int second);

// "YYYY/MM/DD HH:MM:SS.mmm" (23 characters), the time stamp of a log line.
std::string logTimestamp(const LocalTime& t);
// "YYYY/MM/DD HH:MM:SS", the time stamp of a fatal line.
std::string fatalTimestamp(const LocalTime& t);
// "YYYY-MM-DD".
std::string isoDate(const LocalTime& t);
// "YYYY-MM-DD HH:MM:SS".
std::string isoDateTime(const LocalTime& t);

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_CLOCK_H_
