#include <windows.h>

#include <ctime>

#include "platform/clock.h"

namespace feedbridge::platform {

LocalTime localNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  t.nanos = static_cast<int64_t>(st.wMilliseconds) * 1000000;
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
  tm.tm_isdst = -1;
  __time64_t when = _mktime64(&tm);
  if (when == -1) when = _time64(nullptr);
  struct tm utc;
  _gmtime64_s(&utc, &when);
  utc.tm_isdst = tm.tm_isdst;
  __time64_t asLocal = _mktime64(&utc);
  return static_cast<int>(when - asLocal);
}

}  // namespace feedbridge::platform
