#ifndef FEEDBRIDGE_DB_CONNECTION_H_
#define FEEDBRIDGE_DB_CONNECTION_H_

#include <mysql.h>

#include <cstddef>
#include <memory>
#include <span>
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

// The last error on a client handle, with its number as the error's code:
// text "Error <n>: <message>" for an error that the server reported, the
// client's own message otherwise.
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

// The character set a connection asks for, given the server's version as
// the client reports it (major*10000 + minor*100 + patch): the full UTF-8
// "utf8mb4" where the server knows it (MySQL 5.5.3 and later, every MariaDB
// since 5.5), else the three-byte "utf8".
const char* connectionCharset(unsigned long serverVersion);

// Makes the connection use connectionCharset(serverVersion). The login
// already asked for utf8mb4; a server that does not know it fell back to its
// own default, so there the character set is set again. Fails with the
// server's error.
Error useConnectionCharset(MYSQL* handle, unsigned long serverVersion);

// The statement that prepares every new connection's session before any of
// an action's statements: the server's SQL mode without the flags that
// change how the statements are parsed or what they return, and the
// settings that could make one server's results differ from another's.
const std::string& sessionSetupStatement();
// The SQL mode flags that sessionSetupStatement() takes off the server's
// mode, in that order.
std::span<const std::string_view> sqlModesTurnedOff();

// One open server connection, closed when the object goes away.
class Connection {
 public:
  // Connects by TCP and logs in into the database, with the UTF-8 character
  // set, and prepares the session (sessionSetupStatement(); not part of the
  // SQL log). No time limit applies.
  static Error open(const ConnectParams& params, std::unique_ptr<Connection>* out);

  MYSQL* handle() const { return handle_.get(); }

  // A failure of the connection itself (lost, gone), after which it must
  // not go back into the pool.
  bool broken() const { return broken_; }
  void markBrokenIfLost();

  // Whether the server runs a prepared statement for many rows of arguments
  // in one bulk execution (a MariaDB server does since 10.2, a MySQL server
  // never does).
  bool supportsBulk() const;
  // The largest command the server accepts (its max_allowed_packet), asked
  // once and then remembered. Fails with the query's error.
  Error serverMaxPacket(size_t* out);
  // Whether the server rolls back the whole transaction, not just the
  // statement, when a lock wait times out (its innodb_rollback_on_timeout),
  // asked once and then remembered. Fails with the query's error.
  Error rollsBackOnLockTimeout(bool* out);

 private:
  // Runs a query whose answer is one value; *out gets its text.
  Error askValue(const char* sql, std::string* out);

  std::unique_ptr<MYSQL, MysqlCloser> handle_;
  bool broken_ = false;
  size_t maxPacket_ = 0;        // 0: not asked yet
  int rollbackOnTimeout_ = -1;  // -1: not asked yet, else 0 or 1
};

// Prepares `sql` on `conn`, binds every argument as a string and executes
// it. On success *out holds the executed statement, ready for its results.
Error prepareAndExecute(Connection& conn, std::string_view sql,
                        const std::vector<std::string>& args, StmtHandle* out);

// Runs one statement on `conn`: as a prepared statement with every argument
// bound as a string when there are arguments, as one plain command
// otherwise. Any result rows are read and dropped.
Error execute(Connection& conn, std::string_view sql, const std::vector<std::string>& args);

// Runs one statement once for every row of `rows` as a single bulk
// execution of the prepared statement: every row holds one argument per
// "?", each bound as a string, and the rows go to the server in one command
// of about bulkRowBytes() bytes per row. Returns the outcome of the whole
// command: no error when every row succeeded, else the first failure, which
// the server reports for the batch (its text may name the row's place in
// the batch, unlike the same row's failure in execute()). A failed
// execution may have applied the rows before the failing one, and a lost
// connection leaves unknown which rows were applied: callers run it inside a
// savepoint. Needs conn.supportsBulk() and at least one row.
Error executeBulk(Connection& conn, std::string_view sql,
                  std::span<const std::vector<std::string>> rows);

// An upper bound of the bytes that one row of arguments adds to
// executeBulk()'s command; the command's own head takes at most
// kBulkHeadBytes plus two bytes per parameter.
size_t bulkRowBytes(const std::vector<std::string>& row);
inline constexpr size_t kBulkHeadBytes = 16;

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_CONNECTION_H_
