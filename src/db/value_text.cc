#include "db/value_text.h"

#include <charconv>
#include <cstdio>

#include "platform/clock.h"

namespace feedbridge::db {

std::string doubleText(double value) {
  // to_chars in fixed form without a precision gives the shortest text that
  // round-trips, in positional notation.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "NaN";
  return std::string(buf, end);
}

std::string dateTimeText(const DateTimeValue& v) {
  if (v.year == 0 && v.month == 0 && v.day == 0 && v.hour == 0 && v.minute == 0 &&
      v.second == 0 && v.nanos == 0) {
    return "0001-01-01T00:00:00Z";
  }
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", v.year, v.month, v.day,
                        v.hour, v.minute, v.second);
  std::string text(buf, static_cast<size_t>(n));
  if (v.nanos != 0) {
    std::snprintf(buf, sizeof buf, "%09lld", static_cast<long long>(v.nanos));
    std::string frac(buf);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    text += "." + frac;
  }
  int offset = platform::localUtcOffsetAt(v.year, v.month, v.day, v.hour, v.minute, v.second);
  if (offset == 0) {
    text += "Z";
  } else {
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, offset / 3600, (offset / 60) % 60);
    text += buf;
  }
  return text;
}

std::string timeText(bool negative, unsigned hours, unsigned minutes, unsigned seconds,
                     unsigned long microseconds) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%s%02u:%02u:%02u", negative ? "-" : "", hours, minutes,
                        seconds);
  std::string text(buf, static_cast<size_t>(n));
  if (microseconds != 0) {
    std::snprintf(buf, sizeof buf, ".%06lu", microseconds);
    text += buf;
  }
  return text;
}

namespace {

// Writes `v` with `prec` implied fraction digits, dropping trailing zeros of
// the fraction (and the point when nothing is left).
std::string fracText(uint64_t v, int prec) {
  std::string digits = std::to_string(v);
  if (static_cast<int>(digits.size()) <= prec) {
    digits.insert(0, static_cast<size_t>(prec) + 1 - digits.size(), '0');
  }
  std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(prec));
  std::string frac = digits.substr(digits.size() - static_cast<size_t>(prec));
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return frac.empty() ? whole : whole + "." + frac;
}

}  // namespace

std::string durationText(int64_t nanos) {
  bool negative = nanos < 0;
  uint64_t u = negative ? static_cast<uint64_t>(-(nanos + 1)) + 1 : static_cast<uint64_t>(nanos);
  std::string text;
  if (u < 1000000000ULL) {
    if (u == 0) return "0s";
    if (u < 1000ULL) {
      text = std::to_string(u) + "ns";
    } else if (u < 1000000ULL) {
      text = fracText(u, 3) + "µs";
    } else {
      text = fracText(u, 6) + "ms";
    }
  } else {
    uint64_t secondsNanos = u % 60000000000ULL;
    uint64_t totalMinutes = u / 60000000000ULL;
    text = fracText(secondsNanos, 9) + "s";
    if (totalMinutes > 0) {
      uint64_t hours = totalMinutes / 60;
      text = std::to_string(totalMinutes % 60) + "m" + text;
      if (hours > 0) text = std::to_string(hours) + "h" + text;
    }
  }
  return negative ? "-" + text : text;
}

}  // namespace feedbridge::db
