#include "db/connection.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace feedbridge::db {

bool isMariaDb(std::string_view version) { return version.find("MariaDB") != version.npos; }

void MysqlCloser::operator()(MYSQL* m) const { mysql_close(m); }
void StmtCloser::operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }

bool Connection::inServerTransaction() const {
  return (handle_->server_status & SERVER_STATUS_IN_TRANS) != 0;
}

Error splitAddress(const std::string& address, std::string* host, unsigned* port) {
  size_t sep = address.rfind(':');
  if (sep == std::string::npos) return Error("address " + address + ": missing port in address");
  std::string h = address.substr(0, sep);
  std::string p = address.substr(sep + 1);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  unsigned long number = 0;
  for (char c : p) {
    if (c < '0' || c > '9' || number > 65535) break;
    number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos || number > 65535) {
    return Error("address " + address + ": invalid port");
  }
  // An empty host means this computer: the settings' Host may be left out.
  *host = h.empty() ? "127.0.0.1" : h;
  *port = static_cast<unsigned>(number);
  return Error();
}

namespace {

// The failure of a statement given the wrong number of arguments.
Error argumentCountError(size_t expected, size_t got) {
  return Error("sql: expected " + std::to_string(expected) + " arguments, got " +
               std::to_string(got));
}

// Reads and drops every result set of an executed statement, so the
// connection is ready for the next command.
bool drainResults(MYSQL_STMT* stmt) {
  for (;;) {
    if (mysql_stmt_field_count(stmt) > 0) {
      if (mysql_stmt_store_result(stmt) != 0) return false;
      mysql_stmt_free_result(stmt);
    }
    int next = mysql_stmt_next_result(stmt);
    if (next == -1) return true;
    if (next > 0) return false;
  }
}

// The client library gives the server's numbers and its own in one: its own
// are those of its range.
Error errorFrom(unsigned code, const char* message) {
  if (code < CR_MIN_ERROR || code > CR_MAX_ERROR) {
    return Error("Error " + std::to_string(code) + ": " + message, Error::Origin::kServer, code);
  }
  return Error(message, Error::Origin::kClient, code);
}

// `failure` with the bound that ran out named: the client's own text says
// only that the connection was lost.
Error noAnswerWithin(const Error& failure, unsigned seconds) {
  return Error(
      failure.text() + " (no answer from the server within " + std::to_string(seconds) + " s)",
      failure.origin(), failure.code());
}

}  // namespace

Error mysqlError(MYSQL* handle) { return errorFrom(mysql_errno(handle), mysql_error(handle)); }

Error stmtError(MYSQL_STMT* stmt) {
  return errorFrom(mysql_stmt_errno(stmt), mysql_stmt_error(stmt));
}

const char* connectionCharset(unsigned long serverVersion) {
  return serverVersion >= 50503 ? "utf8mb4" : "utf8";
}

Error useConnectionCharset(MYSQL* handle, unsigned long serverVersion) {
  const char* charset = connectionCharset(serverVersion);
  if (std::string_view(charset) == "utf8mb4") return Error();
  if (mysql_set_character_set(handle, charset) != 0) return mysqlError(handle);
  return Error();
}

namespace {

// SQL mode flags that change how the statements are parsed or what they
// give: the statements are written for the server's default grammar, group
// by fewer columns than they select, read CHAR values without padding, take
// an empty text as a text, assign one column after the other, subtract
// unsigned values as the default does, and store fractions of a second as
// the server does by default (MySQL rounds, MariaDB cuts). The combination
// modes are named too, since a mode list that kept one of them would bring
// its flags back. Everything else, the strictness flags above all, stays as
// the farm's server has it: those decide what happens to bad data.
constexpr std::string_view kForeignModes[] = {
    "ONLY_FULL_GROUP_BY",
    "ANSI_QUOTES",
    "PIPES_AS_CONCAT",
    "NO_BACKSLASH_ESCAPES",
    "IGNORE_SPACE",
    "HIGH_NOT_PRECEDENCE",
    "PAD_CHAR_TO_FULL_LENGTH",
    "EMPTY_STRING_IS_NULL",
    "SIMULTANEOUS_ASSIGNMENT",
    "NO_UNSIGNED_SUBTRACTION",
    "TIME_ROUND_FRACTIONAL",
    "TIME_TRUNCATE_FRACTIONAL",
    "ANSI",
    "DB2",
    "MAXDB",
    "MSSQL",
    "ORACLE",
    "POSTGRESQL",
    "MYSQL323",
    "MYSQL40",
};

}  // namespace

