#include "imports/staging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "db/multi_row_insert.h"

namespace feedbridge::imports {
namespace {

int placeholders(std::string_view sql) {
  return static_cast<int>(std::count(sql.begin(), sql.end(), '?'));
}

// A record whose every exchanged field holds its own name.
template <typename Record>
Record namedRecord() {
  Record r;
  for (const auto& f : exchange::fields<Record>()) r.*f.member = std::string(f.name);
  return r;
}

// The treatment of the field named `name` of Record.
template <typename Record>
exchange::Treatment treatmentOf(std::string_view name) {
  for (const auto& f : exchange::fields<Record>()) {
    if (f.name == name) return f.treatment;
  }
  return exchange::Treatment::kNotStaged;
}

struct StagingCase {
  const char* name;
  std::string_view sql;
  std::vector<std::string> (*named)();
  std::vector<std::string> (*empty)();
  std::vector<std::string> (*stagedFields)();
  exchange::Treatment (*treatment)(std::string_view);
};

template <typename Record>
std::vector<std::string> buildNamed() {
  return stagingArgs("2021-01-05", namedRecord<Record>());
}
template <typename Record>
std::vector<std::string> buildEmpty() {
  return stagingArgs("2021-01-05", Record{});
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

template <typename Record>
StagingCase stagingCase(const char* name, std::string_view sql) {
  return {
      name, sql, buildNamed<Record>, buildEmpty<Record>, stagedFields<Record>, treatmentOf<Record>};
}

const StagingCase kCases[] = {
    stagingCase<exchange::Vdl_senddatarecipe>("recipe", kRecipeStagingInsert),
    stagingCase<exchange::Vdl_senddatafeed>("feed", kFeedStagingInsert),
    stagingCase<exchange::Vdl_feedgdailycost>("pen group", kPenGroupStagingInsert),
};

TEST(StagingInsertTest, ColumnsAreTheDateTheTimeAndEachStagedFieldOnce) {
  for (const StagingCase& c : kCases) {
    std::vector<std::string> columns;
    for (std::string_view column : insertColumns(c.sql)) columns.emplace_back(column);
    ASSERT_GE(columns.size(), 2u) << c.name;
    EXPECT_EQ("getDate", columns[0]) << c.name;
    EXPECT_EQ("getTime", columns[1]) << c.name;
    std::vector<std::string> staged(columns.begin() + 2, columns.end());
    std::vector<std::string> want = c.stagedFields();
    std::sort(staged.begin(), staged.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, staged) << c.name;
  }
}

TEST(StagingInsertTest, EachColumnTakesTheRecordValueOfItsName) {
  for (const StagingCase& c : kCases) {
    std::vector<std::string_view> columns = insertColumns(c.sql);
    std::vector<std::string> args = c.named();
    ASSERT_EQ(columns.size(), args.size() + 1) << c.name;
    ASSERT_EQ(placeholders(c.sql), static_cast<int>(args.size())) << c.name;
    EXPECT_EQ("getDate", columns[0]) << c.name;
    EXPECT_EQ("getTime", columns[1]) << c.name;
    EXPECT_EQ("2021-01-05", args[0]) << c.name;
    for (size_t i = 1; i < args.size(); ++i) EXPECT_EQ(columns[i + 1], args[i]) << c.name;
  }
}

TEST(StagingInsertTest, EmptyFieldsStageByTheirTreatment) {
  std::regex now(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  for (const StagingCase& c : kCases) {
    std::vector<std::string_view> columns = insertColumns(c.sql);
    std::vector<std::string> args = c.empty();
    ASSERT_EQ(columns.size(), args.size() + 1) << c.name;
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string_view column = columns[i + 1];
      const std::string& got = args[i];
      switch (c.treatment(column)) {
        case exchange::Treatment::kUnchanged:
          EXPECT_EQ("", got) << c.name << " " << column;
          break;
        case exchange::Treatment::kTranstr:
          EXPECT_EQ("0", got) << c.name << " " << column;
          break;
        case exchange::Treatment::kTrandate:
          EXPECT_TRUE(std::regex_match(got, now)) << c.name << " " << column << ": " << got;
          break;
        default:
          ADD_FAILURE() << c.name << " " << column << " is not a staged field";
      }
    }
  }
}

TEST(InsertColumnsTest, NamesBetweenTheFirstParentheses) {
  static const struct {
    std::string_view sql;
    std::vector<std::string_view> columns;
  } kInsertCases[] = {
      {"INSERT INTO t (a,b_1,\n  C2) VALUES (?,?,?)", {"a", "b_1", "C2"}},
      {"INSERT INTO t ( a , b ) VALUES (NOW(),?)", {"a", "b"}},
      {"INSERT INTO t () VALUES ()", {}},
      {"no list at all", {}},
  };
  for (const auto& c : kInsertCases) EXPECT_EQ(c.columns, insertColumns(c.sql)) << c.sql;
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
  ASSERT_EQ(19u, now.size()) << now;
  EXPECT_EQ('-', now[4]);
  EXPECT_EQ(' ', now[10]);
  EXPECT_EQ(':', now[16]);
}

TEST(StagingTest, InsertsRepeatTheirRowOfValuesForManyRecords) {
  static const struct {
    std::string_view sql;
    size_t placeholders;
    std::string_view row;
  } cases[] = {
      {kRecipeStagingInsert, 23, "( ?,NOW(),?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,? )"},
      {kFeedStagingInsert, 11, "(?,NOW(),?,?,?,?,?,?,?,?,?,?)"},
      {kPenGroupStagingInsert, 27, "(?,NOW(),?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
  };
  for (const auto& c : cases) {
    db::MultiRowInsert insert;
    ASSERT_TRUE(db::MultiRowInsert::split(c.sql, &insert)) << c.sql;
    EXPECT_EQ(c.placeholders, insert.placeholders()) << c.sql;
    EXPECT_EQ(c.sql, insert.text(1)) << c.sql;
    // Three rows: the single-row text with the row written twice more
    // right behind the first one.
    std::string expected(c.sql);
    size_t end = expected.rfind(c.row) + c.row.size();
    expected.insert(end, "," + std::string(c.row) + "," + std::string(c.row));
    EXPECT_EQ(expected, insert.text(3)) << c.sql;
  }
}

}  // namespace
}  // namespace feedbridge::imports
