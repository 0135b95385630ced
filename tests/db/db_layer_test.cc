// The database layer against the local server: value-to-text rules, session
// semantics and the SQL log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include "db/engine.h"
#include "db/query.h"
#include "db/session.h"
#include "db_util.h"
#include "server_kind.h"
#include "sql_log.h"

namespace feedbridge::test {
namespace {

// Runs statements through db::Engine, db::query and db::Session and compares texts, error messages
// and table contents with literal expectations. Tests that use the fixture start from a reset
// database with the process time zone at Asia/Shanghai, which is why local date values are
// expected with +08:00. Tables and checks go through sqlExec and sqlValue, apart from the session
// under test, so a count shows what was really committed. The last test needs no fixture: it works
// on the process-wide engine that db::SQLInit sets up.
class DbLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDatabase(false);
    // The C library takes up a changed TZ with tzset, so the two calls belong together, here and
    // in TearDown.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  db::Engine engine_{testConnectParams(), false};
};

TEST_F(DbLayerTest, EveryColumnTypeBecomesItsText) {
  sqlExec(R"(CREATE TABLE types (
      ti TINYINT, si SMALLINT, mi MEDIUMINT, i INT, bi BIGINT, ubi BIGINT UNSIGNED, y YEAR,
      d DOUBLE, dbig DOUBLE, dneg DOUBLE, f FLOAT, f2 FLOAT, dec_ DECIMAL(10,2),
      c CHAR(3), vc VARCHAR(20), t TEXT, b BINARY(2), vb VARBINARY(4), bl BLOB,
      e ENUM('a','b'), st SET('x','y'), bit1 BIT(1), bit8 BIT(8),
      dt DATE, dtm DATETIME, dtf DATETIME(6), ts TIMESTAMP NULL, zero DATETIME,
      tm TIME, tmneg TIME(6), tmbig TIME, empty_ VARCHAR(5), nul INT, longtext_ LONGTEXT))");
  // The mode is cleared in the same call as the INSERT because it holds for one connection; a
  // strict mode that bars zero dates would refuse '0000-00-00 00:00:00'.
  sqlExec(R"(SET SESSION sql_mode=''; INSERT INTO types VALUES (
      -12, 300, -8000000, 2021, -9000000000000000000, 18446744073709551615, 2021,
      100, 1e21, -1.5e-7, 0.1, 2.5, 12.5,
      'ab', 'héllo', 'text', 'xy', 0x00, 0x0102,
      'b', 'x,y', b'0', b'10000001',
      '2021-03-04', '2021-03-04 05:06:07', '2021-03-04 05:06:07.120000', NULL,
      '0000-00-00 00:00:00', '00:00:00', '-01:02:03.000400', '100:00:01', '', NULL,
      REPEAT('z', 5000)))");
  db::QueryResult r;
  // The condition compares '1' with '1', so it passes two arguments along and still selects the
  // single row.
  Error e = db::query(engine_, "SELECT * FROM types WHERE ? = ?", {"1", "1"}, &r);
  ASSERT_TRUE(e.ok()) << e.text();
  ASSERT_EQ(1u, r.rowCount());
  auto row = r.rowMap(0);
  // Doubles are written without an exponent, so 1e21 gets all its 22 digits. FLOAT 0.1 shows the
  // single-precision value widened to double, while 2.5 is exact in binary and stays short. A lone
  // zero byte, as in vb and bit1, is expected as "0", but the bytes of bl and bit8 come through
  // raw. NULL and the empty string both give empty text, whereas a zero DATETIME gives year 1 in
  // UTC, not +08:00.
  static const struct {
    const char* column;
    std::string text;
  } kExpected[] = {
      {"ti", "-12"},
      {"si", "300"},
      {"mi", "-8000000"},
      {"i", "2021"},
      {"bi", "-9000000000000000000"},
      {"ubi", "18446744073709551615"},
      {"y", "2021"},
      {"d", "100"},
      {"dbig", "1000000000000000000000"},
      {"dneg", "-0.00000015"},
      {"f", "0.10000000149011612"},
      {"f2", "2.5"},
      {"dec_", "12.50"},
      {"c", "ab"},
      {"vc", "héllo"},
      {"t", "text"},
      {"b", "xy"},
      {"vb", "0"},
      {"bl", "\x01\x02"},
      {"e", "b"},
      {"st", "x,y"},
      {"bit1", "0"},
      {"bit8", "\x81"},
      {"dt", "2021-03-04T00:00:00+08:00"},
      {"dtm", "2021-03-04T05:06:07+08:00"},
      {"dtf", "2021-03-04T05:06:07.12+08:00"},
      {"ts", ""},
      {"zero", "0001-01-01T00:00:00Z"},
      {"tm", "00:00:00"},
      {"tmneg", "-01:02:03.000400"},
      {"tmbig", "100:00:01"},
      {"empty_", ""},
      {"nul", ""},
      {"longtext_", std::string(5000, 'z')},
  };
  for (const auto& c : kExpected) EXPECT_EQ(c.text, row[c.column]) << c.column;
}

