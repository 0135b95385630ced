#include "db/connection.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>

// From the client's plugin interface; its header needs one that the Linux
// development package does not ship.
extern "C" struct st_mysql_client_plugin* STDCALL mysql_client_find_plugin(MYSQL* mysql,
                                                                           const char* name,
                                                                           int type);

namespace feedbridge::db {
namespace {

constexpr int kAuthenticationPlugin = 2;  // MYSQL_CLIENT_AUTHENTICATION_PLUGIN

TEST(ConnectionCharsetTest, FullUtf8WhereTheServerKnowsIt) {
  static const struct {
    unsigned long version;
    const char* charset;
  } kCases[] = {
      {50096, "utf8"},      // MySQL 5.0
      {50173, "utf8"},      // MySQL 5.1
      {50502, "utf8"},      // the last version without utf8mb4
      {50503, "utf8mb4"},   // the first with it
      {50562, "utf8mb4"},   // MySQL 5.5
      {50744, "utf8mb4"},   // MySQL 5.7
      {80036, "utf8mb4"},   // MySQL 8.0
      {100605, "utf8mb4"},  // MariaDB 10.6
      {101119, "utf8mb4"},  // MariaDB 10.11
  };
  for (const auto& c : kCases) {
    EXPECT_STREQ(c.charset, connectionCharset(c.version)) << c.version;
  }
}

// A MySQL 8 account logs in with caching_sha2_password unless set otherwise,
// a MySQL 5.6/5.7 one may use sha256_password: the client must have both,
// built in or in the plugin folder it was built to look in.
TEST(AuthPluginTest, MysqlSha2PluginsAreAvailable) {
  std::unique_ptr<MYSQL, MysqlCloser> handle(mysql_init(nullptr));
  ASSERT_NE(nullptr, handle);
  for (const char* name : {"caching_sha2_password", "sha256_password", "mysql_native_password"}) {
    EXPECT_NE(nullptr, mysql_client_find_plugin(handle.get(), name, kAuthenticationPlugin))
        << name << ": " << mysql_error(handle.get());
  }
}

}  // namespace
}  // namespace feedbridge::db
