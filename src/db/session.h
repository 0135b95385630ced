#ifndef FEEDBRIDGE_DB_SESSION_H_
#define FEEDBRIDGE_DB_SESSION_H_

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/batch_runs.h"
#include "db/connection.h"
#include "db/engine.h"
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
  // statement does not end the transaction, except as transactionLost()
  // says.
  Error exec(std::string_view sql, const std::vector<std::string>& args = {});

  // Receives the outcome of one row of execBatch().
  using RowOutcome = db::RowOutcome;

  // Runs one statement once for each row of arguments, in order, with the
  // effects, the outcomes and the SQL log entries of exec() called once per
  // row; onRow gets each row's outcome in order, right after that row's log
  // entry is written. In an open transaction, when the statement is a
  // single-row "INSERT ... VALUES (...)" into a table whose engine rolls
  // back, runs of rows go to the server as one multi-row INSERT each
  // (BatchRuns). A row too large to be sent at all fails alone without being
  // sent. A transaction lost on the way stops everything, as it does for
  // exec(): that row and every later one get the error that ended it. One
  // difference stays: the rows of one run are one statement to the server,
  // so NOW() and the like give all of them the time the run began.
  void execBatch(std::string_view sql, std::span<const std::vector<std::string>> rows,
                 const RowOutcome& onRow);

  // End the transaction. Only a session in a transaction does anything: it
  // is back in auto-commit mode before the command is sent. The connection
  // goes back to the pool when the command succeeded; when it failed, or its
  // answer never came, the connection is closed (the server then rolls back
  // whatever it still held). After the transaction was lost (see
  // transactionLost()) both roll back, and commit returns the error that
  // lost it.
  Error commit();
  // The log message of a commit that failed.
  static constexpr std::string_view kCommitFailed = "commit err";
  Error rollback();

  // Rolls back an open transaction, then closes; returns the roll-back's
  // error. The session is out of the transaction and its connection handed
  // back either way. Closing twice does nothing.
  Error close();

  bool inTransaction() const { return inTransaction_; }

  // Whether the transaction ended before commit or roll-back: the server
  // ended it (a deadlock victim, a lost connection), or a lock wait ran out
  // and the session rolled it back, since every later statement would wait
  // as long again. From then on every statement and the commit
  // fail with the error that ended it: nothing more of this unit of work
  // may take effect one statement at a time, and a statement refused so is
  // not sent and leaves no SQL log entry.
  bool transactionLost() const { return !lostError_.ok(); }
  // Whether the transaction was lost as a deadlock victim (or otherwise
  // rolled back whole by the server, loseWholeTransaction()): nothing of it
  // remains, so the whole unit of work may safely run again.
  bool lostToDeadlock() const { return lostToDeadlock_; }

 private:
  friend class BatchRuns;

  Error endTransaction(const char* command, const char* logText);
  // After a failed statement in the transaction: records the transaction's
  // loss when the failure's code is one by which it ends.
  void checkTransactionAfter(const Error& failure);
  // Rolls back whatever the transaction holds and records `cause` as the
  // error that ended it.
  void loseTransaction(const Error& cause);
  // Records `cause` as the error that ended the transaction, which the
  // server has rolled back whole, as it does a deadlock victim's: the unit
  // of work may run again (lostToDeadlock()).
  void loseWholeTransaction(const Error& cause);
  Connection& transactionConnection() { return *tx_; }

  Engine& engine_;
  std::unique_ptr<Connection> tx_;
  bool inTransaction_ = false;
  bool closed_ = false;
  Error lostError_;
  bool lostToDeadlock_ = false;
  BatchRuns batch_{*this, engine_};
};

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_SESSION_H_
