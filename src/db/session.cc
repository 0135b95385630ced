#include "db/session.h"

#include <chrono>

namespace feedbridge::db {

namespace {

int64_t nanosSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start)
      .count();
}

}  // namespace

Session::Session(Engine& engine) : engine_(engine) {}

Session::~Session() { close(); }

Error Session::begin() {
  if (inTransaction_) return Error();
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<Connection> conn;
  Error e = engine_.acquire(&conn);
  if (e.ok()) {
    e = execute(*conn, "START TRANSACTION", {});
    if (e.ok()) {
      tx_ = std::move(conn);
      inTransaction_ = true;
      ended_ = false;
    } else {
      engine_.release(std::move(conn));
    }
  }
  engine_.logSql("BEGIN TRANSACTION", {}, nanosSince(start));
  return e;
}

Error Session::exec(std::string_view sql, const std::vector<std::string>& args) {
  auto start = std::chrono::steady_clock::now();
  Error e;
  if (inTransaction_) {
    e = execute(*tx_, sql, args);
  } else {
    std::unique_ptr<Connection> conn;
    e = engine_.acquire(&conn);
    if (e.ok()) {
      e = execute(*conn, sql, args);
      engine_.release(std::move(conn));
    }
  }
  engine_.logSql(sql, args, nanosSince(start));
  return e;
}

Error Session::endTransaction(const char* command, const char* logText) {
  if (!inTransaction_ || ended_) return Error();
  ended_ = true;
  inTransaction_ = false;
  auto start = std::chrono::steady_clock::now();
  Error e = execute(*tx_, command, {});
  engine_.release(std::move(tx_));
  engine_.logSql(logText, {}, nanosSince(start));
  return e;
}

Error Session::commit() { return endTransaction("COMMIT", "COMMIT"); }

Error Session::rollback() { return endTransaction("ROLLBACK", "ROLL BACK"); }

Error Session::close() {
  if (closed_) return Error();
  if (inTransaction_ && !ended_) {
    Error e = rollback();
    if (!e.ok()) return e;
  }
  tx_.reset();
  closed_ = true;
  return Error();
}

}  // namespace feedbridge::db
