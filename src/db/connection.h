#ifndef FEEDBRIDGE_DB_CONNECTION_H_
#define FEEDBRIDGE_DB_CONNECTION_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

// The client library's connection and statement handles (MYSQL and
// MYSQL_STMT in its header, which only the database layer's .cc files
// include).
struct st_mysql;
struct st_mysql_stmt;

namespace feedbridge::db {

// How long a connection waits for the server, in seconds: to connect and
// log in, and for each answer to a command (and for each send). The answer
// bound lies far above the slowest statement of a large farm's import, lock
// waits included, which the session set-up bounds (kLockWaitSeconds).
struct Timeouts {
  unsigned connect = 10;
  unsigned answer = 1800;
};

// Where and as whom to connect. Held by the engine, which hands the password
// to the client library alone: no error text holds it, and the log masks it.
struct ConnectParams {
  std::string user;
  std::string password;
  std::string address;  // "host:port"; checked when a connection is opened
  std::string database;
};

// Whether a command that began at `start` and failed so was given up
// because the server did not answer within the bound: the connection is
// closed, but the server may still be running the command.
bool gaveUpWaiting(const Error& failure, const Timeouts& timeouts,
                   std::chrono::steady_clock::time_point start);
// Adds to a failure of a command that began at `start` what it waited for,
// when gaveUpWaiting().
Error explainWait(const Error& failure, const Timeouts& timeouts,
                  std::chrono::steady_clock::time_point start);

// Splits "host:port" ("[v6]:port" too) at its last colon. An empty host means
// this computer. Fails when the port is missing or not a number.
Error splitAddress(const std::string& address, std::string* host, unsigned* port);

// Whether a server's version text (its VERSION()) names a MariaDB server;
// otherwise the server is MySQL.
bool isMariaDb(std::string_view version);

// The last error on a client handle, with its number as the error's code:
// text "Error <n>: <message>" and origin kServer for an error that the server
// reported, the client's own message and origin kClient otherwise.
Error mysqlError(st_mysql* handle);
// The same for a prepared statement handle.
Error stmtError(st_mysql_stmt* stmt);

struct MysqlCloser {
  void operator()(st_mysql* m) const;
};
struct StmtCloser {
  void operator()(st_mysql_stmt* s) const;
};
using StmtHandle = std::unique_ptr<st_mysql_stmt, StmtCloser>;

// The character set a connection asks for, given the server's version as
// the client reports it (major*10000 + minor*100 + patch): the full UTF-8
// "utf8mb4" where the server knows it (MySQL 5.5.3 and later, every MariaDB
// since 5.5), else the three-byte "utf8".
const char* connectionCharset(unsigned long serverVersion);

// Makes the connection use connectionCharset(serverVersion). The login
// already asked for utf8mb4; a server that does not know it fell back to its
// own default, so there the character set is set again. Fails with the
// server's error.
Error useConnectionCharset(st_mysql* handle, unsigned long serverVersion);

// The statements that prepare every new connection's session before any of
// an action's statements, for a server of that kind and version
// (major*10000 + minor*100 + patch): the server's SQL mode without the flags
// that change how the statements are parsed or what they return, the
// settings that would make a statement read, return or be refused
// otherwise, and bounds on lock waits (a lower one of the server's own
// stays). Each names only variables that such a server knows.
std::vector<std::string> sessionSetupStatements(bool mariadb, unsigned long serverVersion);
// The SQL mode flags that the set-up takes off the server's mode, in that
// order.
std::span<const std::string_view> sqlModesTurnedOff();
// The longest a statement waits for a lock (row or table) after the set-up,
// in seconds, unless the server's own setting is lower.
inline constexpr unsigned kLockWaitSeconds = 60;

// One open server connection, closed when the object goes away.
class Connection {
 public:
  // Connects by TCP and logs in into the database, with the UTF-8 character
  // set, and prepares the session (sessionSetupStatements(); not part of the
  // SQL log). Every wait for the server is bounded by `timeouts`.
  static Error open(const ConnectParams& params, std::unique_ptr<Connection>* out,
                    const Timeouts& timeouts = Timeouts());

  st_mysql* handle() const { return handle_.get(); }
  // The server's id of this connection (what KILL takes).
  unsigned long serverId() const { return serverId_; }

  // Whether the server holds a transaction open on this connection, by the
  // status of its last answer.
  bool inServerTransaction() const;