TEST_F(DbLayerTest, QueryShapes) {
  db::QueryResult r;
  // No rows: an empty list and no error.
  ASSERT_TRUE(db::query(engine_, "SELECT id FROM feed WHERE id = ?", {"7"}, &r).ok());
  EXPECT_EQ(0u, r.rowCount());
  // Two columns with one label: the later one is kept.
  ASSERT_TRUE(db::query(engine_, "SELECT ? AS a, 2 AS a, 3 AS B", {"1"}, &r).ok());
  // Labels keep their case, and the second column a replaces the argument "1" with "2".
  EXPECT_EQ((std::map<std::string, std::string>{{"a", "2"}, {"B", "3"}}), r.rowMap(0));
  // Arguments travel as text and are never part of the statement.
  ASSERT_TRUE(db::query(engine_, "SELECT ? AS v", {"'); DROP TABLE feed; --"}, &r).ok());
  EXPECT_EQ("'); DROP TABLE feed; --", r.value(0, 0));
  // Server errors read "Error <n>: <message>"; a failed query leaves no rows.
  Error e = db::query(engine_, "SELECT * FROM nothing_here WHERE 1 = ?", {"1"}, &r);
  EXPECT_EQ("Error 1146: Table 'feedhall2.nothing_here' doesn't exist", e.text());
  // r still held the row of the query before, so zero rows here means the failed query emptied it.
  EXPECT_EQ(0u, r.rowCount());
}

TEST_F(DbLayerTest, JsonIsTextOnMariaDbAndUnknownOnMysql) {
  // MariaDB sends JSON as text; MySQL sends the JSON type code, which has no
  // text rule.
  sqlExec("CREATE TABLE j (doc JSON)");
  sqlExec("INSERT INTO j VALUES ('{\"a\": 1}')");
  db::QueryResult r;
  // One column is stored and the other computed, so both sources of JSON are covered.
  Error e = db::query(engine_, "SELECT doc, JSON_OBJECT('b', ?) AS o FROM j", {"x"}, &r);
  if (!serverIsMariaDb()) {
    EXPECT_EQ("Unknown FieldType 245", e.text());
    EXPECT_EQ(0u, r.rowCount());
    return;
  }
  ASSERT_TRUE(e.ok()) << e.text();
  ASSERT_EQ(1u, r.rowCount());
  EXPECT_EQ("{\"a\": 1}", r.value(0, 0));
  EXPECT_EQ("{\"b\": \"x\"}", r.value(0, 1));
}

