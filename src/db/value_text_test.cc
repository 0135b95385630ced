/*
 * Checks the text forms of doubles, dates, times and durations, and the mapping from type codes to
 * rules. Doubles are tested twice, once against fixed texts and once by reading generated values
 * back. The date test changes the time zone of the whole process, so it sets the zone before each
 * group of expectations and clears it at the end.
 */
#include "db/value_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace feedbridge::db {
namespace {

// The two float rows show the effect of widening: 0.1f is not the double 0.1, so its text needs 17
// digits, while 2.5f is exact and stays short.
TEST(DoubleTextTest, ShortestPositionalText) {
  static const struct {
    double value;
    std::string text;
  } kCases[] = {
      {3, "3"},
      {100, "100"},
      {0.1, "0.1"},
      {1234.5678, "1234.5678"},
      {1e21, "1000000000000000000000"},
      {-0.0, "-0"},
      {0, "0"},
      {-12.25, "-12.25"},
      {1e-7, "0.0000001"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {static_cast<double>(2.5f), "2.5"},
      {123456789012345680.0, "123456789012345680"},
      // Whole values beyond 2^53: the shortest digits, then zeros, never the
      // digits of the exact binary value.
      {72057594037927936.0, "72057594037927940"},  // 2^56
      {1e23, "100000000000000000000000"},
      {-1e22, "-10000000000000000000000"},
      {9007199254740993.0, "9007199254740992"},  // 2^53 + 1 rounds to 2^53
      {1.7976931348623157e308, "17976931348623157" + std::string(292, '0')},
      // Fractions: leading zeros after the point, no exponent.
      {0.5, "0.5"},
      {-0.001, "-0.001"},
      {1.5e-7, "0.00000015"},
      {123.456e-10, "0.0000000123456"},
      {5e-324, "0." + std::string(323, '0') + "5"},
      {2.2250738585072014e-308, "0." + std::string(307, '0') + "22250738585072014"},
      {0.30000000000000004, "0.30000000000000004"},
      {1.0 / 3, "0.3333333333333333"},
      {12345.678, "12345.678"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.text, doubleText(c.value)) << c.text;
}

TEST(DoubleTextTest, ReadsBackAsTheSameValue) {
  // Bit patterns spread over the whole range of finite doubles.
  uint64_t bits = 0x9E3779B97F4A7C15ULL;
  // The seed is fixed, so each run tests the same values. The multiplication wraps, which is well
  // defined for unsigned integers.
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Infinities and NaN have no positional digits. Zero would leave no significant digit for the
    // search below, and substr would throw on npos.
    if (!std::isfinite(value) || value == 0) continue;
    std::string text = doubleText(value);
    EXPECT_EQ(std::string::npos, text.find_first_not_of("-.0123456789")) << text;
    // The comparison is exact on purpose: a text that reads back as a neighbouring double is a
    // failure.
    EXPECT_EQ(value, std::strtod(text.c_str(), nullptr)) << text;
    // Never more than 17 significant digits; the rest are padding zeros.
    std::string digits = text.substr(text.find_first_not_of("-0."));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    // Leading zeros are already gone; cutting the trailing ones leaves just the significant
    // digits. 0.00000015 ends up as "15".
    digits.erase(digits.find_last_not_of('0') + 1);
    EXPECT_LE(digits.size(), 17u) << text;
  }
}

// The codes are written as plain numbers, so the table does not lean on the constants used by the
// function it checks.
TEST(TextRuleTest, EveryTypeTheServerSendsHasARule) {
  static const struct {
    int typeCode;
    TextRule rule;
  } kCases[] = {
      {1, TextRule::kInteger},    // TINYINT
      {2, TextRule::kInteger},    // SMALLINT
      {9, TextRule::kInteger},    // MEDIUMINT
      {3, TextRule::kInteger},    // INT
      {8, TextRule::kInteger},    // BIGINT
      {13, TextRule::kInteger},   // YEAR
      {4, TextRule::kFloat},      // FLOAT
      {5, TextRule::kDouble},     // DOUBLE
      {10, TextRule::kDateTime},  // DATE
      {14, TextRule::kDateTime},  // NEWDATE
      {12, TextRule::kDateTime},  // DATETIME
      {7, TextRule::kDateTime},   // TIMESTAMP
      {11, TextRule::kTime},      // TIME
      {0, TextRule::kBytes},      // DECIMAL
      {246, TextRule::kBytes},    // NEWDECIMAL
      {15, TextRule::kBytes},     // VARCHAR
      {253, TextRule::kBytes},    // VAR_STRING
      {254, TextRule::kBytes},    // STRING
      {249, TextRule::kBytes},    // TINY_BLOB
      {250, TextRule::kBytes},    // MEDIUM_BLOB
      {251, TextRule::kBytes},    // LONG_BLOB
      {252, TextRule::kBytes},    // BLOB
      {247, TextRule::kBytes},    // ENUM
      {248, TextRule::kBytes},    // SET
      {16, TextRule::kBytes},     // BIT
      {255, TextRule::kBytes},    // GEOMETRY
      {6, TextRule::kBytes},      // NULL
  };
  for (const auto& c : kCases) {
    // Starts from a rule other than the expected one, so a call that succeeds without storing
    // anything is caught.
    TextRule rule = TextRule::kBytes == c.rule ? TextRule::kInteger : TextRule::kBytes;
    Error e = textRuleFor(c.typeCode, &rule);
    EXPECT_TRUE(e.ok()) << c.typeCode << ": " << e.text();
    EXPECT_EQ(c.rule, rule) << c.typeCode;
  }
}

// A type without a rule fails the query that meets a value of it. No
// MariaDB server sends one, so the rule table is checked here directly.
TEST(TextRuleTest, UnknownFieldTypeFailsTheQuery) {
  // The codes lie around the known ranges: 17 follows BIT, 244 and 245 come before NEWDECIMAL, 256
  // is one past GEOMETRY, and -1 is negative.
  for (int typeCode : {245 /* MySQL's JSON */, 17, 18, 19, 20, 100, 244, 256, -1}) {
    TextRule rule = TextRule::kTime;
    EXPECT_EQ("Unknown FieldType " + std::to_string(typeCode), textRuleFor(typeCode, &rule).text())
        << typeCode;
  }
}

// The rows sit at unit changes. 1000 ns turns into 1µs, and 999999999 ns stays in milliseconds
// with all its digits instead of being rounded up to a second. 3723000000001 ns is 1 h, 2 min, 3 s
// and 1 ns, which needs all nine fraction digits.
TEST(DurationTextTest, CompactUnits) {
  static const struct {
    int64_t nanos;
    const char* text;
  } kCases[] = {
      {850, "850ns"},
      {1, "1ns"},
      {1000, "1µs"},
      {12500, "12.5µs"},
      {3041200, "3.0412ms"},
      {1200000000, "1.2s"},
      {65003000000, "1m5.003s"},
      {7200000000000, "2h0m0s"},
      {3723000000001, "1h2m3.000000001s"},
      {999999999, "999.999999ms"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.text, durationText(c.nanos)) << c.nanos;
}

TEST(TimeTextTest, HoursCountWholeDays) {
  EXPECT_EQ("00:00:00", timeText(false, 0, 0, 0, 0));
  // 838:59:59 is the largest value of MySQL's TIME type; its hours are not split into days.
  EXPECT_EQ("838:59:59", timeText(false, 838, 59, 59, 0));
  EXPECT_EQ("-01:02:03.000400", timeText(true, 1, 2, 3, 400));
}

TEST(DateTimeTextTest, ZoneAndFraction) {
#ifdef _WIN32
  // setenv and tzset are POSIX functions, so the body below is not compiled on Windows.
  GTEST_SKIP() << "a zone is chosen by its TZ name on POSIX systems only";
#else
  setenv("TZ", "Asia/Shanghai", 1);
  // tzset makes the C library read the changed TZ; it is repeated after each change.
  tzset();
  EXPECT_EQ("2021-03-04T05:06:07+08:00", dateTimeText({2021, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ("2021-03-04T00:00:00.12+08:00", dateTimeText({2021, 3, 4, 0, 0, 0, 120000000}));
  // The zone is still Asia/Shanghai here, so the Z shows that the all-zero value bypasses the
  // local offset.
  EXPECT_EQ("0001-01-01T00:00:00Z", dateTimeText({}));
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ("2021-03-04T00:00:00Z", dateTimeText({2021, 3, 4, 0, 0, 0, 0}));
  setenv("TZ", "America/New_York", 1);
  tzset();
  // The same zone gives -04:00 in July and -05:00 in January, so the offset must come from the
  // date being printed and not from the current one.
  EXPECT_EQ("2021-07-01T12:00:00-04:00", dateTimeText({2021, 7, 1, 12, 0, 0, 0}));
  EXPECT_EQ("2021-01-01T12:00:00-05:00", dateTimeText({2021, 1, 1, 12, 0, 0, 0}));
  // Keeps New York time from leaking into tests that run later in this process.
  unsetenv("TZ");
  tzset();
#endif
}

}  // namespace
}  // namespace feedbridge::db
