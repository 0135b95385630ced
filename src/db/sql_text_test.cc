/*
 * Checks the statement readers against short SQL texts with known results. Most tests run tables
 * of cases or several calls on one statement, and the failing statement is printed where a table
 * is used. The cases concentrate on places where a plain text search would go wrong: quoted names,
 * nested lists, subqueries and keywords inside quoted texts.
 */
#include "db/sql_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feedbridge::db {
namespace {

// The `t 1` row shows the difference between the two results: the target loses its backticks, the
// label keeps them. For "db.t" the target is empty, while the label stops before the dot.
TEST(SqlTextTest, TargetAndLabel) {
  static const struct {
    const char* sql;
    const char* target;
    const char* label;
  } kCases[] = {
      {"UPDATE feed\nJOIN vdl_senddatarecipe xf ON x", "feed", "UPDATE feed"},
      {"UPDATE feedtemplet SET TNAME=CONCAT(LEFT(TNAME,4),'_del')", "feedtemplet",
       "UPDATE feedtemplet"},
      {"INSERT INTO feed(feedcode,FNAME)\nSELECT", "feed", "INSERT INTO feed"},
      {"INSERT INTO feedp (BNAME,vdlFeedpName)", "feedp", "INSERT INTO feedp"},
      {"INSERT LOW_PRIORITY IGNORE INTO `t 1` VALUES (?)", "t 1",
       "INSERT LOW_PRIORITY IGNORE INTO `t 1`"},
      {"REPLACE t (a) VALUES (?)", "t", "REPLACE t"},
      {"INSERT INTO db.t (a) VALUES (?)", "", "INSERT INTO db"},
      {"DELETE ftdetail\nFROM feedtemplet", "ftdetail", "DELETE ftdetail"},
      {"delete from vdl_senddatafeed where getDate = ?", "vdl_senddatafeed",
       "delete from vdl_senddatafeed"},
      {"call vdl_synfeeddata(?)", "vdl_synfeeddata", "call vdl_synfeeddata"},
      {"\n\tSELECT 1", "", "SELECT 1"},
      {"", "", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.target, statementTarget(c.sql)) << c.sql;
    EXPECT_EQ(c.label, statementLabel(c.sql)) << c.sql;
  }
}

// The SELECT row holds a comma in a quoted text, another between function arguments and a FROM in
// a subquery; none of them may split or end the list. The UPDATE row has parentheses but no INSERT
// verb, so both results are empty.
TEST(SqlTextTest, InsertColumnsAndValues) {
  static const struct {
    std::string_view sql;
    std::vector<std::string_view> columns;
    std::vector<std::string_view> values;
  } kCases[] = {
      {"INSERT INTO t (a,b_1,\n  C2) VALUES (?,?,?)", {"a", "b_1", "C2"}, {"?", "?", "?"}},
      {"INSERT INTO t ( a , `b` ) VALUES (NOW(),?)", {"a", "b"}, {"NOW()", "?"}},
      {"INSERT INTO t () VALUES ()", {}, {}},
      {"INSERT INTO t(a,b,c)\nSELECT xf.A,IFNULL((SELECT ID FROM f WHERE n='x,y' LIMIT 1),0)ww,"
       "'禁用'\nFROM s xf WHERE xf.d=?",
       {"a", "b", "c"},
       {"xf.A", "IFNULL((SELECT ID FROM f WHERE n='x,y' LIMIT 1),0)ww", "'禁用'"}},
      {"UPDATE t SET a = (1)", {}, {}},
      {"no list at all", {}, {}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.columns, insertColumns(c.sql)) << c.sql;
    EXPECT_EQ(c.values, insertValues(c.sql)) << c.sql;
  }
}

TEST(SqlTextTest, TablesAndWords) {
  const char* sql =
      "DELETE ftdetail\nFROM feedtemplet\nJOIN `ftdetail` ON ftdetail.FTID = feedtemplet.id\n"
      "WHERE feedtemplet.code IN(\nSELECT RecipeCode FROM vdl_senddatarecipe x WHERE n = 'FROM "
      "quoted'"
      " AND y IN (SELECT 1 FROM (SELECT 2) d) AND z IN (SELECT 3 FROM other.t))";
  // ftdetail comes first as the target of DELETE and is not repeated for its JOIN. The quoted
  // 'FROM quoted', the derived table d and other.t add nothing.
  EXPECT_EQ((std::vector<std::string_view>{"ftdetail", "feedtemplet", "vdl_senddatarecipe"}),
            statementTables(sql));
  EXPECT_EQ(
      (std::vector<std::string_view>{"feed", "vdl_senddatarecipe"}),
      statementTables("UPDATE feed\nJOIN vdl_senddatarecipe xf ON feed.feedCode = xf.FeedCode"));
  EXPECT_EQ((std::vector<std::string_view>{"t"}), statementTables("INSERT INTO t(a) VALUES (?)"));
  EXPECT_TRUE(mentionsWord(sql, "recipecode"));
  EXPECT_TRUE(mentionsWord(sql, "FTID"));
  // FTI is only the beginning of FTID, and words are compared whole.
  EXPECT_FALSE(mentionsWord(sql, "FTI"));
  EXPECT_FALSE(mentionsWord(sql, "quoted"));  // only inside a quoted text
}

TEST(SqlTextTest, TextLiteral) {
  std::string text;
  EXPECT_TRUE(sqlTextLiteral("'Velora配方'", &text));
  EXPECT_EQ("Velora配方", text);
  EXPECT_TRUE(sqlTextLiteral("'it''s'", &text));
  EXPECT_EQ("it's", text);
  // The item starts and ends with a quote, yet the second quote is followed by a blank, so it is
  // not one single literal.
  EXPECT_FALSE(sqlTextLiteral("'a' + 'b'", &text));
  EXPECT_FALSE(sqlTextLiteral("xf.A", &text));
  EXPECT_FALSE(sqlTextLiteral("1", &text));
}

}  // namespace
}  // namespace feedbridge::db