TEST_F(DbLayerTest, SessionStateTable) {
  // The primary key is what makes the second INSERT of 1 fail inside the transaction below.
  sqlExec("CREATE TABLE t (v INT PRIMARY KEY)");
  {
    db::Session s(engine_);
    ASSERT_TRUE(s.begin().ok());
    EXPECT_TRUE(s.begin().ok());  // already in a transaction: nothing
    EXPECT_TRUE(s.exec("INSERT INTO t VALUES (?)", {"1"}).ok());
    // A failed statement does not end the transaction.
    EXPECT_EQ("Error 1062: Duplicate entry '1' for key " + byServer("'PRIMARY'", "'t.PRIMARY'"),
              s.exec("INSERT INTO t VALUES (?)", {"1"}).text());
    EXPECT_TRUE(s.exec("INSERT INTO t VALUES (?)", {"2"}).ok());
    EXPECT_TRUE(s.commit().ok());
    EXPECT_TRUE(s.commit().ok());    // second commit: nothing, no error
    EXPECT_TRUE(s.rollback().ok());  // ended: nothing
  }
  // Rows 1 and 2 were committed; the duplicate in between added nothing and undid nothing.
  EXPECT_EQ("2", sqlValue("SELECT COUNT(*) FROM t"));
  {
    db::Session s(engine_);
    ASSERT_TRUE(s.begin().ok());
    EXPECT_TRUE(s.exec("INSERT INTO t VALUES (3)").ok());
    // Closing (here: going out of scope) rolls back what was not committed.
  }
  EXPECT_EQ("2", sqlValue("SELECT COUNT(*) FROM t"));
  {
    // After the end the session runs in auto-commit mode again.
    db::Session s(engine_);
    ASSERT_TRUE(s.begin().ok());
    EXPECT_TRUE(s.rollback().ok());
    // No commit follows, so row 4 can only persist if the rollback put the session back into
    // auto-commit.
    EXPECT_TRUE(s.exec("INSERT INTO t VALUES (?)", {"4"}).ok());
    EXPECT_TRUE(s.close().ok());
    EXPECT_TRUE(s.close().ok());
  }
  // 3 is absent because its session went out of scope uncommitted.
  EXPECT_EQ("1,2,4", sqlValue("SELECT GROUP_CONCAT(v ORDER BY v) FROM t"));
}

TEST_F(DbLayerTest, FailedBeginLeavesAutoCommit) {
  db::ConnectParams bad = testConnectParams();
  bad.password = "wrong";
  db::Engine refused(bad, false);
  db::Session s(refused);
  Error e = s.begin();
  // rfind with position 0 returns 0 only if the text starts with this prefix; the rest, which
  // names user and host, is left open.
  EXPECT_EQ(0u, e.text().rfind("Error 1045: Access denied for user", 0)) << e.text();
  // The password must not show up in an error text.
  EXPECT_EQ(std::string::npos, e.text().find("wrong"));
  EXPECT_FALSE(s.inTransaction());
  // With no transaction begun, commit and rollback have nothing to do and report success, not the
  // earlier error.
  EXPECT_TRUE(s.commit().ok());
  EXPECT_TRUE(s.rollback().ok());

  db::ConnectParams nowhere = testConnectParams();
  nowhere.address = "127.0.0.77:3326";
  db::Engine unreachable(nowhere, false);
  db::QueryResult r;
  e = db::query(unreachable, "SELECT ?", {"1"}, &r);
  EXPECT_FALSE(e.ok());
  EXPECT_NE(std::string::npos, e.text().find("127.0.0.77")) << e.text();
}

