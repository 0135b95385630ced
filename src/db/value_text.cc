/*
 * Turns column values and durations into text. One function maps a server type code to a
 * conversion rule, but it does not call the formatters itself. The formatters are independent of
 * each other and keep no state. Only the date and time text depends on something outside its
 * arguments, the local zone's offset at that moment.
 */
#include "db/value_text.h"

#include <mysql.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/clock.h"

namespace feedbridge::db {

// On failure `rule` is left as the caller set it, so the returned Error must be checked first.
Error textRuleFor(int typeCode, TextRule* rule) {
  switch (typeCode) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
      *rule = TextRule::kInteger;
      return Error();
    case MYSQL_TYPE_FLOAT:
      *rule = TextRule::kFloat;
      return Error();
    case MYSQL_TYPE_DOUBLE:
      *rule = TextRule::kDouble;
      return Error();
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
      *rule = TextRule::kDateTime;
      return Error();
    case MYSQL_TYPE_TIME:
      *rule = TextRule::kTime;
      return Error();
    // Decimals share the rule of strings, not that of doubles: a double carries at most 17
    // significant digits, while a DECIMAL can hold more.
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_NULL:
      *rule = TextRule::kBytes;
      return Error();
    default:
      return Error("Unknown FieldType " + std::to_string(typeCode));
  }
}

std::string doubleText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "+Inf";
  // The scientific form of to_chars without a precision carries the fewest
  // significant digits that read back as the same value; they are then
  // placed by the exponent and padded with zeros. (The fixed form would
  // print every digit of the exact binary value instead: 2^56 would read
  // 72057594037927936, not 72057594037927940.)
  char buf[64];
  // The longest output has 24 characters, as in -2.2250738585072014e-308, so the buffer cannot run
  // out.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";
  std::string_view sci(buf, static_cast<size_t>(end - buf));
  size_t e = sci.find('e');
  std::string text;
  std::string digits;
  // Splits the mantissa into sign and bare digits: "-1.225e+01" leaves "-" in `text` and "1225" in
  // `digits`. Negative zero keeps its sign this way.
  for (char c : sci.substr(0, e)) {
    if (c == '-') {
      text.push_back('-');
    } else if (c != '.') {
      digits.push_back(c);
    }
  }
  int exponent = 0;
  std::string_view exp = sci.substr(e + 1);
  // from_chars accepts a minus sign but no plus sign.
  if (exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);

  // The value is 0.d1d2d3... times 10^(exponent + 1).
  int point = exponent + 1;
  int count = static_cast<int>(digits.size());
  // `point` is the number of digits before the decimal point. 1e-7 has point -6 and gets six zeros
  // after "0."; 2^56 has 16 digits and point 17, so one zero is appended; 12.25 has point 2 and is
  // split after "12".
  if (point <= 0) {
    text.append("0.").append(static_cast<size_t>(-point), '0').append(digits);
  } else if (point >= count) {
    text.append(digits).append(static_cast<size_t>(point - count), '0');
  } else {
    text.append(digits, 0, static_cast<size_t>(point))
        .append(".")
        .append(digits, static_cast<size_t>(point));
  }
  return text;
}

std::string dateTimeText(const DateTimeValue& v) {
  // All fields must be zero for this fixed text. It is returned before the zone lookup, so it ends
  // in Z in any zone.
  if (v.year == 0 && v.month == 0 && v.day == 0 && v.hour == 0 && v.minute == 0 && v.second == 0 &&
      v.nanos == 0) {
    return "0001-01-01T00:00:00Z";
  }
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", v.year, v.month, v.day,
                        v.hour, v.minute, v.second);
  std::string text(buf, static_cast<size_t>(n));
  if (v.nanos != 0) {
    // The padding to nine digits keeps the place value: 5000000 becomes "005000000" and, once
    // trimmed, ".005".
    std::snprintf(buf, sizeof buf, "%09lld", static_cast<long long>(v.nanos));
    std::string frac(buf);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    text += "." + frac;
  }
  // The offset is asked for this very date and time, since daylight saving can change it within a
  // year.
  int offset = platform::localUtcOffsetAt(v.year, v.month, v.day, v.hour, v.minute, v.second);
  if (offset == 0) {
    text += "Z";
  } else {
    char sign = offset < 0 ? '-' : '+';
    // The sign is taken off before dividing, so that hours and minutes both come out positive.
    // 19800 seconds give +05:30.
    if (offset < 0) offset = -offset;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, offset / 3600, (offset / 60) % 60);
    text += buf;
  }
  return text;
}

std::string timeText(bool negative, unsigned hours, unsigned minutes, unsigned seconds,
                     unsigned long microseconds) {
  char buf[64];
  // %02u is a minimum width, so 838 hours are printed in full.
  int n = std::snprintf(buf, sizeof buf, "%s%02u:%02u:%02u", negative ? "-" : "", hours, minutes,
                        seconds);
  std::string text(buf, static_cast<size_t>(n));
  if (microseconds != 0) {
    // Unlike in dateTimeText, trailing zeros stay: 400 microseconds give ".000400".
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
    // Pads to one digit more than `prec`, so that the whole part is never empty: 5000000 with 9
    // fraction digits becomes "0005000000" and then "0.005".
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
  // Adding 1 before the negation avoids overflow for the smallest int64_t, whose positive
  // counterpart does not fit the type.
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
    // 65003000000 splits into 1 minute and 5003000000 ns, which gives "1m5.003s".
    uint64_t secondsNanos = u % 60000000000ULL;
    uint64_t totalMinutes = u / 60000000000ULL;
    text = fracText(secondsNanos, 9) + "s";
    if (totalMinutes > 0) {
      uint64_t hours = totalMinutes / 60;
      // Minutes are written even when they are 0 under a full hour, as in "2h0m0s". Hours are not
      // folded into days.
      text = std::to_string(totalMinutes % 60) + "m" + text;
      if (hours > 0) text = std::to_string(hours) + "h" + text;
    }
  }
  return negative ? "-" + text : text;
}

}  // namespace feedbridge::db
