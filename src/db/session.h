#ifndef FEEDBRIDGE_DB_SESSION_H_
#define FEEDBRIDGE_DB_SESSION_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/engine.h"
#include "db/multi_row_insert.h"
#include "platform/error.h"

namespace feedbridge::db {

// A unit of work on the engine: auto-commit mode until begin(), then one
// transaction until commit() or rollback(). The transaction holds one pooled
// connection; destroying the session closes it, which rolls back a
// transaction that was neither committed nor rolled back.
class Session {
 public:
  explicit Session(Engine& engine);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts a transaction on a pooled connection. On a session already in a
  // transaction does nothing. On failure the session stays in auto-commit
  // mode and the error is returned.
  Error begin();

  // Runs one statement: in the transaction when there is one, else on any
  // pooled connection, where the server keeps its effect at once. A failed
  // statement does not end the transaction.
  Error exec(std::string_view sql, const std::vector<std::string>& args = {});

  // Receives the outcome of one row of execBatch(): the row's index in the
  // batch and the error exec() would have given for it.
  using RowOutcome = std::function<void(size_t row, const Error& outcome)>;

  // Runs one statement once for each row of arguments, in order, with the
  // effects, the outcomes and the SQL log entries of exec() called once per
  // row; onRow gets each row's outcome in order, right after that row's log
  // entry is written. In an open transaction, when the statement is a
  // single-row "INSERT ... VALUES (...)", runs of rows go to the server as
  // one multi-row INSERT each (the row of values repeated, rows in order),
  // inside a savepoint: when one fails, the run is rolled back to the
  // savepoint and its rows are run again one statement each, so a failing
  // row fails alone with its own error and the others take effect. A run
  // stays within the server's packet limit and its limit of "?" marks per
  // statement; a row too large to be sent at all fails alone without being
  // sent. A transaction lost on the way stops everything, as it does for
  // exec(): that row and every later one get the error that ended it. The
  // statement must change transactional tables only (a savepoint cannot
  // undo the others). One difference stays: the rows of one run are one
  // statement to the server, so NOW() and the like give all of them the
  // time the run began.
  void execBatch(std::string_view sql, std::span<const std::vector<std::string>> rows,
                 const RowOutcome& onRow);

  // End the transaction. Only a session in a transaction that has not ended
  // does anything; it is marked ended before the command is sent, and the
  // connection goes back to the pool whatever the outcome.
  Error commit();
  Error rollback();

  // Rolls back an open transaction (returning the roll-back's error, and
  // staying open, if that fails), then closes. Closing twice does nothing.
  Error close();

  bool inTransaction() const { return inTransaction_; }

  // Whether the server ended the transaction on its own before commit or
  // roll-back (a deadlock victim, a lock wait that rolled the transaction
  // back, a lost connection). From then on every statement and the commit
  // fail with the error that ended it: nothing more of this unit of work
  // may take effect one statement at a time, and a statement refused so is
  // not sent and leaves no SQL log entry.
  bool transactionLost() const { return !lostError_.ok(); }
  // Whether the transaction was lost as a deadlock victim: the server rolled
  // back all of it, so the whole unit of work may safely run again.
  bool lostToDeadlock() const { return lostToDeadlock_; }

 private:
  Error endTransaction(const char* command, const char* logText);
  // After a failed statement in the transaction: records the transaction's
  // loss when the failure's code is one by which the server ends it.
  void checkTransactionAfter(const Error& failure);
  // How many rows from the front of `rows` go into one multi-row
  // statement: 0 when none may (no open transaction, a row alone too
  // large, a row of another width).
  size_t batchRows(const MultiRowInsert& insert, std::span<const std::vector<std::string>> rows);
  // Runs `rows` (at least two) as one multi-row statement in a savepoint,
  // falling back to one statement per row when it fails.
  void execRun(std::string_view sql, const MultiRowInsert& insert,
               std::span<const std::vector<std::string>> rows, size_t first,
               const RowOutcome& onRow);
  // The multi-row statement of `insert` for `rows` rows, prepared on the
  // transaction's connection once and then kept until the transaction ends.
  Error batchStatement(std::string_view sql, const MultiRowInsert& insert, size_t rows,
                       st_mysql_stmt** out);
  // Closes the kept statements; done before the connection leaves the session.
  void dropBatchStatements();

  Engine& engine_;
  std::unique_ptr<Connection> tx_;
  bool inTransaction_ = false;
  bool closed_ = false;
  Error lostError_;
  bool lostToDeadlock_ = false;
  // Prepared multi-row statements on tx_, by row count, all of batchSql_.
  std::string batchSql_;
  std::map<size_t, StmtHandle> batchStmts_;
};

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_SESSION_H_
