// What every new connection's session is like, whatever the server's own
// settings: the SQL mode without the flags that change how the statements
// are read, the pinned settings, and the character set.
#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>
#include <string>

#include "db/connection.h"
#include "db/engine.h"
#include "db/query.h"
#include "db_util.h"
#include "server_kind.h"

namespace feedbridge::test {
namespace {

// Switches the server's global settings for new connections and puts them
// back afterwards.
class SessionSetupTest : public ::testing::Test {
 protected:
  // One row of `sql` on a fresh engine's first connection, as row map.
  std::map<std::string, std::string> firstRow(const std::string& sql) {
    db::Engine engine(testConnectParams(), false);
    db::QueryResult r;
    Error e = db::query(engine, sql, {}, &r);
    EXPECT_TRUE(e.ok()) << e.text() << "\nin: " << sql;
    if (r.rowCount() != 1) return {};
    return r.rowMap(0);
  }

  // Every setting a case changes (max_join_size before sql_big_selects,
  // which setting it changes); those this server lacks are passed over.
  SavedGlobals saved_{{"sql_mode", "div_precision_increment", "autocommit", "completion_type",
                       "sql_safe_updates", "max_join_size", "sql_big_selects", "max_sort_length",
                       "tx_isolation", "transaction_isolation", "lock_wait_timeout",
                       "innodb_lock_wait_timeout", "max_statement_time", "max_execution_time",
                       "idle_transaction_timeout", "idle_write_transaction_timeout",
                       "idle_readonly_transaction_timeout"}};
};

TEST_F(SessionSetupTest, SqlModeKeepsOnlyTheFarmsChoices) {
  const char kMysql8Session[] =
      "STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,ERROR_FOR_DIVISION_BY_ZERO,"
      "NO_ENGINE_SUBSTITUTION";
  // `mysqlSession`: the session's mode on a MySQL server, which words some
  // modes otherwise; nullptr where MySQL 8.0 and later do not know a flag of
  // the global mode.
  const struct {
    const char* global;
    const char* session;
    const char* mysqlSession;
  } kCases[] = {
      // MySQL 8.0's default.
      {"ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
       "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION",
       kMysql8Session, kMysql8Session},
      // MariaDB's default: nothing to take away.
      {"STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION",
       "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION",
       nullptr},
      // MySQL 5.5's empty mode.
      {"", "", ""},
      {"TRADITIONAL,NO_BACKSLASH_ESCAPES,PIPES_AS_CONCAT",
       "STRICT_TRANS_TABLES,STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
       "ERROR_FOR_DIVISION_BY_ZERO,TRADITIONAL,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION",
       "STRICT_TRANS_TABLES,STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
       "ERROR_FOR_DIVISION_BY_ZERO,TRADITIONAL,NO_ENGINE_SUBSTITUTION"},
      // A combination mode must go with its flags, or it would bring them back.
      {"ANSI,STRICT_ALL_TABLES", "REAL_AS_FLOAT,STRICT_ALL_TABLES",
       "REAL_AS_FLOAT,STRICT_ALL_TABLES"},
      {"MSSQL", "NO_KEY_OPTIONS,NO_TABLE_OPTIONS,NO_FIELD_OPTIONS", nullptr},
      // A server that parses another dialect by default.
      {"ORACLE", "NO_KEY_OPTIONS,NO_TABLE_OPTIONS,NO_FIELD_OPTIONS,NO_AUTO_CREATE_USER", nullptr},
      // Flags that change what a value becomes or how an assignment reads;
      // an old server's combination mode brings HIGH_NOT_PRECEDENCE.
      {"MYSQL40,EMPTY_STRING_IS_NULL,SIMULTANEOUS_ASSIGNMENT,NO_UNSIGNED_SUBTRACTION,"
       "TIME_ROUND_FRACTIONAL,STRICT_ALL_TABLES",
       "STRICT_ALL_TABLES", nullptr},
  };
  const bool mariadb = serverIsMariaDb();
  for (const auto& c : kCases) {
    const char* session = mariadb ? c.session : c.mysqlSession;
    if (!session) continue;
    sqlExec(std::string("SET GLOBAL sql_mode = '") + c.global + "'");
    // Each of these reads differently, or fails, under one of the flags.
    auto row = firstRow(
        "SELECT @@SESSION.sql_mode AS mode, \"text\" AS quoted, 1 || 0 AS either, "
        "'a\\\\b' AS backslash, v AS ungrouped, NOT 1 BETWEEN -5 AND 5 AS notBetween, "
        "'' IS NULL AS emptyIsNull "
        "FROM (SELECT 1 AS id, 'x' AS v) AS t GROUP BY id");
    EXPECT_EQ(session, row["mode"]) << c.global;
    EXPECT_EQ("text", row["quoted"]) << c.global;
    EXPECT_EQ("1", row["either"]) << c.global;
    EXPECT_EQ("a\\b", row["backslash"]) << c.global;
    EXPECT_EQ("x", row["ungrouped"]) << c.global;
    EXPECT_EQ("0", row["notBetween"]) << c.global;
    EXPECT_EQ("0", row["emptyIsNull"]) << c.global;
  }
}

TEST_F(SessionSetupTest, PinnedSettings) {
  sqlExec("SET GLOBAL div_precision_increment = 9");
  auto row = firstRow("SELECT 1 / 3 AS third, @@SESSION.sql_auto_is_null AS autoIsNull");
  EXPECT_EQ("0.3333", row["third"]);
  EXPECT_EQ("0", row["autoIsNull"]);
}

// A server setting that a farm may have made, what the session has of it
// after the set-up, and how the test puts it back. A row whose setting this
// server does not know is passed over.
TEST_F(SessionSetupTest, ServerSettingsThatTheSessionOverrides) {
  static const struct {
    const char* set;
    const char* variable;  // of the session, as SHOW VARIABLES names it (a LIKE pattern)
    const char* session;
    const char* restore;
  } kCases[] = {
      {"SET GLOBAL autocommit = 0", "autocommit", "ON", "SET GLOBAL autocommit = 1"},
      {"SET GLOBAL completion_type = 'RELEASE'", "completion_type", "NO_CHAIN",
       "SET GLOBAL completion_type = 'NO_CHAIN'"},
      {"SET GLOBAL sql_safe_updates = 1", "sql_safe_updates", "OFF",
       "SET GLOBAL sql_safe_updates = 0"},
      {"SET GLOBAL max_join_size = 1000", "sql_big_selects", "ON",
       "SET GLOBAL max_join_size = DEFAULT"},
      {"SET GLOBAL max_sort_length = 64", "max_sort_length", "1024",
       "SET GLOBAL max_sort_length = DEFAULT"},
      {"SET GLOBAL TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", "t%_isolation", "REPEATABLE-READ",
       "SET GLOBAL TRANSACTION ISOLATION LEVEL REPEATABLE READ"},
      // The farm's longer lock waits are cut to a minute; its shorter ones stay.
      {"SET GLOBAL lock_wait_timeout = 31536000", "lock_wait_timeout", "60",
       "SET GLOBAL lock_wait_timeout = DEFAULT"},
      {"SET GLOBAL lock_wait_timeout = 7", "lock_wait_timeout", "7",
       "SET GLOBAL lock_wait_timeout = DEFAULT"},
      {"SET GLOBAL innodb_lock_wait_timeout = 600", "innodb_lock_wait_timeout", "60",
       "SET GLOBAL innodb_lock_wait_timeout = DEFAULT"},
      {"SET GLOBAL innodb_lock_wait_timeout = 3", "innodb_lock_wait_timeout", "3",
       "SET GLOBAL innodb_lock_wait_timeout = DEFAULT"},
      {"SET GLOBAL max_statement_time = 5", "max_statement_time", "0.000000",
       "SET GLOBAL max_statement_time = 0"},
      {"SET GLOBAL max_execution_time = 5000", "max_execution_time", "0",
       "SET GLOBAL max_execution_time = 0"},
      {"SET GLOBAL idle_transaction_timeout = 5", "idle_transaction_timeout", "0",
       "SET GLOBAL idle_transaction_timeout = 0"},
      {"SET GLOBAL idle_write_transaction_timeout = 5", "idle_write_transaction_timeout", "0",
       "SET GLOBAL idle_write_transaction_timeout = 0"},
      {"SET GLOBAL idle_readonly_transaction_timeout = 5", "idle_readonly_transaction_timeout", "0",
       "SET GLOBAL idle_readonly_transaction_timeout = 0"},
  };
  std::unique_ptr<db::Connection> admin;
  ASSERT_TRUE(db::Connection::open(testConnectParams(), &admin).ok());
  for (const auto& c : kCases) {
    if (mysql_query(admin->handle(), c.set) != 0) continue;  // not a setting of this server
    db::Engine engine(testConnectParams(), false);
    db::QueryResult r;
    Error e =
        db::query(engine, std::string("SHOW SESSION VARIABLES LIKE '") + c.variable + "'", {}, &r);
    EXPECT_EQ(0, mysql_query(admin->handle(), c.restore)) << c.restore;
    ASSERT_TRUE(e.ok()) << e.text();
    ASSERT_GE(r.rowCount(), 1u) << c.set;
    EXPECT_EQ(c.session, r.value(0, 1)) << c.set;
  }
}

TEST_F(SessionSetupTest, ConnectionSpeaksUtf8mb4AndFallsBackToUtf8) {
  const char kCharsets[] =
      "SELECT @@character_set_client AS client, @@character_set_connection AS connection, "
      "@@character_set_results AS results";
  EXPECT_EQ((std::map<std::string, std::string>{
                {"client", "utf8mb4"}, {"connection", "utf8mb4"}, {"results", "utf8mb4"}}),
            firstRow(kCharsets));

  // The fallback for a server older than utf8mb4, run on this one.
  std::unique_ptr<db::Connection> conn;
  ASSERT_TRUE(db::Connection::open(testConnectParams(), &conn).ok());
  ASSERT_TRUE(db::useConnectionCharset(conn->handle(), 50173).ok());
  ASSERT_EQ(0, mysql_query(conn->handle(), kCharsets)) << mysql_error(conn->handle());
  MYSQL_RES* res = mysql_store_result(conn->handle());
  ASSERT_NE(nullptr, res);
  MYSQL_ROW row = mysql_fetch_row(res);
  ASSERT_NE(nullptr, row);
  for (int i = 0; i < 3; ++i) {
    // The three-byte UTF-8 is called utf8mb3 by newer servers.
    std::string name = row[i];
    EXPECT_TRUE(name == "utf8" || name == "utf8mb3") << name;
  }
  mysql_free_result(res);
  std::string client = mysql_character_set_name(conn->handle());
  EXPECT_TRUE(client == "utf8" || client == "utf8mb3") << client;
}

}  // namespace
}  // namespace feedbridge::test