std::span<const std::string_view> sqlModesTurnedOff() { return kForeignModes; }

std::vector<std::string> sessionSetupStatements(bool mariadb, unsigned long serverVersion) {
  // The server's own mode list, framed by commas so that each flag can be cut
  // out whole; the frame goes again at the end. Naming a flag that this
  // server does not know is harmless here: it is only ever taken away.
  std::string modes = "CONCAT(',', @@SESSION.sql_mode, ',')";
  for (std::string_view flag : kForeignModes) {
    modes = "REPLACE(" + modes + ", '," + std::string(flag) + ",', ',')";
  }
  const std::string lockWait = std::to_string(kLockWaitSeconds);
  std::string set =
      "SET SESSION sql_mode = TRIM(BOTH ',' FROM " + modes +
      "),"
      // A statement outside a transaction is kept at once, and a
      // commit or roll-back neither chains a new transaction nor
      // ends the connection.
      " SESSION autocommit = 1,"
      " SESSION completion_type = 0,"
      // The merges update and delete by joins, not by keys, and
      // the exports join many rows: neither may be refused.
      " SESSION sql_safe_updates = 0,"
      " SESSION sql_big_selects = 1,"
      // Every row of a query, whatever limit the server's
      // settings give.
      " SESSION sql_select_limit = 18446744073709551615,"
      // "auto_increment_column IS NULL" means what it says.
      " SESSION sql_auto_is_null = 0,"
      // Decimal places of a division's intermediate result: the
      // statements round quotients into the files.
      " SESSION div_precision_increment = 4,"
      // Names that differ only far into the text still group
      // and sort apart.
      " SESSION max_sort_length = 1024,"
      // Whoever holds a lock we need (the mixing system, a
      // maintenance job) keeps us waiting a minute at most,
      // less where the farm waits less.
      // (MySQL takes only an integer here, and LEAST of its unsigned
      // variable and a number is none.)
      " SESSION lock_wait_timeout = CAST(LEAST(@@SESSION.lock_wait_timeout, " +
      lockWait +
      ") AS UNSIGNED),"
      " SESSION innodb_lock_wait_timeout = CAST(LEAST(@@SESSION.innodb_lock_wait_timeout, " +
      lockWait + ") AS UNSIGNED)";
  // Server-side limits on a statement's time and on an idle transaction
  // (the import's, while the document is read) would cut a legitimate run
  // short; the connection's own timeouts bound the waits instead. Each
  // variable exists only from the version named.
  if (mariadb) {
    if (serverVersion >= 100101) set += ", SESSION max_statement_time = 0";
    if (serverVersion >= 100300) {
      set +=
          ", SESSION idle_transaction_timeout = 0, SESSION idle_readonly_transaction_timeout = 0,"
          " SESSION idle_write_transaction_timeout = 0";
    }
  } else if (serverVersion >= 50708) {
    set += ", SESSION max_execution_time = 0";
  }
  // The level every server starts with and the statements are written for:
  // a weaker one reads what other transactions have not committed, and a
  // statement-based binary log refuses writes under it.
  return {set, "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"};
}

bool gaveUpWaiting(const Error& failure, const Timeouts& timeouts,
                   std::chrono::steady_clock::time_point start) {
  if (!failure.is(Error::Origin::kClient, CR_SERVER_LOST) &&
      !failure.is(Error::Origin::kClient, CR_SERVER_GONE_ERROR)) {
    return false;
  }
  return std::chrono::steady_clock::now() - start >= std::chrono::seconds(timeouts.answer);
}

Error explainWait(const Error& failure, const Timeouts& timeouts,
                  std::chrono::steady_clock::time_point start) {
  if (!gaveUpWaiting(failure, timeouts, start)) return failure;
  return noAnswerWithin(failure, timeouts.answer);
}

