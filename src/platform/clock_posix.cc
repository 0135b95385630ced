/*
 * Reads the system clock and zone rules through the C library, converting between its years since
 * 1900 and months from 0 and LocalTime's calendar numbers.
 */
#include <sys/time.h>
#include <time.h>

#include "platform/clock.h"

namespace feedbridge::platform {

LocalTime localNow() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.nanos = ts.tv_nsec;
  return t;
}

int localUtcOffsetAt(int year, int month, int day, int hour, int minute, int second) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 makes mktime work out daylight saving itself; 0 would declare standard time and shift a
  // summer time.
  tm.tm_isdst = -1;
  time_t when = mktime(&tm);
  if (when == static_cast<time_t>(-1)) {
    // Outside the range the system can place; fall back to the current offset.
    time_t now = time(nullptr);
    localtime_r(&now, &tm);
    return static_cast<int>(tm.tm_gmtoff);
  }
  struct tm back;
  localtime_r(&when, &back);
  return static_cast<int>(back.tm_gmtoff);
}

}  // namespace feedbridge::platform
