#include "db/session.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <chrono>

namespace feedbridge::db {

Session::Session(Engine& engine) : engine_(engine) {}

Session::~Session() {
  // Nobody is left to hear of a failed roll-back; the connection then closes
  // with the session, which ends whatever transaction it still holds.
  (void)close();
}

Error Session::begin() {
  if (inTransaction_) return Error();
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<Connection> conn;
  Error e = engine_.acquire(&conn);
  if (e.ok()) {
    e = engine_.settle(*conn, execute(*conn, "START TRANSACTION", {}), start);
    if (e.ok()) {
      tx_ = std::move(conn);
      inTransaction_ = true;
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
  // Once the server has ended the transaction nothing more of this unit of
  // work is sent; what is not sent leaves no SQL log entry.
  if (inTransaction_ && transactionLost()) return lostError_;
  auto start = std::chrono::steady_clock::now();
  Error e;
  if (inTransaction_) {
    e = engine_.settle(*tx_, execute(*tx_, sql, args), start);
    if (!e.ok()) checkTransactionAfter(e);
  } else {
    std::unique_ptr<Connection> conn;
    e = engine_.acquire(&conn);
    if (e.ok()) {
      e = engine_.settle(*conn, execute(*conn, sql, args), start);
      engine_.release(std::move(conn));
    }
  }
  engine_.logSql(sql, args, nanosSince(start));
  return e;
}

void Session::execBatch(std::string_view sql, std::span<const std::vector<std::string>> rows,
                        const RowOutcome& onRow) {
  batch_.run(sql, rows, onRow);
}

void Session::checkTransactionAfter(const Error& failure) {
  // Decided by the failure's code alone: after a failed statement the server
  // keeps the transaction unless the error is one of those by which it rolls
  // back all of it or the connection is gone. (Its "in transaction" flag
  // cannot tell: a DDL statement commits implicitly, failed or not.)
  if (tx_->broken()) {
    // The connection is gone (or out of step), and the transaction with it.
    lostError_ = failure;
    lostToDeadlock_ = failure.code() == ER_LOCK_DEADLOCK;
    return;
  }
  switch (failure.code()) {
    case ER_LOCK_DEADLOCK:
      lostError_ = failure;
      lostToDeadlock_ = true;
      break;
    case ER_LOCK_TABLE_FULL:
    case ER_CONNECTION_KILLED:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
      lostError_ = failure;
      break;
    case ER_LOCK_WAIT_TIMEOUT:
      // The server undoes the statement (or, set so, the whole transaction),
      // but whoever holds the lock may hold it on: every later statement
      // would wait as long again, and the unit of work cannot complete.
      loseTransaction(failure);
      break;
    default:
      break;
  }
}

void Session::loseTransaction(const Error& cause) {
  // Should this roll-back fail, the transaction's end rolls back again and
  // closes the connection, which ends whatever the server still holds; the
  // connection never serves another unit of work.
  auto start = std::chrono::steady_clock::now();
  Error undone = engine_.settle(*tx_, execute(*tx_, "ROLLBACK", {}), start);
  if (!undone.ok()) tx_->markBroken();
  lostError_ = cause;
}

void Session::loseWholeTransaction(const Error& cause) {
  lostError_ = cause;
  lostToDeadlock_ = true;
}

Error Session::endTransaction(const char* command, const char* logText) {
  if (!inTransaction_) return Error();
  inTransaction_ = false;
  // Once the transaction is lost nothing of it may be made permanent: what
  // the server may still hold of it (should the session's own roll-back
  // have failed) is rolled back, and a commit reports the loss.
  const bool commitAsked = std::string_view(command) == "COMMIT";
  if (transactionLost()) {
    command = "ROLLBACK";
    logText = "ROLL BACK";
  }
  auto start = std::chrono::steady_clock::now();
  Error e = engine_.settle(*tx_, execute(*tx_, command, {}), start);
  batch_.reset();
  // A connection whose transaction may still be open on the server never
  // serves another unit of work.
  if (e.ok()) {
    engine_.release(std::move(tx_));
  } else {
    engine_.discard(std::move(tx_));
  }
  if (transactionLost() && commitAsked) e = lostError_;
  engine_.logSql(logText, {}, nanosSince(start));
  return e;
}

Error Session::commit() { return endTransaction("COMMIT", "COMMIT"); }

Error Session::rollback() { return endTransaction("ROLLBACK", "ROLL BACK"); }

Error Session::close() {
  if (closed_) return Error();
  if (inTransaction_) {
    Error e = rollback();
    if (!e.ok()) return e;
  }
  tx_.reset();
  closed_ = true;
  return Error();
}

}  // namespace feedbridge::db