Error Connection::open(const ConnectParams& params, std::unique_ptr<Connection>* out,
                       const Timeouts& timeouts) {
  std::string host;
  unsigned port = 0;
  Error bad = splitAddress(params.address, &host, &port);
  if (!bad.ok()) return bad;
  auto conn = std::make_unique<Connection>();
  conn->handle_.reset(mysql_init(nullptr));
  if (!conn->handle_) return Error("mysql_init: out of memory");
  MYSQL* h = conn->handle_.get();
  unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(h, MYSQL_OPT_PROTOCOL, &protocol);
  // utf8mb4 is the server's full UTF-8; the three-byte variant would refuse
  // characters outside the basic plane.
  mysql_options(h, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // The connect bound covers the login's first answer too: a server that
  // takes the connection but is stopped sends nothing.
  mysql_options(h, MYSQL_OPT_CONNECT_TIMEOUT, &timeouts.connect);
  mysql_options(h, MYSQL_OPT_READ_TIMEOUT, &timeouts.answer);
  mysql_options(h, MYSQL_OPT_WRITE_TIMEOUT, &timeouts.answer);
  // Files asked for by the server come from loadLocal() alone.
  mysql_set_local_infile_handler(h, &Connection::localInit, &Connection::localRead,
                                 &Connection::localEnd, &Connection::localError, conn.get());
  const auto start = std::chrono::steady_clock::now();
  // A MySQL 8 account logs in with caching_sha2_password by default. Over
  // this unencrypted connection the client's plugin sends the password
  // encrypted with the server's RSA public key, which it asks the server
  // for whenever no key file is set; no option is needed for that, and
  // none restricts the plugins the server may choose.
  if (!mysql_real_connect(h, host.c_str(), params.user.c_str(), params.password.c_str(),
                          params.database.c_str(), port, nullptr, 0)) {
    Error e = mysqlError(h);
    if (e.origin() != Error::Origin::kServer &&
        std::chrono::steady_clock::now() - start >= std::chrono::seconds(timeouts.connect)) {
      return noAnswerWithin(e, timeouts.connect);
    }
    return e;
  }
  conn->serverId_ = mysql_thread_id(h);
  const unsigned long version = mysql_get_server_version(h);
  Error e = useConnectionCharset(h, version);
  if (!e.ok()) return e;
  for (const std::string& setup : sessionSetupStatements(mariadb_connection(h), version)) {
    if (mysql_real_query(h, setup.data(), setup.size()) != 0) return mysqlError(h);
  }
  *out = std::move(conn);
  return Error();
}

void Connection::markBrokenIfLost() {
  // A MySQL 8.0 server names the connection it closes for idleness with
  // this error before it closes it.
  constexpr unsigned kClosedForIdleness = 4031;
  unsigned code = mysql_errno(handle_.get());
  if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_CONNECTION_ERROR ||
      code == CR_COMMANDS_OUT_OF_SYNC || code == ER_CONNECTION_KILLED ||
      code == kClosedForIdleness) {
    broken_ = true;
  }
}

Error Connection::serverMaxPacket(size_t* out) {
  if (maxPacket_ == 0) {
    std::string value;
    Error e = askValue("SELECT @@max_allowed_packet", &value);
    if (!e.ok()) return e;
    maxPacket_ = std::strtoull(value.c_str(), nullptr, 10);
    if (maxPacket_ == 0) return Error("max_allowed_packet: no value");
  }
  *out = maxPacket_;
  return Error();
}

Error Connection::askValue(std::string_view sql, std::string* out) {
  MYSQL* h = handle_.get();
  if (mysql_real_query(h, sql.data(), sql.size()) != 0) {
    Error e = mysqlError(h);
    markBrokenIfLost();
    return e;
  }
  MYSQL_RES* res = mysql_store_result(h);
  if (!res) {
    Error e = mysqlError(h);
    markBrokenIfLost();
    return e;
  }
  MYSQL_ROW row = mysql_fetch_row(res);
  out->assign(row && row[0] ? row[0] : "");
  mysql_free_result(res);
  return Error();
}

