#include "db/prepare.h"

#include <mysql.h>

#include <chrono>
#include <memory>
#include <utility>

#include "db/connection.h"

namespace feedbridge::db {

Error prepareStatement(Engine& engine, std::string_view sql) {
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<Connection> conn;
  Error e = engine.acquire(&conn);
  if (e.ok()) {
    StmtHandle stmt(mysql_stmt_init(conn->handle()));
    if (!stmt) {
      e = mysqlError(conn->handle());
    } else if (mysql_stmt_prepare(stmt.get(), sql.data(), sql.size()) != 0) {
      e = stmtError(stmt.get());
      conn->markBrokenIfLost();
    }
    // Closing the handle deallocates the statement on the server.
    stmt.reset();
    engine.release(std::move(conn));
  }
  auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count();
  engine.logSql(sql, {}, nanos);
  return e;
}

}  // namespace feedbridge::db
