/*
 * Turns the command-line words into lookups from each word to the one after it, and decides
 * whether a working date is usable. The constructor fills a lower-cased and a case-keeping map
 * under the same keys, and the two getters differ only in which they read. checkDate works on the
 * shared strDate, so that must be set first; validateDate tries parseDate once per separator.
 */
#include "app/arguments.h"

#include "app/process_values.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace feedbridge::app {

ArgumentMap::ArgumentMap(const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    // Lookups do not fold case, so callers must pass keys in lower case.
    std::string key = platform::lowerCase(words[i]);
    const std::string value = i + 1 < words.size() ? words[i + 1] : "";
    values_[key] = platform::trimBlanks(platform::lowerCase(value));
    rawValues_[key] = platform::trimBlanks(value);
  }
}

std::string ArgumentMap::get(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? "" : it->second;
}

std::string ArgumentMap::getKeepingCase(std::string_view key) const {
  auto it = rawValues_.find(key);
  return it == rawValues_.end() ? "" : it->second;
}

namespace {

// 2000 is a leap year, 1900 is not.
bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

Error parseDate(std::string_view s, char sep) {
  auto bad = [&]() {
    return Error("parsing time \"" + std::string(s) + "\" as \"2006" + sep + "01" + sep +
                 "02\": cannot parse");
  };
  if (s.size() != 10 || s[4] != sep || s[7] != sep) return bad();
  int parts[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8};
  const size_t lens[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (size_t k = 0; k < lens[p]; ++k) {
      // Digit by digit, so signs and blanks fail; "2021-01-05" gives 2021, 1 and 5.
      char c = s[starts[p] + k];
      if (c < '0' || c > '9') return bad();
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = parts[1];
  int day = parts[2];
  if (month < 1 || month > 12) {
    return Error("parsing time \"" + std::string(s) + "\": month out of range");
  }
  // The month is used as an index here, so its range check has to come first. February 2020 gives
  // 28 + 1 = 29.
  int last = kDays[month - 1] + (month == 2 && isLeap(parts[0]) ? 1 : 0);
  if (day < 1 || day > last) {
    return Error("parsing time \"" + std::string(s) + "\": day out of range");
  }
  // The date is stored in DATE columns, which the server supports from
  // the year 1000 on; an earlier one would fail every statement of the run.
  if (parts[0] < 1000) {
    return Error("parsing time \"" + std::string(s) +
                 "\": year before 1000, which the server's "
                 "DATE columns do not support");
  }
  return Error();
}

}  // namespace

Error validateDate(std::string_view text) {
  if (parseDate(text, '-').ok()) return Error();
  // When both forms fail, the error is the slash attempt's.
  return parseDate(text, '/');
}

Error checkDate() {
  if (strDate.empty()) {
    strDate = platform::isoDate(platform::localNow());
    return Error();
  }
  return validateDate(strDate);
}

}  // namespace feedbridge::app
