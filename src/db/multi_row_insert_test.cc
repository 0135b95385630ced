/*
 * Checks MultiRowInsert::split against two tables of statements: those it must take apart, whose
 * rebuilt text, mark count and table name are compared, and those it must refuse.
 */
#include "db/multi_row_insert.h"

#include <gtest/gtest.h>

namespace feedbridge::db {
namespace {

TEST(MultiRowInsertTest, RepeatsTheRowOfValues) {
  static const struct {
    std::string_view sql;
    // Only marks outside quotes count: the ones in the string 'a,(?' and in the quoted column name
    // a? are skipped, so each of those statements has 1.
    size_t placeholders;
    std::string twoRows;
    std::string_view table;
  } cases[] = {
      {"INSERT INTO t (a, b) VALUES (?, ?)", 2, "INSERT INTO t (a, b) VALUES (?, ?),(?, ?)", "t"},
      {"insert into t1 values(?,NOW(),LEFT(?, 2)) ", 2,
       "insert into t1 values(?,NOW(),LEFT(?, 2)),(?,NOW(),LEFT(?, 2)) ", "t1"},
      {"REPLACE t VALUES\n(?, 'a,(?')", 1, "REPLACE t VALUES\n(?, 'a,(?'),(?, 'a,(?')", "t"},
      {"INSERT INTO `values` (`a?`) VALUES (?) ON DUPLICATE KEY UPDATE a = VALUES(a)", 1,
       "INSERT INTO `values` (`a?`) VALUES (?),(?) ON DUPLICATE KEY UPDATE a = VALUES(a)",
       "values"},
      {"INSERT low_priority IGNORE t VALUES ('it''s', \"\\\"?\", ?)", 1,
       "INSERT low_priority IGNORE t VALUES ('it''s', \"\\\"?\", ?),('it''s', \"\\\"?\", ?)", "t"},
      // A table of another database is not named: its engine would be looked
      // up in the wrong one.
      {"INSERT INTO farm . t VALUES (?)", 1, "INSERT INTO farm . t VALUES (?),(?)", ""},
  };
  for (const auto& c : cases) {
    MultiRowInsert insert;
    // Ends the test on a refusal, because split then leaves insert unset and the comparisons below
    // would run on empty views.
    ASSERT_TRUE(MultiRowInsert::split(c.sql, &insert)) << c.sql;
    EXPECT_EQ(c.placeholders, insert.placeholders()) << c.sql;
    EXPECT_EQ(c.sql, insert.text(1)) << c.sql;
    EXPECT_EQ(c.twoRows, insert.text(2)) << c.sql;
    // In the first case the head is 28 bytes and the row 6, so five rows take 28 + 5 * 7 - 1 = 62:
    // one comma fewer than rows.
    EXPECT_EQ(insert.text(5).size(), insert.textBytes(5)) << c.sql;
    EXPECT_EQ(c.table, insert.table()) << c.sql;
  }
}

TEST(MultiRowInsertTest, RefusesWhatOneRowMoreWouldChange) {
  // Different checks refuse these: VALUES (1, 2) holds no mark, the UNION has a mark before its
  // row, and the UPDATE fails on its verb before its VALUES is reached.
  static const std::string_view refused[] = {
      "INSERT INTO t SELECT ? FROM dual",
      "INSERT INTO t VALUES (?), (?)",
      "INSERT INTO t VALUES (?),(1)",
      "INSERT INTO t VALUES (?) ON DUPLICATE KEY UPDATE a = ?",
      "INSERT INTO t (a) SELECT ? UNION VALUES (?)",
      "INSERT INTO t VALUES (1, 2)",
      "INSERT INTO t VALUES (?) -- one row",
      "INSERT INTO t VALUES (?) # one row",
      "INSERT INTO t /* one row */ VALUES (?)",
      "INSERT INTO t VALUES (?",
      "INSERT INTO t VALUES ('?)",
      "INSERT INTO t VALUES ?",
      "UPDATE t SET a = ? WHERE b IN (SELECT c FROM d) VALUES (?)",
      "DELETE FROM t WHERE a = ?",
      "call p(?)",
      "",
  };
  for (std::string_view sql : refused) {
    MultiRowInsert insert;
    EXPECT_FALSE(MultiRowInsert::split(sql, &insert)) << sql;
  }
}

}  // namespace
}  // namespace feedbridge::db
