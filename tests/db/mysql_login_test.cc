// Logins to a real MySQL server, whose accounts use caching_sha2_password by
// default: the first login after the server's cache of logins is emptied
// (a fresh server, FLUSH PRIVILEGES) is the full exchange, in which the
// password must travel encrypted, by TLS or with the server's RSA public
// key; later ones prove only a hash. Each login below is a first one.
#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>
#include <string>

#include "db/connection.h"
#include "db_util.h"
#include "server_kind.h"

namespace feedbridge::test {
namespace {

class MysqlLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (serverIsMariaDb()) {
      GTEST_SKIP() << "needs a MySQL server (FEEDBRIDGE_DB_SERVER=mysql scripts/localdb start); "
                      "this one is MariaDB "
                   << sqlValue("SELECT VERSION()");
    }
    // The tests would prove nothing for a login of another method.
    ASSERT_EQ("caching_sha2_password",
              sqlValue("SELECT plugin FROM mysql.user WHERE user = '" + testDbUser() + "'"));
  }

  // Empties the server's cache of logins, so that the next login of every
  // account is the full exchange.
  static void forgetLogins() { sqlExec("FLUSH PRIVILEGES"); }

  // The session's TLS cipher, empty on an unencrypted connection.
  static std::string cipher(MYSQL* h) {
    if (mysql_query(h, "SHOW SESSION STATUS LIKE 'Ssl_cipher'") != 0) return "?";
    MYSQL_RES* res = mysql_store_result(h);
    MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr;
    std::string value = row && row[1] ? row[1] : "?";
    if (res) mysql_free_result(res);
    return value;
  }
};

// The bridge's own connection: plain TCP, the password encrypted with the
// key that the client asks the server for.
TEST_F(MysqlLoginTest, BridgeLogsInOverPlainTcpWithTheServersKey) {
  forgetLogins();
  for (const char* login : {"first: the full exchange", "second: from the server's cache"}) {
    std::unique_ptr<db::Connection> conn;
    Error e = db::Connection::open(testConnectParams(), &conn);
    ASSERT_TRUE(e.ok()) << login << ": " << e.text();
    EXPECT_EQ("", cipher(conn->handle())) << login;
  }
}

// The same client library over TLS, which the server offers by default:
// there the password goes in the clear inside the encrypted connection.
TEST_F(MysqlLoginTest, ClientLogsInOverTls) {
  forgetLogins();
  std::unique_ptr<MYSQL, db::MysqlCloser> h(mysql_init(nullptr));
  unsigned protocol = MYSQL_PROTOCOL_TCP;
  my_bool enforce = 1;
  mysql_options(h.get(), MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(h.get(), MYSQL_OPT_SSL_ENFORCE, &enforce);
  ASSERT_NE(nullptr,
            mysql_real_connect(h.get(), testDbHost().c_str(), testDbUser().c_str(),
                               testDbPassword().c_str(), kTestDatabase, kTestDbPort, nullptr, 0))
      << mysql_error(h.get());
  EXPECT_NE("", cipher(h.get()));
  EXPECT_NE("?", cipher(h.get()));
}

// The executable end to end, with the login's full exchange.
TEST_F(MysqlLoginTest, ExecutableLogsIn) {
  resetDatabase(true);
  BridgeDir bridge;
  forgetLogins();
  RunResult r =
      bridge.run({"-a", "getdataresi", "-d", "2021-02-01", "-p", bridge.path() + "resi.xml"});
  EXPECT_EQ("1\n", r.out);
  EXPECT_EQ("", r.err);
}

}  // namespace
}  // namespace feedbridge::test
