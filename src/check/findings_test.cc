/*
 * Checks the settings, time and privilege reasoning of the check action on literal inputs, so no
 * server or settings file on disk takes part. Most tests walk a static table of inputs and
 * expected answers, and stream the input into the failure message, because one assertion line
 * serves the whole table. Where a function answers with text, an empty string in the table stands
 * for "nothing found". The privilege tests first feed SHOW GRANTS lines into a Grants object of
 * their own for each case and only then ask it questions, since its answers rest on the lines
 * added so far.
 */
#include "check/findings.h"

#include <gtest/gtest.h>

#include "setting/ini.h"

namespace feedbridge::check {
namespace {

// Near misses have to fail here: "Host " with its trailing blank and "ShowSqlLog" with one capital
// too many are both unknown. The looser matching belongs to closestKnownKey, which gets
// "ShowSqlLog" as well and has to find "ShowSqllog".
TEST(FindingsTest, KnownKeysAreExact) {
  static const struct {
    const char* key;
    bool known;
  } kCases[] = {
      {"Host", true},  {"FarmCode", true}, {"ShowSqllog", true},  {"TablePrefix", true},
      {"host", false}, {"HOST", false},    {"ShowSqlLog", false}, {"Host ", false},
      {"Port", false}, {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.known, isKnownKey(c.key)) << c.key;
}

// The cases pin the limits on typing mistakes. "Hots" has four letters and so is allowed one
// mistake, which means that swapping two neighbouring letters must count as one, not as two
// replacements. "Fram Code" uses up the full two: a swap and an extra blank. "Port" is two
// replacements away from "Host", one too many for a name of four letters, so it gets no
// suggestion.
TEST(FindingsTest, ClosestKnownKey) {
  static const struct {
    const char* key;
    const char* meant;
  } kCases[] = {
      {"host", "Host"},  // letter case only
      {"FARMCODE", "FarmCode"},
      {"ShowSqlLog", "ShowSqllog"},
      {"Hots", "Host"},           // two letters swapped
      {"Fram Code", "FarmCode"},  // swapped, and a blank
      {"Hostt", "Host"},
      {"Usr", "User"},
      {"Pasword", "Password"},
      {"Farm Code", "FarmCode"},
      {"Colour", ""},  // nothing close
      {"Port", ""},
      {"DatabaseName", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.meant, closestKnownKey(c.key)) << c.key;
}

// The answer is the section's name as the reader stored it, inner blanks included, so "[ database
// ]" gives " database " and not a tidied form.
TEST(FindingsTest, SectionMeantAsDatabase) {
  static const struct {
    const char* file;
    const char* meant;
  } kCases[] = {
      {"[Database]\nHost = a\n", "Database"},
      {"[ database ]\nHost = a\n", " database "},
      {"[DATABASE]\n", "DATABASE"},
      {"[server]\nHost = a\n", ""},
      {"Host = a\n", ""},
  };
  for (const auto& c : kCases) {
    // A new IniFile for each case keeps the sections of one text out of the next answer.
    setting::IniFile file;
    // ASSERT ends the test when a text does not load, as the comparison below would otherwise
    // judge a file that was never filled.
    ASSERT_TRUE(setting::loadIni(c.file, &file).ok()) << c.file;
    EXPECT_EQ(c.meant, sectionMeantAsDatabase(file)) << c.file;
  }
}

TEST(FindingsTest, FirstNonUtf8Line) {
  static const struct {
    std::string bytes;
    size_t line;
  } kCases[] = {
      {"[database]\nFarmCode = F01\n", 0},
      {"[database]\nFarmCode = 牧场一\n", 0},
      {"\xEF\xBB\xBF[database]\nFarmCode = F01\n", 0},   // byte order mark
      {"[database]\nFarmCode = \xEF\xBF\xBD\n", 0},      // U+FFFD written as such
      {"[database]\nFarmCode = \xC4\xC1\xB3\xA1\n", 2},  // code page 936
      {"[database]\r\nHost = a\r\nFarmCode = F\xB0\xA1\r\n", 3},
      {"\xB0\xA1", 1},
      {"[database]\nFarmCode = \xE7\x89", 2},    // cut short at the end
      {"[database]\nHost = \xED\xA0\x80\n", 2},  // a surrogate
      {"", 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.line, firstNonUtf8Line(c.bytes)) << c.bytes;
}

TEST(FindingsTest, StartsAsUtf16) {
  // The length is passed because the bytes contain NULs: built from the pointer alone, the string
  // would end at the first one, after "[".
  EXPECT_TRUE(startsAsUtf16(std::string("\xFF\xFE[\0d\0", 6)));
  EXPECT_TRUE(startsAsUtf16(std::string("\xFE\xFF\0[\0d", 6)));
  EXPECT_FALSE(startsAsUtf16("\xEF\xBB\xBF[database]"));
  EXPECT_FALSE(startsAsUtf16("[database]"));
  EXPECT_FALSE(startsAsUtf16(""));
}

// The result follows the bridge's own list and not the mode text: ONLY_FULL_GROUP_BY stands fifth
// in the longest case but comes first in the answer. REAL_AS_FLOAT, in the same text, is left
// alone and must not appear.
TEST(FindingsTest, ModeFlagsTurnedOff) {
  using Flags = std::vector<std::string_view>;
  static const struct {
    const char* mode;
    Flags flags;
  } kCases[] = {
      {"", {}},
      {"STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION", {}},
      {"ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,NO_ZERO_IN_DATE", {"ONLY_FULL_GROUP_BY"}},
      {"NO_BACKSLASH_ESCAPES", {"NO_BACKSLASH_ESCAPES"}},
      {"REAL_AS_FLOAT,PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE,ONLY_FULL_GROUP_BY,ANSI",
       {"ONLY_FULL_GROUP_BY", "ANSI_QUOTES", "PIPES_AS_CONCAT", "IGNORE_SPACE", "ANSI"}},
      // Whole flags only.
      {"NO_ONLY_FULL_GROUP_BY,ANSI_QUOTES_X", {}},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.flags, modeFlagsTurnedOff(c.mode)) << c.mode;
}

// The negative offset with a part hour is the delicate one: in C++ -210 / 60 is -3 and -210 % 60
// is -30, so the sign must be written once and the minutes shown without it, as "UTC-03:30".
TEST(FindingsTest, UtcOffsetText) {
  static const struct {
    int minutes;
    const char* text;
  } kCases[] = {
      {0, "UTC+00:00"},   {480, "UTC+08:00"},  {-210, "UTC-03:30"},
      {345, "UTC+05:45"}, {-720, "UTC-12:00"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.text, utcOffsetText(c.minutes)) << c.minutes;
}

TEST(FindingsTest, CivilSeconds) {
  EXPECT_EQ(0, civilSeconds(1970, 1, 1, 0, 0, 0));
  // A leap day in a century year that is a leap year: 10957 days up to 2000-01-01 plus 31 and 28
  // make 11016 days, times 86400.
  EXPECT_EQ(951782400, civilSeconds(2000, 2, 29, 0, 0, 0));
  // 18632 whole days give 1609804800, and 13:04:05 adds 47045 seconds.
  EXPECT_EQ(1609851845, civilSeconds(2021, 1, 5, 13, 4, 5));
  // Dates before 1970 count backwards, here by exactly one day.
  EXPECT_EQ(-86400, civilSeconds(1969, 12, 31, 0, 0, 0));
}

// The whole name has to match, so "Portal" is not taken for a port key although it begins with
// one.
TEST(FindingsTest, FixedSettingNamedBy) {
  static const struct {
    const char* key;
    const char* setting;
  } kCases[] = {
      {"Port", "port"},         {"port", "port"},       {"DBPort", "port"},
      {"Database", "database"}, {"DBName", "database"}, {"schema", "database"},
      {"Colour", ""},           {"Portal", ""},         {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.setting, fixedSettingNamedBy(c.key)) << c.key;
}

// Besides the quoting rules, the cases cover how the line itself is found: it may be indented, use
// ":" in place of "=" and end in CR LF, while a commented-out line, a longer key such as
// "Passwords" and a Password line of another section must not count.
TEST(FindingsTest, PasswordCutAtComment) {
  static const struct {
    const char* ini;
    bool cut;
  } kCases[] = {
      {"[database]\nPassword = ab#cd\n", true},
      {"[database]\nPassword = ab;cd\n", true},
      {"[database]\r\n  Password: ab#cd\r\n", true},
      {"[database]\nPassword = \"ab#cd\"\n", true},  // double quotes do not protect
      {"[database]\nPassword = `ab#cd`\n", false},
      {"[database]\nPassword = \"\"\"ab#cd\"\"\"\n", false},
      {"[database]\nPassword = abcd\n", false},
      {"[database]\nPassword = ab#cd\nPassword = `ab#cd`\n", false},  // the last one counts
      {"[database]\nPassword = `x`\nPassword = ab;cd\n", true},
      {"[other]\nPassword = ab#cd\n[database]\nUser = u\n", false},
      {"[database]\n# Password = ab#cd\n", false},
      {"[database]\nPasswords = ab#cd\n", false},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.cut, passwordCutAtComment(c.ini)) << c.ini;
}

// Rights are asked for one at a time and the first gap is reported. In the DELETE with a join,
// ftdetail comes before feedtemplet although FROM names feedtemplet first, because the written
// table leads; once a grant on ftdetail itself fills that gap, the answer moves on to feedtemplet.
// Grants of different levels add up, as the lower-case delete shows: SELECT comes from the
// database and DELETE from the table.
TEST(FindingsTest, MissingTableRight) {
  static const struct {
    std::vector<const char*> grants;
    const char* sql;
    const char* privilege;  // empty: every right is given
    const char* table;
  } kCases[] = {
      {{"GRANT SELECT ON `feedhall2`.* TO `u`@`%`"},
       "INSERT INTO feed(feedcode) SELECT xf.FeedCode FROM vdl_senddatarecipe xf",
       "INSERT",
       "feed"},
      {{"GRANT SELECT, INSERT, UPDATE, DELETE ON `feedhall2`.* TO `u`@`%`"},
       "INSERT INTO feed(feedcode) SELECT xf.FeedCode FROM vdl_senddatarecipe xf",
       "",
       ""},
      // The written table first, then what is read (the written table's
      // own columns too), in order.
      {{"GRANT INSERT, UPDATE, DELETE ON `feedhall2`.* TO `u`@`%`"},
       "DELETE ftdetail\nFROM feedtemplet\nJOIN ftdetail ON ftdetail.FTID = feedtemplet.id",
       "SELECT",
       "ftdetail"},
      {{"GRANT INSERT, UPDATE, DELETE ON `feedhall2`.* TO `u`@`%`",
        "GRANT SELECT ON `feedhall2`.`ftdetail` TO `u`@`%`"},
       "DELETE ftdetail\nFROM feedtemplet\nJOIN ftdetail ON ftdetail.FTID = feedtemplet.id",
       "SELECT",
       "feedtemplet"},
      {{"GRANT SELECT ON `feedhall2`.* TO `u`@`%`",
        "GRANT DELETE, INSERT ON `feedhall2`.`vdl_senddatafeed` TO `u`@`%`"},
       "delete from vdl_senddatafeed where getDate = ?",
       "",
       ""},
      {{"GRANT ALL PRIVILEGES ON `other`.* TO `u`@`%`"},
       "UPDATE feedp SET ENABLE=1",
       "UPDATE",
       "feedp"},
      // Rights on columns alone give none on the table: named as missing.
      {{"GRANT SELECT (`id`), UPDATE ON `feedhall2`.`feedp` TO `u`@`%`"},
       "UPDATE feedp SET ENABLE=1 WHERE id = 1",
       "SELECT",
       "feedp"},
  };
  for (const auto& c : kCases) {
    Grants grants;
    for (const char* line : c.grants) grants.add(line);
    std::string privilege, table;
    // The statements name their tables without a database, so the name passed here decides which
    // grants apply; a grant on `other` does not help.
    const bool missing = missingTableRight(grants, "feedhall2", c.sql, &privilege, &table);
    EXPECT_EQ(*c.privilege != '\0', missing) << c.sql;
    // When nothing is missing the expected texts are empty, so this and the next check also prove
    // that the outputs were left unset.
    EXPECT_EQ(c.privilege, privilege) << c.sql;
    EXPECT_EQ(c.table, table) << c.sql;
  }
}

// The database asked about is always feedhall2, so its name decides the pattern cases: `feed%` and
// `feedhall_` match it, whereas the escaped underscore of `feedhall\_` (the backslash is doubled
// in the C++ literal) stands only for itself and does not match the "2". Levels stay apart too:
// ALL PRIVILEGES on the table feed gives no EXECUTE on a routine of the same name, and a right on
// one database is not a global one.
TEST(FindingsTest, GrantsOnTablesAndRoutines) {
  static const struct {
    std::vector<const char*> lines;
    const char* privilege;
    const char* table;    // empty with routine empty: a global privilege
    const char* routine;  // asked on a routine instead of a table
    bool held;
  } kCases[] = {
      {{"GRANT ALL PRIVILEGES ON *.* TO `u`@`%` IDENTIFIED BY PASSWORD '*AB'"},
       "ALTER",
       "feed",
       "",
       true},
      {{"GRANT ALL PRIVILEGES ON *.* TO `u`@`%`"}, "EXECUTE", "", "vdl_synfeeddata", true},
      {{"GRANT ALL PRIVILEGES ON *.* TO `u`@`%`"}, "READ ONLY ADMIN", "", "", true},
      // MySQL's partial revoke takes a global privilege away on one database.
      {{"GRANT SELECT, ALTER ON *.* TO `u`@`%`", "REVOKE ALTER ON `feedhall2`.* FROM `u`@`%`"},
       "ALTER",
       "feed",
       "",
       false},
      {{"GRANT SELECT, ALTER ON *.* TO `u`@`%`", "REVOKE ALTER ON `feedhall2`.* FROM `u`@`%`"},
       "SELECT",
       "feed",
       "",
       true},
      {{"GRANT ALTER ON *.* TO `u`@`%`", "REVOKE ALTER ON `other`.* FROM `u`@`%`"},
       "ALTER",
       "feed",
       "",
       true},
      {{"GRANT USAGE ON *.* TO `u`@`%`", "GRANT SELECT ON `feedhall2`.* TO `u`@`%`"},
       "ALTER",
       "feed",
       "",
       false},
      {{"GRANT SELECT, ALTER ON `feedhall2`.* TO 'u'@'%'"}, "ALTER", "FEED", "", true},
      {{"GRANT SELECT, ALTER ON `feedhall2`.* TO `u`@`%`"}, "ALTER", "", "", false},
      {{"GRANT ALTER ON `feedhall2`.`feedp` TO `u`@`%`"}, "ALTER", "feedp", "", true},
      {{"GRANT ALTER ON `feedhall2`.`feedp` TO `u`@`%`"}, "ALTER", "feed", "", false},
      {{"GRANT ALL PRIVILEGES ON `feedhall2`.`feed` TO `u`@`%`"}, "EXECUTE", "", "feed", false},
      {{"GRANT SELECT (`vdlFeedName`), ALTER (`id`) ON `feedhall2`.`feed` TO `u`@`%`"},
       "ALTER",
       "feed",
       "",
       false},
      {{"GRANT ALL PRIVILEGES ON `feed%`.* TO `u`@`%`"}, "ALTER", "feed", "", true},
      {{"GRANT ALTER ON `feedhall\\_`.* TO `u`@`%`"}, "ALTER", "feed", "", false},
      {{"GRANT ALTER ON `feedhall_`.* TO `u`@`%`"}, "ALTER", "feed", "", true},
      {{"GRANT EXECUTE ON `feedhall2`.* TO `r`"}, "EXECUTE", "", "vdl_synfeeddata", true},
      {{"GRANT EXECUTE ON PROCEDURE `feedhall2`.`vdl_synfeeddata` TO `u`@`%`"},
       "EXECUTE",
       "",
       "vdl_synfeeddata",
       true},
      {{"GRANT EXECUTE ON FUNCTION `feedhall2`.`other` TO `u`@`%`"},
       "EXECUTE",
       "",
       "vdl_synfeeddata",
       false},
      {{"GRANT `r` TO `u`@`%`", "GRANT PROXY ON ''@'%' TO 'u'@'%'"},
       "EXECUTE",
       "",
       "vdl_synfeeddata",
       false},
      {{"GRANT SUPER, RELOAD ON *.* TO `u`@`%` WITH GRANT OPTION"}, "SUPER", "", "", true},
      {{"GRANT CONNECTION_ADMIN,REPLICATION_APPLIER ON *.* TO `u`@`%`"},
       "CONNECTION_ADMIN",
       "",
       "",
       true},
      {{"REVOKE ALTER ON `feedhall2`.* FROM `u`@`%`"}, "ALTER", "feed", "", false},
  };
  for (const auto& c : kCases) {
    Grants grants;
    for (const char* line : c.lines) grants.add(line);
    // The routine is looked at first, then the table; a case that fills in neither asks for the
    // global privilege.
    bool held = *c.routine ? grants.onRoutine(c.privilege, "feedhall2", c.routine)
                : *c.table ? grants.onTable(c.privilege, "feedhall2", c.table)
                           : grants.global(c.privilege);
    EXPECT_EQ(c.held, held) << c.lines.front() << " / " << c.privilege << " " << c.table
                            << c.routine;
  }
}

TEST(FindingsTest, GrantedRoles) {
  Grants grants;
  grants.add("GRANT USAGE ON *.* TO `u`@`%`");
  grants.add("GRANT `r1`@`%`,`r2`@`%` TO `u`@`%`");
  grants.add("GRANT `r3` TO `u`@`%`");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // The roles keep their backticks and their order, the USAGE line adds none, and a role listed
  // without a host stays without one.
  EXPECT_EQ((std::vector<std::string>{"`r1`@`%`", "`r2`@`%`", "`r3`"}), grants.roles());
}

TEST(FindingsTest, PasswordQuotesDropped) {
  EXPECT_TRUE(passwordQuotesDropped("[database]\nPassword = \"farm\"\n"));
  // Neither blanks around "=" nor a line end after the value is needed for the quotes to be
  // noticed.
  EXPECT_TRUE(passwordQuotesDropped("[database]\nPassword='farm'"));
  EXPECT_FALSE(passwordQuotesDropped("[database]\nPassword = farm\n"));
  // Between backticks the double quotes are part of the password, so nothing is dropped.
  EXPECT_FALSE(passwordQuotesDropped("[database]\nPassword = `\"farm\"`\n"));
  EXPECT_FALSE(passwordQuotesDropped("[other]\nPassword = \"farm\"\n"));
}

}  // namespace
}  // namespace feedbridge::check
