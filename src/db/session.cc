#include "db/session.h"

#include <errmsg.h>
#include <mysqld_error.h>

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
      lostError_ = Error();
      lostToDeadlock_ = false;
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
  if (inTransaction_ && transactionLost()) {
    e = lostError_;
  } else if (inTransaction_) {
    // A statement that commits implicitly (DDL) leaves no transaction
    // behind; only one that was open before the failure can be lost by it.
    bool wasOpen = (tx_->handle()->server_status & SERVER_STATUS_IN_TRANS) != 0;
    e = execute(*tx_, sql, args);
    if (!e.ok() && wasOpen) checkTransactionAfter(e);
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

void Session::checkTransactionAfter(const Error& failure) {
  MYSQL* h = tx_->handle();
  unsigned code = mysql_errno(h);
  // An error packet carries no status flags, so ask with a no-op statement,
  // whose answer does: a lost connection or a cleared "in transaction" flag
  // means the server has rolled the transaction back by itself.
  if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || mysql_query(h, "DO 0") != 0) {
    tx_->markBrokenIfLost();
    lostError_ = failure;
  } else if ((h->server_status & SERVER_STATUS_IN_TRANS) == 0) {
    lostError_ = failure;
    lostToDeadlock_ =
        failure.text().rfind("Error " + std::to_string(ER_LOCK_DEADLOCK) + ":", 0) == 0;
  }
}

Error Session::endTransaction(const char* command, const char* logText) {
  if (!inTransaction_ || ended_) return Error();
  ended_ = true;
  inTransaction_ = false;
  auto start = std::chrono::steady_clock::now();
  Error e = execute(*tx_, command, {});
  // A commit after the server ended the transaction would make nothing
  // permanent; report the loss instead.
  if (transactionLost() && std::string_view(command) == "COMMIT") e = lostError_;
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
