#include <windows.h>

#include "platform/clock.h"

namespace feedbridge::platform {

namespace {

int64_t fileTimeSeconds(const SYSTEMTIME& st, bool* ok) {
  FILETIME ft;
  *ok = SystemTimeToFileTime(&st, &ft) != 0;
  ULARGE_INTEGER v;
  v.LowPart = ft.dwLowDateTime;
  v.HighPart = ft.dwHighDateTime;
  return *ok ? static_cast<int64_t>(v.QuadPart / 10000000ULL) : 0;
}

// The offset in force now: the zone's bias and, while daylight saving time
// runs, its daylight bias (both in minutes west of UTC).
int currentOffset() {
  TIME_ZONE_INFORMATION tz;
  DWORD state = GetTimeZoneInformation(&tz);
  if (state == TIME_ZONE_ID_INVALID) return 0;
  LONG bias = tz.Bias;
  if (state == TIME_ZONE_ID_DAYLIGHT) bias += tz.DaylightBias;
  if (state == TIME_ZONE_ID_STANDARD) bias += tz.StandardBias;
  return static_cast<int>(-bias * 60);
}

}  // namespace

LocalTime localNow() {
  // The precise clock (Windows 8 on) gives the fraction to 100 ns; the SQL
  // log shows microseconds. Windows 7 lacks it and keeps the coarse clock.
  using PreciseClock = void(WINAPI*)(LPFILETIME);
  static const PreciseClock precise = reinterpret_cast<PreciseClock>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
  FILETIME now;
  if (precise != nullptr) {
    precise(&now);
  } else {
    GetSystemTimeAsFileTime(&now);
  }
  ULARGE_INTEGER ticks;  // 100 ns since 1601, UTC
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  SYSTEMTIME utc;
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&now, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &st)) {
    GetLocalTime(&st);
  }
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  // Zones differ from UTC by whole minutes: the fraction is UTC's.
  t.nanos = static_cast<int64_t>(ticks.QuadPart % 10000000ULL) * 100;
  return t;
}

int localUtcOffsetAt(int year, int month, int day, int hour, int minute, int second) {
  // The zone's rules for that year, so that a past date gets the daylight
  // saving dates that were in force then. The C runtime's mktime would use
  // the current year's rules and read TZ in its own format.
  if (year < 1601 || year > 30827) return currentOffset();
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = static_cast<WORD>(day);
  local.wHour = static_cast<WORD>(hour);
  local.wMinute = static_cast<WORD>(minute);
  local.wSecond = static_cast<WORD>(second);
  TIME_ZONE_INFORMATION rules;
  if (!GetTimeZoneInformationForYear(static_cast<USHORT>(year), nullptr, &rules)) {
    return currentOffset();
  }
  SYSTEMTIME utc;
  if (!TzSpecificLocalTimeToSystemTime(&rules, &local, &utc)) return currentOffset();
  bool localOk = false;
  bool utcOk = false;
  int64_t localSeconds = fileTimeSeconds(local, &localOk);
  int64_t utcSeconds = fileTimeSeconds(utc, &utcOk);
  if (!localOk || !utcOk) return currentOffset();
  return static_cast<int>(localSeconds - utcSeconds);
}

}  // namespace feedbridge::platform
