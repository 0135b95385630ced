#include "db/connection.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <cstdlib>

namespace feedbridge::db {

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
  // An empty host means this computer, as a network dial of ":port" does.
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

bool isServerError(unsigned code) { return code < CR_MIN_ERROR || code > CR_MAX_ERROR; }

Error errorFrom(unsigned code, const char* message) {
  if (isServerError(code)) return Error("Error " + std::to_string(code) + ": " + message, code);
  return Error(message, code);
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

// SQL mode flags that change how the statements are compiled or parsed, or
// what they give: the statements are written for the server's default
// grammar, group by fewer columns than they select, and read CHAR values
// without padding. The combination modes are named too, since a mode list
// that kept one of them would bring its flags back. Everything else, the
// strictness flags above all, stays as the farm's server has it.
constexpr std::string_view kForeignModes[] = {
    "ONLY_FULL_GROUP_BY",
    "ANSI_QUOTES",
    "PIPES_AS_CONCAT",
    "NO_BACKSLASH_ESCAPES",
    "IGNORE_SPACE",
    "HIGH_NOT_PRECEDENCE",
    "PAD_CHAR_TO_FULL_LENGTH",
    "ANSI",
    "DB2",
    "MAXDB",
    "MSSQL",
    "ORACLE",
    "POSTGRESQL",
};

std::string buildSessionSetup() {
  // The server's own mode list, framed by commas so that each flag can be cut
  // out whole; the frame goes again at the end. One statement, one round
  // trip, whatever the server's mode holds.
  std::string modes = "CONCAT(',', @@SESSION.sql_mode, ',')";
  for (std::string_view flag : kForeignModes) {
    modes = "REPLACE(" + modes + ", '," + std::string(flag) + ",', ',')";
  }
  return "SET SESSION sql_mode = TRIM(BOTH ',' FROM " + modes +
         "),"
         // Decimal places of a division's intermediate result: the
         // statements round quotients into the files.
         " SESSION div_precision_increment = 4,"
         // "auto_increment_column IS NULL" means what it says.
         " SESSION sql_auto_is_null = 0,"
         // Every row of a query, whatever limit the server's settings give.
         " SESSION sql_select_limit = 18446744073709551615";
}

}  // namespace

std::span<const std::string_view> sqlModesTurnedOff() { return kForeignModes; }

const std::string& sessionSetupStatement() {
  static const std::string statement = buildSessionSetup();
  return statement;
}

Error Connection::open(const ConnectParams& params, std::unique_ptr<Connection>* out) {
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
  // A MySQL 8 account logs in with caching_sha2_password by default. Over
  // this unencrypted connection the client's plugin sends the password
  // encrypted with the server's RSA public key, which it asks the server
  // for whenever no key file is set; no option is needed for that, and
  // none restricts the plugins the server may choose.
  if (!mysql_real_connect(h, host.c_str(), params.user.c_str(), params.password.c_str(),
                          params.database.c_str(), port, nullptr, 0)) {
    return mysqlError(h);
  }
  Error e = useConnectionCharset(h, mysql_get_server_version(h));
  if (!e.ok()) return e;
  const std::string& setup = sessionSetupStatement();
  if (mysql_real_query(h, setup.data(), setup.size()) != 0) return mysqlError(h);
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

bool Connection::supportsBulk() const {
  unsigned long capabilities = 0;
  unsigned long extended = 0;
  if (mariadb_get_infov(handle_.get(), MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) ||
      mariadb_get_infov(handle_.get(), MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES,
                        &extended)) {
    return false;
  }
  // A MySQL server sets CLIENT_MYSQL and has no extended capabilities.
  return (capabilities & CLIENT_MYSQL) == 0 &&
         (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

Error Connection::serverMaxPacket(size_t* out) {
  if (maxPacket_ == 0) {
    MYSQL* h = handle_.get();
    const char kAsk[] = "SELECT @@max_allowed_packet";
    if (mysql_real_query(h, kAsk, sizeof kAsk - 1) != 0) {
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
    if (row && row[0]) maxPacket_ = std::strtoull(row[0], nullptr, 10);
    mysql_free_result(res);
    if (maxPacket_ == 0) return Error("max_allowed_packet: no value");
  }
  *out = maxPacket_;
  return Error();
}

Error Connection::askValue(const char* sql, std::string* out) {
  MYSQL* h = handle_.get();
  if (mysql_query(h, sql) != 0) {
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

Error Connection::rollsBackOnLockTimeout(bool* out) {
  if (rollbackOnTimeout_ < 0) {
    std::string value;
    Error e = askValue("SELECT @@innodb_rollback_on_timeout", &value);
    if (!e.ok()) return e;
    rollbackOnTimeout_ = value == "1" ? 1 : 0;
  }
  *out = rollbackOnTimeout_ == 1;
  return Error();
}

namespace {

// The error of a failed prepared statement; a connection lost on the way is
// marked broken so that it never goes back into the pool.
Error statementFailure(Connection& conn, MYSQL_STMT* stmt) {
  Error e = stmtError(stmt);
  conn.markBrokenIfLost();
  return e;
}

// Prepares `sql` on `conn` into *out.
Error prepare(Connection& conn, std::string_view sql, StmtHandle* out) {
  StmtHandle stmt(mysql_stmt_init(conn.handle()));
  if (!stmt) return mysqlError(conn.handle());
  if (mysql_stmt_prepare(stmt.get(), sql.data(), sql.size()) != 0) {
    return statementFailure(conn, stmt.get());
  }
  *out = std::move(stmt);
  return Error();
}

}  // namespace

Error prepareAndExecute(Connection& conn, std::string_view sql,
                        const std::vector<std::string>& args, StmtHandle* out) {
  StmtHandle stmt;
  Error prepared = prepare(conn, sql, &stmt);
  if (!prepared.ok()) return prepared;
  auto fail = [&]() { return statementFailure(conn, stmt.get()); };
  if (mysql_stmt_param_count(stmt.get()) != args.size()) {
    return argumentCountError(mysql_stmt_param_count(stmt.get()), args.size());
  }
  std::vector<MYSQL_BIND> binds(args.size());
  std::vector<unsigned long> lengths(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    lengths[i] = args[i].size();
    binds[i] = MYSQL_BIND{};
    binds[i].buffer_type = MYSQL_TYPE_STRING;
    binds[i].buffer = const_cast<char*>(args[i].data());
    binds[i].buffer_length = lengths[i];
    binds[i].length = &lengths[i];
  }
  if (mysql_stmt_bind_param(stmt.get(), binds.data()) != 0) return fail();
  if (mysql_stmt_execute(stmt.get()) != 0) return fail();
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
  auto fail = [&]() { return statementFailure(conn, stmt.get()); };
  // Drain every result set (a procedure call returns a status set at least).
  for (;;) {
    if (mysql_stmt_field_count(stmt.get()) > 0) {
      if (mysql_stmt_store_result(stmt.get()) != 0) return fail();
      mysql_stmt_free_result(stmt.get());
    }
    int next = mysql_stmt_next_result(stmt.get());
    if (next == -1) break;
    if (next > 0) return fail();
  }
  return Error();
}

Error executeBulk(Connection& conn, std::string_view sql,
                  std::span<const std::vector<std::string>> rows) {
  if (rows.empty()) return Error("sql: bulk execution of no rows");
  StmtHandle stmt;
  Error prepared = prepare(conn, sql, &stmt);
  if (!prepared.ok()) return prepared;
  auto fail = [&]() { return statementFailure(conn, stmt.get()); };
  const size_t width = mysql_stmt_param_count(stmt.get());
  for (const std::vector<std::string>& row : rows) {
    if (row.size() != width) return argumentCountError(width, row.size());
  }
  // Column-wise binding: each parameter points to an array with a pointer to
  // its value in every row, and to one with the values' lengths.
  const size_t count = rows.size();
  std::vector<char*> values(width * count);
  std::vector<unsigned long> lengths(width * count);
  std::vector<MYSQL_BIND> binds(width);
  for (size_t c = 0; c < width; ++c) {
    for (size_t r = 0; r < count; ++r) {
      values[c * count + r] = const_cast<char*>(rows[r][c].data());
      lengths[c * count + r] = rows[r][c].size();
    }
    binds[c] = MYSQL_BIND{};
    binds[c].buffer_type = MYSQL_TYPE_STRING;
    binds[c].buffer = &values[c * count];
    binds[c].length = &lengths[c * count];
  }
  unsigned int arraySize = static_cast<unsigned int>(count);
  if (mysql_stmt_attr_set(stmt.get(), STMT_ATTR_ARRAY_SIZE, &arraySize) != 0) return fail();
  if (mysql_stmt_bind_param(stmt.get(), binds.data()) != 0) return fail();
  if (mysql_stmt_execute(stmt.get()) != 0) return fail();
  if (!drainResults(stmt.get())) return fail();
  return Error();
}

size_t bulkRowBytes(const std::vector<std::string>& row) {
  // Per value an indicator byte, a length of at most nine bytes and the
  // value itself.
  size_t bytes = 0;
  for (const std::string& value : row) bytes += 10 + value.size();
  return bytes;
}

}  // namespace feedbridge::db
