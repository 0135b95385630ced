#include "db/session.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <chrono>
#include <iterator>

namespace feedbridge::db {

namespace {

// A run of rows in one multi-row statement: the rows share one statement
// time on the server, so a run is kept short and well below the server's
// largest command. Longer statements save round trips but cost the server
// more work per row (measured: runs of 1,000 rows of 27 values take about a
// sixth more server time than runs of 250, which are as cheap as 100 and
// need fewer round trips), and a run with a failing row is run again one
// statement per row. Every server refuses a prepared statement of more
// than 65,535 "?" marks.
constexpr size_t kBatchMaxRows = 250;
constexpr size_t kBatchMaxBytes = size_t{1} << 20;
constexpr size_t kMaxPlaceholders = 65535;
// Run lengths other than the usual full one (the last run of a batch, runs
// cut short by large rows) are prepared as they come; this many are kept.
constexpr size_t kMaxKeptStatements = 8;

constexpr char kBatchSavepoint[] = "SAVEPOINT feedbridge_batch";
constexpr char kBatchRollback[] = "ROLLBACK TO SAVEPOINT feedbridge_batch";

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
    e = execute(*tx_, sql, args);
    if (!e.ok()) checkTransactionAfter(e);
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

void Session::execBatch(std::string_view sql, std::span<const std::vector<std::string>> rows,
                        const RowOutcome& onRow) {
  MultiRowInsert insert;
  const bool batched = MultiRowInsert::split(sql, &insert);
  size_t i = 0;
  while (i < rows.size()) {
    size_t run = batched ? batchRows(insert, rows.subspan(i)) : 0;
    if (run >= 2) {
      execRun(sql, insert, rows.subspan(i, run), i, onRow);
      i += run;
    } else {
      onRow(i, exec(sql, rows[i]));
      ++i;
    }
  }
}

size_t Session::batchRows(const MultiRowInsert& insert,
                          std::span<const std::vector<std::string>> rows) {
  if (rows.size() < 2 || !inTransaction_ || transactionLost()) return 0;
  // Only a transaction the server holds open can take a savepoint (a
  // statement that committed implicitly leaves none).
  if (!tx_->inServerTransaction()) return 0;
  size_t maxPacket = 0;
  if (!tx_->serverMaxPacket(&maxPacket).ok()) return 0;
  const size_t budget = std::min(kBatchMaxBytes, maxPacket / 2);
  const size_t width = insert.placeholders();
  const size_t limit = std::min({kBatchMaxRows, kMaxPlaceholders / width, rows.size()});
  size_t bytes = kExecuteHeadBytes;
  size_t n = 0;
  while (n < limit && rows[n].size() == width) {
    bytes += executeRowBytes(rows[n]);
    if (bytes > budget || insert.textBytes(n + 1) > budget) break;
    ++n;
  }
  return n;
}

Error Session::batchStatement(std::string_view sql, const MultiRowInsert& insert, size_t rows,
                              MYSQL_STMT** out) {
  if (sql != batchSql_) {
    dropBatchStatements();
    batchSql_.assign(sql);
  }
  auto kept = batchStmts_.find(rows);
  if (kept == batchStmts_.end()) {
    StmtHandle stmt;
    Error e = prepare(*tx_, insert.text(rows), &stmt);
    if (!e.ok()) return e;
    // Keep the longest run, which is the one that comes again and again.
    if (batchStmts_.size() >= kMaxKeptStatements) {
      batchStmts_.erase(batchStmts_.begin(), std::prev(batchStmts_.end()));
    }
    kept = batchStmts_.emplace(rows, std::move(stmt)).first;
  }
  *out = kept->second.get();
  return Error();
}

void Session::dropBatchStatements() {
  batchStmts_.clear();
  batchSql_.clear();
}

void Session::execRun(std::string_view sql, const MultiRowInsert& insert,
                      std::span<const std::vector<std::string>> rows, size_t first,
                      const RowOutcome& onRow) {
  auto start = std::chrono::steady_clock::now();
  Error e = execute(*tx_, kBatchSavepoint, {});
  if (e.ok()) {
    MYSQL_STMT* stmt = nullptr;
    e = batchStatement(sql, insert, rows.size(), &stmt);
    if (e.ok()) {
      e = executePrepared(*tx_, stmt, rows);
      // A statement that failed is prepared afresh should it be needed again.
      if (!e.ok()) batchStmts_.erase(rows.size());
    }
    if (e.ok()) {
      // Every row took effect: one log entry each, with its share of the time.
      int64_t share = std::max<int64_t>(1, nanosSince(start) / static_cast<int64_t>(rows.size()));
      for (size_t k = 0; k < rows.size(); ++k) {
        engine_.logSql(sql, rows[k], share);
        onRow(first + k, Error());
      }
      return;
    }
    // Undo whatever part of the run took effect, unless the server has
    // ended the transaction already.
    checkTransactionAfter(e);
    if (!transactionLost()) {
      Error undo = execute(*tx_, kBatchRollback, {});
      if (!undo.ok()) {
        // Part of the run may still be in the transaction: end all of it, so
        // that nothing of this unit of work can be committed.
        execute(*tx_, "ROLLBACK", {});
        tx_->markBrokenIfLost();
        lostError_ = undo;
      }
    }
  } else {
    checkTransactionAfter(e);
  }
  // One statement per row from the savepoint on, exactly as exec() runs them;
  // after a loss each of them gives the error that ended the transaction.
  for (size_t k = 0; k < rows.size(); ++k) onRow(first + k, exec(sql, rows[k]));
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
    case ER_LOCK_WAIT_TIMEOUT: {
      // The server undoes only the statement, unless it is set to roll back
      // the whole transaction on a timeout. Not knowing which counts as lost:
      // nothing more may then take effect.
      bool rollsBack = true;
      if (!tx_->rollsBackOnLockTimeout(&rollsBack).ok() || rollsBack) lostError_ = failure;
      break;
    }
    default:
      break;
  }
}

Error Session::endTransaction(const char* command, const char* logText) {
  if (!inTransaction_) return Error();
  inTransaction_ = false;
  auto start = std::chrono::steady_clock::now();
  Error e = execute(*tx_, command, {});
  dropBatchStatements();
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
  if (inTransaction_) {
    Error e = rollback();
    if (!e.ok()) return e;
  }
  tx_.reset();
  closed_ = true;
  return Error();
}

}  // namespace feedbridge::db