std::string_view Connection::charsetName() const { return mysql_character_set_name(handle_.get()); }

int Connection::localInit(void** state, const char* name, void* self) {
  auto* conn = static_cast<Connection*>(self);
  *state = conn;
  if (!conn->localOffered_ || name == nullptr || kLocalRowsName != name) return 1;
  conn->localOffered_ = false;  // one file per statement
  return 0;
}

int Connection::localRead(void* state, char* buffer, unsigned int size) {
  auto* conn = static_cast<Connection*>(state);
  const size_t n = std::min<size_t>(size, conn->localData_.size());
  std::memcpy(buffer, conn->localData_.data(), n);
  conn->localData_.remove_prefix(n);
  return static_cast<int>(n);
}

void Connection::localEnd(void* state) {
  auto* conn = static_cast<Connection*>(state);
  if (conn != nullptr) conn->localData_ = {};
}

int Connection::localError(void*, char* buffer, unsigned int size) {
  constexpr std::string_view kRefused = "the server asked for a file that the bridge does not send";
  const size_t n = std::min<size_t>(kRefused.size(), size == 0 ? 0 : size - 1);
  std::memcpy(buffer, kRefused.data(), n);
  if (size > 0) buffer[n] = '\0';
  return CR_UNKNOWN_ERROR;
}

Error loadLocal(Connection& conn, std::string_view sql, std::string_view data, uint64_t* loaded,
                unsigned* warnings) {
  MYSQL* h = conn.handle();
  conn.localOffered_ = true;
  conn.localData_ = data;
  const int failed = mysql_real_query(h, sql.data(), sql.size());
  conn.localOffered_ = false;
  conn.localData_ = {};
  if (failed != 0) {
    Error e = mysqlError(h);
    conn.markBrokenIfLost();
    return e;
  }
  *loaded = mysql_affected_rows(h);
  *warnings = mysql_warning_count(h);
  if (*warnings == 0) return Error();
  // A local load goes on past what would fail a statement and lists it among
  // its warnings, at the level Error: among them a deadlock or a lock wait
  // that ended the transaction. The first such is the load's failure.
  if (mysql_real_query(h, "SHOW WARNINGS", 13) != 0) {
    Error e = mysqlError(h);
    conn.markBrokenIfLost();
    return e;
  }
  MYSQL_RES* res = mysql_store_result(h);
  if (!res) {
    Error e = mysqlError(h);
    conn.markBrokenIfLost();
    return e;
  }
  Error failure;
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    if (mysql_num_fields(res) >= 3 && row[0] && row[1] && row[2] &&
        std::string_view(row[0]) == "Error") {
      failure = errorFrom(static_cast<unsigned>(std::strtoul(row[1], nullptr, 10)), row[2]);
      break;
    }
  }
  mysql_free_result(res);
  return failure;
}

std::string Connection::quoted(std::string_view text) const {
  std::string escaped(text.size() * 2 + 1, '\0');
  escaped.resize(mysql_real_escape_string(handle_.get(), escaped.data(), text.data(), text.size()));
  return "'" + escaped + "'";
}

namespace {

// The error of a failed prepared statement; a connection lost on the way is
// marked broken so that it never goes back into the pool.
Error statementFailure(Connection& conn, MYSQL_STMT* stmt) {
  Error e = stmtError(stmt);
  conn.markBrokenIfLost();
  return e;
}

// No server accepts a max_allowed_packet below this.
constexpr size_t kSmallestPacketLimit = 1024;

// Binds the arguments of `rows`, in order, as strings to the statement's
// "?" marks and executes it. The binds point into `rows`, which stay
// untouched until the execution has sent them.
Error bindAndExecute(Connection& conn, MYSQL_STMT* stmt,
                     std::span<const std::vector<std::string>> rows) {
  size_t count = 0;
  for (const std::vector<std::string>& row : rows) count += row.size();
  if (mysql_stmt_param_count(stmt) != count) {
    return argumentCountError(mysql_stmt_param_count(stmt), count);
  }
  std::vector<MYSQL_BIND> binds(count);
  std::vector<unsigned long> lengths(count);
  size_t i = 0;
  for (const std::vector<std::string>& row : rows) {
    for (const std::string& value : row) {
      lengths[i] = value.size();
      MYSQL_BIND& b = binds[i];
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = const_cast<char*>(value.data());
      b.buffer_length = lengths[i];
      b.length = &lengths[i];
      ++i;
    }
  }
  if (mysql_stmt_bind_param(stmt, binds.data()) != 0) return statementFailure(conn, stmt);
  if (mysql_stmt_execute(stmt) != 0) return statementFailure(conn, stmt);
  return Error();
}

}  // namespace

