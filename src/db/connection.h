#ifndef FEEDBRIDGE_DB_CONNECTION_H_
#define FEEDBRIDGE_DB_CONNECTION_H_

#include <mysql.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace feedbridge::db {

// Where and as whom to connect. Held by the engine; the password never
// leaves it.
struct ConnectParams {
  std::string user;
  std::string password;
  std::string address;  // "host:port"; checked when a connection is opened
  std::string database;
};

// Splits "host:port" ("[v6]:port" too) at its last colon. An empty host means
// this computer. Fails when the port is missing or not a number.
Error splitAddress(const std::string& address, std::string* host, unsigned* port);

// The text of the last error on a client handle: "Error <n>: <message>" for
// an error that the server reported, the client's own message otherwise.
Error mysqlError(MYSQL* handle);
// The same for a prepared statement handle.
Error stmtError(MYSQL_STMT* stmt);

struct MysqlCloser {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
struct StmtCloser {
  void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
using StmtHandle = std::unique_ptr<MYSQL_STMT, StmtCloser>;

// One open server connection, closed when the object goes away.
class Connection {
 public:
  // Connects by TCP and logs in into the database, with the UTF-8 character
  // set. No time limit applies.
  static Error open(const ConnectParams& params, std::unique_ptr<Connection>* out);

  MYSQL* handle() const { return handle_.get(); }

  // A failure of the connection itself (lost, gone), after which it must
  // not go back into the pool.
  bool broken() const { return broken_; }
  void markBrokenIfLost();

 private:
  std::unique_ptr<MYSQL, MysqlCloser> handle_;
  bool broken_ = false;
};

// Runs one statement on `conn`: as a prepared statement with every argument
// bound as a string when there are arguments, as one plain command
// otherwise. Any result rows are read and dropped.
Error execute(Connection& conn, std::string_view sql, const std::vector<std::string>& args);

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_CONNECTION_H_
