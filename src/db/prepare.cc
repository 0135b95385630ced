#include "db/prepare.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "db/connection.h"

namespace feedbridge::db {

Error prepareStatement(Engine& engine, std::string_view sql) {
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<Connection> conn;
  Error e = engine.acquire(&conn);
  if (e.ok()) {
    StmtHandle stmt;
    e = engine.settle(*conn, prepare(*conn, sql, &stmt), start);
    // Closing the handle deallocates the statement on the server.
    stmt.reset();
    engine.release(std::move(conn));
  }
  // Labelled, so that the log does not read as if the statement ran.
  engine.logSql(std::string(kPreparedOnly).append(sql), {}, nanosSince(start));
  return e;
}

}  // namespace feedbridge::db