Error prepare(Connection& conn, std::string_view sql, StmtHandle* out) {
  StmtHandle stmt(mysql_stmt_init(conn.handle()));
  if (!stmt) return mysqlError(conn.handle());
  if (mysql_stmt_prepare(stmt.get(), sql.data(), sql.size()) != 0) {
    return statementFailure(conn, stmt.get());
  }
  *out = std::move(stmt);
  return Error();
}

size_t executeRowBytes(const std::vector<std::string>& row) {
  // Per value its type (two bytes), its bit of the null bitmap (counted as
  // a byte), a length of at most nine bytes and the value itself.
  size_t bytes = 0;
  for (const std::string& value : row) bytes += 12 + value.size();
  return bytes;
}

size_t executePacketBytes(std::span<const std::vector<std::string>> rows) {
  // The command byte, statement id, flags, iteration count and the flag
  // that says types follow.
  size_t bytes = kExecuteHeadBytes;
  for (const std::vector<std::string>& row : rows) bytes += executeRowBytes(row);
  return bytes;
}

Error checkPacketLimit(Connection& conn, size_t bytes) {
  if (bytes <= kSmallestPacketLimit) return Error();
  size_t limit = 0;
  Error asked = conn.serverMaxPacket(&limit);
  if (!asked.ok()) return asked;
  if (bytes <= limit) return Error();
  return Error("record of " + std::to_string(bytes) +
                   " bytes exceeds the server's packet limit (max_allowed_packet = " +
                   std::to_string(limit) + " bytes)",
               Error::Origin::kBridge, Error::kPacketTooLarge);
}

Error prepareAndExecute(Connection& conn, std::string_view sql,
                        const std::vector<std::string>& args, StmtHandle* out) {
  std::span<const std::vector<std::string>> row(&args, 1);
  Error tooLarge = checkPacketLimit(conn, executePacketBytes(row));
  if (!tooLarge.ok()) return tooLarge;
  StmtHandle stmt;
  Error prepared = prepare(conn, sql, &stmt);
  if (!prepared.ok()) return prepared;
  Error executed = bindAndExecute(conn, stmt.get(), row);
  if (!executed.ok()) return executed;
  *out = std::move(stmt);
  return Error();
}

Error execute(Connection& conn, std::string_view sql, const std::vector<std::string>& args) {
  MYSQL* h = conn.handle();
  if (args.empty()) {
    if (mysql_real_query(h, sql.data(), sql.size()) != 0) {
      Error e = mysqlError(h);
      conn.markBrokenIfLost();
      return e;
    }
    // A statement such as CALL may return result sets; read them all so the
    // connection is ready for the next command.
    do {
      MYSQL_RES* res = mysql_store_result(h);
      if (res) mysql_free_result(res);
    } while (mysql_next_result(h) == 0);
    if (mysql_errno(h) != 0) {
      Error e = mysqlError(h);
      conn.markBrokenIfLost();
      return e;
    }
    return Error();
  }
  StmtHandle stmt;
  Error e = prepareAndExecute(conn, sql, args, &stmt);
  if (!e.ok()) return e;
  // Drain every result set (a procedure call returns a status set at least).
  if (!drainResults(stmt.get())) return statementFailure(conn, stmt.get());
  return Error();
}

Error executePrepared(Connection& conn, MYSQL_STMT* stmt,
                      std::span<const std::vector<std::string>> rows) {
  Error e = bindAndExecute(conn, stmt, rows);
  if (!e.ok()) return e;
  if (!drainResults(stmt)) return statementFailure(conn, stmt);
  return Error();
}

}  // namespace feedbridge::db