  // A failure of the connection itself (lost, gone), after which it must
  // not go back into the pool.
  bool broken() const { return broken_; }
  void markBrokenIfLost();
  void markBroken() { broken_ = true; }

  // The largest command the server accepts (its max_allowed_packet), asked
  // once and then remembered. Fails with the query's error.
  Error serverMaxPacket(size_t* out);

  // Runs a query whose answer is one value; *out gets the first row's first
  // value as text (empty for NULL or no row). Fails with the query's error.
  Error askValue(std::string_view sql, std::string* out);
  // `text` as a quoted string literal for a statement on this connection.
  std::string quoted(std::string_view text) const;

  // The name of the character set the connection speaks.
  std::string_view charsetName() const;

 private:
  friend Error loadLocal(Connection& conn, std::string_view sql, std::string_view data,
                         uint64_t* loaded, unsigned* warnings);
  // The client library asks these for the content of a file that the server
  // wants sent (LOAD DATA LOCAL). Only loadLocal() offers any: whatever else a
  // server asks for is refused, so no file of this computer is ever read for
  // it.
  static int localInit(void** state, const char* name, void* self);
  static int localRead(void* state, char* buffer, unsigned int size);
  static void localEnd(void* state);
  static int localError(void* state, char* buffer, unsigned int size);

  std::unique_ptr<st_mysql, MysqlCloser> handle_;
  // What loadLocal() offers while its statement runs.
  bool localOffered_ = false;
  std::string_view localData_;
  bool broken_ = false;
  unsigned long serverId_ = 0;
  size_t maxPacket_ = 0;  // 0: not asked yet
};

// Prepares `sql` on `conn` into *out, ready to be executed any number of
// times while the connection lives.
Error prepare(Connection& conn, std::string_view sql, StmtHandle* out);

// Prepares `sql` on `conn`, binds every argument as a string and executes
// it. On success *out holds the executed statement, ready for its results.
// Arguments that would make the command larger than the server accepts fail
// it without sending anything (see checkPacketLimit()).
Error prepareAndExecute(Connection& conn, std::string_view sql,
                        const std::vector<std::string>& args, StmtHandle* out);

// Runs one statement on `conn`: as a prepared statement with every argument
// bound as a string when there are arguments, as one plain command
// otherwise. Any result rows are read and dropped.
Error execute(Connection& conn, std::string_view sql, const std::vector<std::string>& args);

// Executes the prepared `stmt` once with the arguments of all `rows`, one
// after the other, each bound as a string to the statement's next "?"
// (a statement written for that many rows, such as a multi-row INSERT).
// Any result rows are read and dropped. The statement's own failure is
// returned as the server reports it, for the statement as a whole. The
// caller keeps the command within the server's limit (executePacketBytes()).
Error executePrepared(Connection& conn, st_mysql_stmt* stmt,
                      std::span<const std::vector<std::string>> rows);

// The file name that a LOAD DATA LOCAL statement for loadLocal() names.
inline constexpr std::string_view kLocalRowsName = "feedbridge-rows";

// Runs `sql`, a "LOAD DATA LOCAL INFILE" statement naming kLocalRowsName,
// and sends `data` as that file when the server asks for it. *loaded gets
// the rows the server took, *warnings the number of its warnings (a LOCAL
// load turns what would refuse a row into a warning and goes on). Fails with
// the server's or the client's error, which is what a server that does not
// allow local loads, or a client built without them, gives, or with the
// first warning at the level of an error (a deadlock, a lock wait that ran
// out), which the server lists among the warnings of a load it ended.
Error loadLocal(Connection& conn, std::string_view sql, std::string_view data, uint64_t* loaded,
                unsigned* warnings);

// An upper bound of the size of the command that executes a prepared
// statement with the arguments of `rows`: kExecuteHeadBytes plus
// executeRowBytes() of every row. Values always travel inside that one
// command (never as separate long data), so this is all the server has to
// take at once.
size_t executeRowBytes(const std::vector<std::string>& row);
inline constexpr size_t kExecuteHeadBytes = 12;
size_t executePacketBytes(std::span<const std::vector<std::string>> rows);

// Fails, with a text that names both sizes and this program's own code
// Error::kPacketTooLarge, when a command of `bytes` bytes is larger than
// the server's max_allowed_packet: the server would drop the connection on
// receiving it, taking the transaction with it. Asks the server only for
// commands larger than any server's smallest limit.
Error checkPacketLimit(Connection& conn, size_t bytes);

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_CONNECTION_H_
