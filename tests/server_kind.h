#ifndef FEEDBRIDGE_TESTS_SERVER_KIND_H_
#define FEEDBRIDGE_TESTS_SERVER_KIND_H_

// The test server is MariaDB or MySQL (scripts/localdb, FEEDBRIDGE_DB_SERVER).
// They word some messages differently and MySQL 8.0 and later no longer sort
// a GROUP BY's rows; the tests that meet this ask the server which it is.

#include <algorithm>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db_util.h"

namespace feedbridge::test {

// Whether the test server is MariaDB; otherwise it is MySQL.
inline bool serverIsMariaDb() { return db::isMariaDb(sqlValue("SELECT VERSION()")); }

// `mariadb` on a MariaDB server, `mysql` on a MySQL server: for the texts
// that the servers word differently.
inline std::string byServer(const std::string& mariadb, const std::string& mysql) {
  return serverIsMariaDb() ? mariadb : mysql;
}

// How the server names a column in its messages about a value (Error 1366):
// MariaDB with database and table, MySQL by its name alone.
inline std::string columnInMessage(const std::string& table, const std::string& column) {
  return byServer("`feedhall2`.`" + table + "`.`" + column + "`", "'" + column + "'");
}

// An export file as it can be compared on this server. MariaDB (as MySQL up
// to 5.7) gives the grouped rows of the export statements sorted by their
// groups, so the file stays as it is; MySQL 8.0 and later give them in an
// order of their own, so the file's records are sorted, their number and
// bytes still compared whole.
inline std::string comparableExport(const std::string& file) {
  if (serverIsMariaDb()) return file;
  const std::string open = "      <Record>\n", close = "      </Record>\n";
  size_t first = file.find(open), end = file.rfind(close);
  if (first == std::string::npos || end == std::string::npos) return file;
  end += close.size();
  std::vector<std::string> records;
  for (size_t at = first; at < end;) {
    size_t next = file.find(close, at) + close.size();
    records.push_back(file.substr(at, next - at));
    at = next;
  }
  std::sort(records.begin(), records.end());
  std::string sorted = file.substr(0, first);
  for (const std::string& r : records) sorted += r;
  return sorted + file.substr(end);
}

}  // namespace feedbridge::test

#endif  // FEEDBRIDGE_TESTS_SERVER_KIND_H_
