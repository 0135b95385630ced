/*
 * Compares whole expected strings with the text that the log builds, so a changed blank, escape or
 * line end shows as a failure. The tests call the functions that return the rest of a line, not
 * those that write it: fatal would end the test process, and the current time would differ on each
 * run. The stamp formats are tested apart, on a fixed time.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

namespace feedbridge {
namespace {

TEST(LogLineTest, MessageThenEachValueAfterOneBlank) {
  EXPECT_EQ("  fail\n", logLineRest("fail", {}));
  EXPECT_EQ("  err Error 1146: Table 'feedhall2.x' doesn't exist 0\n",
            logLineRest("err", {"Error 1146: Table 'feedhall2.x' doesn't exist", "0"}));
  // An empty value still brings its blank, hence two blanks before "two"; the message's own
  // leading blank follows the line's two.
  EXPECT_EQ("   update feedp err  two\n", logLineRest(" update feedp err", {"", "two"}));
}

TEST(LogLineTest, TimestampsHaveFixedWidth) {
  // The last field counts nanoseconds: 45000000 is 45 ms, shown as .045 with its leading zero.
  platform::LocalTime t{2021, 1, 5, 7, 8, 9, 45000000};
  EXPECT_EQ("2021/01/05 07:08:09.045", platform::logTimestamp(t));
  EXPECT_EQ("2021/01/05 07:08:09", platform::fatalTimestamp(t));
  EXPECT_EQ("2021-01-05 07:08:09", platform::isoDateTime(t));
}

TEST(LogValueTest, ControlCharactersAreEscaped) {
  static const struct {
    // A std::string, so that the case with an embedded NUL can give its length, 8, and is not cut
    // at "nul".
    std::string value;
    const char* shown;
  } kCases[] = {
      {"plain text, ümlaut 中", "plain text, ümlaut 中"},
      {"x\n1\n", "x\\n1\\n"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0bel\a", 8), "nul\\x00bel\\x07"},
      {"\x1b[0m\x7f", "\\x1b[0m\\x7f"},
      {"next line\xc2\x85here \xc2\x9f", "next line\\u0085here \\u009f"},
      {"\xc2\xa0 and a cut \xc2", "\xc2\xa0 and a cut \xc2"},  // not controls
      {"C:\\new\\tab.xml", "C:\\new\\tab.xml"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.shown, logValue(c.value)) << c.shown;
}

TEST(LogValueTest, MessagesKeepTheirLineBreaksAndValuesDoNot) {
  EXPECT_EQ("  first\nsecond x\\n1\n", logLineRest("first\nsecond", {"x\n1"}));
}

TEST(FatalLineTest, LineEndOfTheLastValueEndsTheLine) {
  static const struct {
    const char* value;
    const char* rest;
  } kCases[] = {
      {"bad: x\n", "parse: bad: x\n"},
      {"bad: x\r\n", "parse: bad: x\n"},
      {"bad: x", "parse: bad: x\n"},
      {"from '`x\n' to '1\n'", "parse: from '`x\\n' to '1\\n'\n"},
  };
  // Only a line end that closes the value is dropped, as LF or CR LF; in the last case the value
  // ends in a quote, so both its line feeds are escaped.
  for (const auto& c : kCases) EXPECT_EQ(c.rest, fatalLineRest("parse:", {c.value})) << c.value;
}

}  // namespace
}  // namespace feedbridge
