#ifndef FEEDBRIDGE_DB_SESSION_H_
#define FEEDBRIDGE_DB_SESSION_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  // statement does not end the transaction.
  Error exec(std::string_view sql, const std::vector<std::string>& args = {});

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
  // may take effect one statement at a time.
  bool transactionLost() const { return !lostError_.ok(); }
  // Whether the transaction was lost as a deadlock victim: the server rolled
  // back all of it, so the whole unit of work may safely run again.
  bool lostToDeadlock() const { return lostToDeadlock_; }

 private:
  Error endTransaction(const char* command, const char* logText);
  // After a failed statement in the transaction: asks the server whether the
  // transaction is still open and records its loss if not.
  void checkTransactionAfter(const Error& failure);

  Engine& engine_;
  std::unique_ptr<Connection> tx_;
  bool inTransaction_ = false;
  bool ended_ = false;
  bool closed_ = false;
  Error lostError_;
  bool lostToDeadlock_ = false;
};

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_SESSION_H_
