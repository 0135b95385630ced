#include "imports/staging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "db/multi_row_insert.h"

namespace feedbridge::imports {
namespace {

// The column names between the first pair of parentheses of an INSERT.
std::vector<std::string> insertColumns(std::string_view sql) {
  std::string text(sql.substr(sql.find('(') + 1, sql.find(')') - sql.find('(') - 1));
  std::vector<std::string> columns;
  std::regex name("[A-Za-z0-9_]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator();
       ++it) {
    columns.push_back(it->str());
  }
  return columns;
}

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

// For each column after getDate and getTime: 'u' unchanged, 'z' transtr,
// 'd' trandate.
struct StagingCase {
  const char* name;
  std::string_view sql;
  std::vector<std::string> (*named)();
  std::vector<std::string> (*empty)();
  const char* treatments;
};

template <typename Record, std::vector<std::string> (*Build)(const std::string&, const Record&)>
std::vector<std::string> buildNamed() {
  return Build("2021-01-05", namedRecord<Record>());
}
template <typename Record, std::vector<std::string> (*Build)(const std::string&, const Record&)>
std::vector<std::string> buildEmpty() {
  return Build("2021-01-05", Record{});
}

const StagingCase kCases[] = {
    {"recipe", kRecipeStagingInsert, buildNamed<exchange::Vdl_senddatarecipe, recipeStagingArgs>,
     buildEmpty<exchange::Vdl_senddatarecipe, recipeStagingArgs>, "uuuzuuzuuzzzzzzzddduuu"},
    {"feed", kFeedStagingInsert, buildNamed<exchange::Vdl_senddatafeed, feedStagingArgs>,
     buildEmpty<exchange::Vdl_senddatafeed, feedStagingArgs>, "uuuuuudzuu"},
    {"pen group", kPenGroupStagingInsert,
     buildNamed<exchange::Vdl_feedgdailycost, penGroupStagingArgs>,
     buildEmpty<exchange::Vdl_feedgdailycost, penGroupStagingArgs>, "uzuduuuzzzuuuzzzzzzzzuzuud"},
};

TEST(StagingInsertTest, EachColumnTakesTheRecordValueOfItsName) {
  for (const StagingCase& c : kCases) {
    std::vector<std::string> columns = insertColumns(c.sql);
    std::vector<std::string> args = c.named();
    ASSERT_EQ(columns.size(), args.size() + 1) << c.name;
    ASSERT_EQ(placeholders(c.sql), static_cast<int>(args.size())) << c.name;
    EXPECT_EQ("getDate", columns[0]) << c.name;
    EXPECT_EQ("getTime", columns[1]) << c.name;
    EXPECT_EQ("2021-01-05", args[0]) << c.name;
    for (size_t i = 1; i < args.size(); ++i) EXPECT_EQ(columns[i + 1], args[i]) << c.name;
  }
}

TEST(StagingInsertTest, EmptyValuesTakeTheirColumnsTreatment) {
  std::regex now(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  for (const StagingCase& c : kCases) {
    std::vector<std::string> args = c.empty();
    std::string treatments = c.treatments;
    ASSERT_EQ(treatments.size() + 1, args.size()) << c.name;
    for (size_t i = 0; i < treatments.size(); ++i) {
      const std::string& got = args[i + 1];
      std::string column = insertColumns(c.sql)[i + 2];
      switch (treatments[i]) {
        case 'u':
          EXPECT_EQ("", got) << c.name << " " << column;
          break;
        case 'z':
          EXPECT_EQ("0", got) << c.name << " " << column;
          break;
        default:
          EXPECT_TRUE(std::regex_match(got, now)) << c.name << " " << column << ": " << got;
      }
    }
  }
}

TEST(StagingInsertTest, RecipeStatementTextIsExact) {
  EXPECT_EQ(354u, kRecipeStagingInsert.size());
  EXPECT_EQ(
      "INSERT INTO vdl_senddatarecipe (\n  getDate,getTime,FarmCode,RecipeCode,RecipeName,"
      "RecipeVersion,GroupTypeCode,GroupTypeName,RecipeType,FeedCode,FeedName,DryMatter,"
      "JiaobanTime,JiaobanOrder,BDWeight,BDTime,FeedWeight,FeedWeightRate,StartDate,LastAdjDate,"
      "FDate,DStatus,UserName,UserTrueName\n ) VALUES ( ?,NOW(),?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
      "?,?,?,?,? ) ",
      kRecipeStagingInsert);
}

TEST(TranstrTest, OnlyTheEmptyTextBecomesZero) {
  EXPECT_EQ("0", transtr(""));
  EXPECT_EQ(" ", transtr(" "));
  EXPECT_EQ("12.5", transtr("12.5"));
  EXPECT_EQ("abc", transtr("abc"));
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
