#include "app/arguments.h"

#include <gtest/gtest.h>

#include <string>

#include "app/process_values.h"

namespace feedbridge::app {
namespace {

TEST(ArgumentMapTest, EveryWordIsAKeyAndLaterEntriesWin) {
  static const struct {
    std::vector<std::string> words;
    const char* key;
    const char* value;
  } kCases[] = {
      {{"-A", "GETDATA", "-D", "2021-01-05"}, "-a", "getdata"},
      {{"-A", "GETDATA", "-D", "2021-01-05"}, "-d", "2021-01-05"},
      {{"-a", "getdata", "-a", "getstate"}, "-a", "getstate"},
      // A value word is a key too: "-p -a getdata" gives -p the value "-a".
      {{"-p", "-a", "getdata"}, "-p", "-a"},
      {{"-p", "-a", "getdata"}, "-a", "getdata"},
      {{"-p", "-a", "getdata"}, "getdata", ""},
      {{"-d"}, "-d", ""},
      {{"-d", "  2021-01-05  "}, "-d", "2021-01-05"},
      // Only U+0020 is trimmed; a tab stays and makes the date invalid.
      {{"-d", "2021-01-05\t"}, "-d", "2021-01-05\t"},
      {{"-a", "GetData"}, "-x", ""},
      // Keys are not trimmed.
      {{" -a", "getdata"}, "-a", ""},
      {{"-P", "D:\\Out\\Feed.XML"}, "-p", "d:\\out\\feed.xml"},
      {{"-a", "ÄÖÜ"}, "-a", "äöü"},
  };
  for (const auto& c : kCases) {
    ArgumentMap args(c.words);
    EXPECT_EQ(c.value, args.get(c.key)) << c.words[0] << " " << c.key;
  }
}

TEST(ArgumentMapTest, PathKeepsItsCaseOnRequest) {
  ArgumentMap args({"-P", "  /Data/Feed.XML "});
  EXPECT_EQ("/data/feed.xml", args.get("-p"));
  EXPECT_EQ("/Data/Feed.XML", args.getKeepingCase("-p"));
}

// checkDate works on the process-wide working date; each test gets it back
// as it found it.
class CheckDateTest : public ::testing::Test {
 protected:
  void TearDown() override { strDate = saved_; }

 private:
  const std::string saved_ = strDate;
};

// Dates of the calendar within the server's DATE range, 1000-01-01 to
// 9999-12-31.
TEST_F(CheckDateTest, AcceptsCalendarDatesInBothForms) {
  static const struct {
    const char* date;
    bool ok;
  } kCases[] = {
      {"2021-01-05", true},   {"2021/01/05", true},      {"2020-02-29", true},
      {"2000/02/29", true},   {"2021-12-31", true},      {"2021-1-5", false},
      {"2021-02-29", false},  {"1900-02-29", false},     {"2021-13-01", false},
      {"2021-00-01", false},  {"2021-01-00", false},     {"2021-04-31", false},
      {"2021-01/05", false},  {"2021/01-05", false},     {"20210105", false},
      {"2021-01-05 ", false}, {" 2021-01-05", false},    {"2021-01-05\t", false},
      {"21-01-05", false},    {"２０２１-01-05", false}, {"", false},
      {"1000-01-01", true},   {"9999/12/31", true},      {"0999-12-31", false},
      {"0000-02-29", false},  {"0001-01-01", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.ok, validateDate(c.date).ok()) << c.date;
}

TEST_F(CheckDateTest, SaysWhyADateIsRefused) {
  // A date in neither form is reported as not of the slash form.
  static const struct {
    const char* date;
    const char* error;
  } kCases[] = {
      {"2021-13-01", "parsing time \"2021-13-01\" as \"2006/01/02\": cannot parse"},
      {"2021/13/01", "parsing time \"2021/13/01\": month out of range"},
      {"0000/13/01", "parsing time \"0000/13/01\": month out of range"},
      {"2021/02/29", "parsing time \"2021/02/29\": day out of range"},
      {"0000/02/29",
       "parsing time \"0000/02/29\": year before 1000, which the server's DATE columns do not "
       "support"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.error, validateDate(c.date).text()) << c.date;
}

TEST_F(CheckDateTest, KeepsTheSlashFormAndFillsToday) {
  strDate = "2021/01/05";
  EXPECT_TRUE(checkDate().ok());
  EXPECT_EQ("2021/01/05", strDate);
  strDate.clear();
  EXPECT_TRUE(checkDate().ok());
  EXPECT_TRUE(validateDate(strDate).ok()) << strDate;
  EXPECT_EQ('-', strDate[4]);
}

}  // namespace
}  // namespace feedbridge::app
