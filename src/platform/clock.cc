/*
 * Turns a LocalTime into fixed-layout text through snprintf, which cuts a result too long for its
 * local buffer.
 */
#include "platform/clock.h"

#include <cstdio>

namespace feedbridge::platform {

namespace {

// A format without a seventh conversion leaves extra unused, which printf allows.
std::string format(const char* fmt, const LocalTime& t, int extra) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, t.year, t.month, t.day, t.hour, t.minute, t.second, extra);
  return buf;
}

}  // namespace

std::string logTimestamp(const LocalTime& t) {
  // Cut, not rounded: 45999999 ns gives .045.
  return format("%04d/%02d/%02d %02d:%02d:%02d.%03d", t, static_cast<int>(t.nanos / 1000000));
}

std::string fatalTimestamp(const LocalTime& t) {
  return format("%04d/%02d/%02d %02d:%02d:%02d", t, 0);
}

std::string isoDate(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

std::string isoDateTime(const LocalTime& t) {
  return format("%04d-%02d-%02d %02d:%02d:%02d", t, 0);
}

}  // namespace feedbridge::platform
