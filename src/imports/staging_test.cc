/*
 * Checks that each staging INSERT, the arguments built for it and the two empty-value rules agree.
 * A record whose fields hold their own names is turned into arguments, which can then be compared
 * with the column names parsed out of the SQL. A table pairs each statement with functions for its
 * record type, and the three INSERT tests loop over it, naming the row in a failure. The last two
 * tests call transtr and trandate directly.
 */
#include "imports/staging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/multi_row_insert.h"
#include "db/sql_text.h"

namespace feedbridge::imports {
namespace {

int placeholders(std::string_view sql) {
  return static_cast<int>(std::count(sql.begin(), sql.end(), '?'));
}

// A record whose every exchanged field holds its own name.
template <typename Record>
Record namedRecord() {
  Record r;
  // No value is left empty, so transtr and trandate pass the names through unchanged.
  for (const auto& f : exchange::fields<Record>()) r.*f.member = std::string(f.name);
  return r;
}

// Plain function pointers hide the record type, so that cases of different types fit in one array.
struct StagingCase {
  const char* name;
  std::string_view sql;
  std::vector<std::string> (*named)();
  std::vector<std::string> (*stagedFields)();
};

template <typename Record>
std::vector<std::string> buildNamed() {
  return stagingArgs("2021-01-05", namedRecord<Record>());
}
// The record's fields that are exchanged, hence staged, in declared order.
template <typename Record>
std::vector<std::string> stagedFields() {
  std::vector<std::string> names;
  for (const auto& f : exchange::fields<Record>()) {
    if (f.exchanged) names.emplace_back(f.name);
  }
  return names;
}

// Record is named once, so a case cannot mix the arguments of one type with the fields of another.
template <typename Record>
StagingCase stagingCase(const char* name, std::string_view sql) {
  return {name, sql, buildNamed<Record>, stagedFields<Record>};
}

const StagingCase kCases[] = {
    stagingCase<exchange::Vdl_senddatarecipe>("recipe", kRecipeStagingInsert),
    stagingCase<exchange::Vdl_senddatafeed>("feed", kFeedStagingInsert),
    stagingCase<exchange::Vdl_feedgdailycost>("pen group", kPenGroupStagingInsert),
};

TEST(StagingInsertTest, ColumnsAreTheDateTheTimeAndEachStagedFieldOnce) {
  for (const StagingCase& c : kCases) {
    std::vector<std::string> columns;
    for (std::string_view column : db::insertColumns(c.sql)) columns.emplace_back(column);
    // Stops here on a short list, since columns[1] and begin() + 2 below need two entries.
    ASSERT_GE(columns.size(), 2u) << c.name;
    EXPECT_EQ("getDate", columns[0]) << c.name;
    EXPECT_EQ("getTime", columns[1]) << c.name;
    std::vector<std::string> staged(columns.begin() + 2, columns.end());
    std::vector<std::string> want = c.stagedFields();
    // Sorting drops the statement's own order but keeps duplicates, so a column listed twice still
    // fails.
    std::sort(staged.begin(), staged.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, staged) << c.name;
  }
}

TEST(StagingInsertTest, EachColumnTakesTheRecordValueOfItsName) {
  for (const StagingCase& c : kCases) {
    std::vector<std::string_view> columns = db::insertColumns(c.sql);
    std::vector<std::string> args = c.named();
    // getTime is NOW() and takes no argument, hence one column more than arguments.
    ASSERT_EQ(columns.size(), args.size() + 1) << c.name;
    ASSERT_EQ(placeholders(c.sql), static_cast<int>(args.size())) << c.name;
    EXPECT_EQ("getDate", columns[0]) << c.name;
    EXPECT_EQ("getTime", columns[1]) << c.name;
    EXPECT_EQ("2021-01-05", args[0]) << c.name;
    // The skipped getTime shifts the rest by one: args[1] belongs to columns[2].
    for (size_t i = 1; i < args.size(); ++i) EXPECT_EQ(columns[i + 1], args[i]) << c.name;
  }
}

// A staging INSERT that cannot be written for many rows still works, one
// statement per record, which makes a large import many times slower.
TEST(StagingInsertTest, TakesManyRecordsInOneStatement) {
  for (const StagingCase& c : kCases) {
    db::MultiRowInsert insert;
    ASSERT_TRUE(db::MultiRowInsert::split(c.sql, &insert)) << c.name;
    EXPECT_EQ(c.named().size(), insert.placeholders()) << c.name;
  }
}

TEST(TranstrTest, OnlyTheEmptyTextBecomesZero) {
  EXPECT_EQ("0", transtr(""));
  EXPECT_EQ(" ", transtr(" "));
  EXPECT_EQ("12.5", transtr("12.5"));
  EXPECT_EQ("abc", transtr("abc"));
}

TEST(TrandateTest, EmptyBecomesNow) {
  EXPECT_EQ(" ", trandate(" "));
  EXPECT_EQ("2021-01-05", trandate("2021-01-05"));
  std::string now = trandate("");
  // Only the layout can be checked, as the value changes; 19 characters also keep now[16] in
  // range.
  ASSERT_EQ(19u, now.size()) << now;
  EXPECT_EQ('-', now[4]);
  EXPECT_EQ(' ', now[10]);
  EXPECT_EQ(':', now[16]);
}

}  // namespace
}  // namespace feedbridge::imports
