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
  void SetUp() override {
    savedMode_ = sqlValue("SELECT @@GLOBAL.sql_mode");
    savedDivPrecision_ = sqlValue("SELECT @@GLOBAL.div_precision_increment");
  }
  void TearDown() override {
    sqlExec("SET GLOBAL sql_mode = '" + savedMode_ +
            "'; SET GLOBAL div_precision_increment = " + savedDivPrecision_);
  }

  // One row of `sql` on a fresh engine's first connection, as row map.
  std::map<std::string, std::string> firstRow(const std::string& sql) {
    db::Engine engine(testConnectParams(), false);
    db::QueryResult r;
    Error e = db::query(engine, sql, {}, &r);
    EXPECT_TRUE(e.ok()) << e.text() << "\nin: " << sql;
    if (r.rowCount() != 1) return {};
    return r.rowMap(0);
  }

  std::string savedMode_;
  std::string savedDivPrecision_;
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
      {"ORACLE",
       "NO_KEY_OPTIONS,NO_TABLE_OPTIONS,NO_FIELD_OPTIONS,NO_AUTO_CREATE_USER,"
       "SIMULTANEOUS_ASSIGNMENT",
       nullptr},
  };
  const bool mariadb = serverIsMariaDb();
  for (const auto& c : kCases) {
    const char* session = mariadb ? c.session : c.mysqlSession;
    if (!session) continue;
    sqlExec(std::string("SET GLOBAL sql_mode = '") + c.global + "'");
    // Each of these reads differently, or fails, under one of the flags.
    auto row = firstRow(
        "SELECT @@SESSION.sql_mode AS mode, \"text\" AS quoted, 1 || 0 AS either, "
        "'a\\\\b' AS backslash, v AS ungrouped "
        "FROM (SELECT 1 AS id, 'x' AS v) AS t GROUP BY id");
    EXPECT_EQ(session, row["mode"]) << c.global;
    EXPECT_EQ("text", row["quoted"]) << c.global;
    EXPECT_EQ("1", row["either"]) << c.global;
    EXPECT_EQ("a\\b", row["backslash"]) << c.global;
    EXPECT_EQ("x", row["ungrouped"]) << c.global;
  }
}

TEST_F(SessionSetupTest, PinnedSettings) {
  sqlExec("SET GLOBAL div_precision_increment = 9");
  auto row = firstRow("SELECT 1 / 3 AS third, @@SESSION.sql_auto_is_null AS autoIsNull");
  EXPECT_EQ("0.3333", row["third"]);
  EXPECT_EQ("0", row["autoIsNull"]);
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
