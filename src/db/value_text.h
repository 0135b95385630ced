#ifndef FEEDBRIDGE_DB_VALUE_TEXT_H_
#define FEEDBRIDGE_DB_VALUE_TEXT_H_

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace feedbridge::db {

// The value-to-text rule of a result column, chosen by the column type that
// the server reports.
enum class TextRule { kInteger, kFloat, kDouble, kDateTime, kTime, kBytes };

// Stores in *rule the rule for a column of the server's type code. Fails with
// "Unknown FieldType %d" for a code that has none (MySQL's JSON among them);
// a query fails with that error when such a column holds a value.
Error textRuleFor(int typeCode, TextRule* rule);

// The shortest decimal text that reads back as the same double, always in
// positional notation: the fewest significant digits that do so, padded with
// zeros up to the point (2^56 gives "72057594037927940", 1e21 gives "1" and
// 21 zeros, 1e-7 gives "0.0000001", -0.0 gives "-0").
std::string doubleText(double value);

// A wall-clock date and time as the server sends it for DATE, DATETIME and
// TIMESTAMP columns.
struct DateTimeValue {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  int64_t nanos = 0;
};

// RFC 3339 text of a wall-clock time of the local zone:
// "2021-03-04T05:06:07+08:00", a fraction only when it is not zero, "Z" for
// a zero offset. The all-zero date gives "0001-01-01T00:00:00Z".
std::string dateTimeText(const DateTimeValue& v);

// TIME text: [-]HH:MM:SS[.ffffff], the hours counting whole days as 24.
std::string timeText(bool negative, unsigned hours, unsigned minutes, unsigned seconds,
                     unsigned long microseconds);

// A duration in the compact form of the SQL log: 850ns, 12.5µs, 3.0412ms,
// 1.2s, 1m5.003s, 2h0m0s.
std::string durationText(int64_t nanos);

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_VALUE_TEXT_H_
