#ifndef FEEDBRIDGE_TESTS_SQL_LOG_H_
#define FEEDBRIDGE_TESTS_SQL_LOG_H_

#include <regex>
#include <string>

namespace feedbridge::test {

// The output of a run with the head and the duration of every SQL log entry
// masked, so that the log compares exactly: an entry "[feedbridge] [info]
// <time> [SQL] statement [arguments] - <duration>" becomes
// "<statement [arguments]\n". Other lines stay as they are.
inline std::string maskedSqlLog(const std::string& out) {
  static const std::regex kHead(
      R"(\[feedbridge\] \[info\]  \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{6} \[SQL\] )");
  static const std::regex kTook(R"( - [0-9hm.]+(ns|µs|ms|s)\n)");
  return std::regex_replace(std::regex_replace(out, kHead, "<"), kTook, "\n");
}

}  // namespace feedbridge::test

#endif  // FEEDBRIDGE_TESTS_SQL_LOG_H_