TEST_F(DbLayerTest, SqlLogEntries) {
  sqlExec("CREATE TABLE t (v VARCHAR(10))");
  db::Engine logged(testConnectParams(), true);
  // Capturing starts after the table is created and before the first logged statement.
  CaptureStdout out;
  {
    db::Session s(logged);
    EXPECT_TRUE(s.begin().ok());
    EXPECT_TRUE(s.exec("INSERT INTO t VALUES (?)", {"a b"}).ok());
    EXPECT_FALSE(s.exec("INSERT INTO nothing VALUES (?)", {"x"}).ok());
    EXPECT_TRUE(s.commit().ok());
    EXPECT_TRUE(s.begin().ok());
    EXPECT_TRUE(s.rollback().ok());
  }
  db::QueryResult r;
  EXPECT_TRUE(db::query(logged, "SELECT v\nFROM t WHERE v <> ?", {"z"}, &r).ok());
  std::string text = out.text();
  // The failed INSERT has its entry like the others, arguments stand in brackets that stay empty
  // when there are none, and the line break inside the SELECT is kept.
  EXPECT_EQ(
      "<BEGIN TRANSACTION []\n"
      "<INSERT INTO t VALUES (?) [a b]\n"
      "<INSERT INTO nothing VALUES (?) [x]\n"
      "<COMMIT []\n"
      "<BEGIN TRANSACTION []\n"
      "<ROLL BACK []\n"
      "<SELECT v\nFROM t WHERE v <> ? [z]\n",
      maskedSqlLog(text));
}

TEST_F(DbLayerTest, LockWaitTimeoutEndsTheTransaction) {
  sqlExec("CREATE TABLE t (id INT PRIMARY KEY, v INT); INSERT INTO t VALUES (1, 0), (2, 0)");
  // Both sessions are in a transaction at once, so the engine has to give them separate
  // connections.
  db::Session holder(engine_), waiter(engine_);
  ASSERT_TRUE(holder.begin().ok());
  ASSERT_TRUE(holder.exec("UPDATE t SET v = 5 WHERE id = ?", {"1"}).ok());
  ASSERT_TRUE(waiter.begin().ok());
  // The setting belongs to the connection, so it is made inside the transaction whose later UPDATE
  // is to time out after one second.
  ASSERT_TRUE(waiter.exec("SET SESSION innodb_lock_wait_timeout = 1").ok());
  // This change succeeds and gives the rollback something to undo: by default InnoDB takes back
  // just the statement that timed out, not the transaction.
  ASSERT_TRUE(waiter.exec("UPDATE t SET v = 7 WHERE id = ?", {"2"}).ok());
  Error e = waiter.exec("UPDATE t SET v = 7 WHERE id = ?", {"1"});
  EXPECT_EQ(0u, e.text().rfind("Error 1205: Lock wait timeout exceeded", 0)) << e.text();
  // The holder may hold on, so every later statement would wait as long:
  // the session rolls the whole transaction back and runs nothing more.
  EXPECT_TRUE(waiter.transactionLost());
  // Row 1 is free from here on, so the errors below come from the lost transaction and not from
  // another wait.
  EXPECT_TRUE(holder.rollback().ok());
  EXPECT_EQ(e.text(), waiter.exec("UPDATE t SET v = 8 WHERE id = ?", {"2"}).text());
  EXPECT_EQ(e.text(), waiter.commit().text());
  // The holder's 5 was rolled back, the waiter's 7 on row 2 was undone with its transaction, and
  // the 8 never ran.
  EXPECT_EQ("0,0", sqlValue("SELECT GROUP_CONCAT(v ORDER BY id) FROM t"));
}

TEST(SqlInitTest, SecondCallChangesNothing) {
  db::SQLInit(testConnectParams(), db::PoolLimits(), false);
  db::Engine* first = db::engine();
  ASSERT_NE(nullptr, first);
  // Other limits and the opposite log flag are passed, and the checks below expect the values of
  // the first call. They hold only if no SQLInit call came earlier in the process.
  db::SQLInit(testConnectParams(), db::PoolLimits{1, 1}, true);
  EXPECT_EQ(first, db::engine());
  EXPECT_EQ(db::PoolLimits().maxOpen, first->maxOpenConns());
  EXPECT_EQ(db::PoolLimits().maxIdle, first->maxIdleConns());
  EXPECT_FALSE(first->showSql());
}

}  // namespace
}  // namespace feedbridge::test
