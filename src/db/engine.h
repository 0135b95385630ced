#ifndef FEEDBRIDGE_DB_ENGINE_H_
#define FEEDBRIDGE_DB_ENGINE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "platform/error.h"

namespace feedbridge::db {

// How many connections the pool may hold: open at once (further operations
// wait for one to come back) and idle for reuse (any further one is closed
// when it is given back).
struct PoolLimits {
  int maxOpen = 1000;
  int maxIdle = 10;
};

// The database engine: how to reach the server, a pool of connections opened
// on demand, and the SQL log switch. Creating it does not contact the server.
class Engine {
 public:
  Engine(ConnectParams params, bool showSql, PoolLimits limits = PoolLimits(),
         Timeouts timeouts = Timeouts());
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Hands out an idle pooled connection, or opens a new one while fewer than
  // the maximum are open (waiting for one to come back otherwise). Fails
  // with the connect error.
  Error acquire(std::unique_ptr<Connection>* out);
  // Takes a connection back: kept idle up to the idle maximum, else closed.
  // A broken connection is always closed.
  void release(std::unique_ptr<Connection> conn);
  // Closes a connection whose state is not known (a COMMIT or ROLLBACK on
  // it failed, or its answer never came), so that no later operation runs
  // inside a transaction that nobody owns. The server rolls back what the
  // connection still held.
  void discard(std::unique_ptr<Connection> conn);

  // The outcome of a command on `conn` that began at `start` and ended with
  // `failure` (or none). When the bridge gave the connection up because the
  // server did not answer within the bound, the server may still be running
  // the command, with the locks of its transaction: the command and the
  // connection are ended on the server (KILL CONNECTION of its id, sent on a
  // connection of its own, which waits no longer than the bounds allow)
  // before the failure is returned, with what was waited for and, when the
  // ending failed, why.
  Error settle(const Connection& conn, const Error& failure,
               std::chrono::steady_clock::time_point start);

  int maxIdleConns() const { return maxIdle_; }
  int maxOpenConns() const { return maxOpen_; }

  bool showSql() const { return showSql_; }
  const Timeouts& timeouts() const { return timeouts_; }

  // Writes one SQL log entry when the log is on.
  void logSql(std::string_view sql, const std::vector<std::string>& args, int64_t nanos) const;

 private:
  // Ends the connection of that id on the server, with whatever it runs.
  Error endOnServer(unsigned long serverId);

  ConnectParams params_;
  Timeouts timeouts_;
  bool showSql_;
  int maxIdle_;
  int maxOpen_;  // 0: no limit
  std::mutex mu_;
  std::condition_variable freed_;
  int open_ = 0;
  std::vector<std::unique_ptr<Connection>> idle_;
};

// The process-wide engine, or null before SQLInit.
Engine* engine();

// The error of an action that runs before SQLInit made the engine.
inline Error noEngine() { return Error("database engine not set up"); }

// Creates the process-wide engine unless it exists already (then nothing
// changes, whatever the arguments). Does not contact the server.
void SQLInit(const ConnectParams& params, PoolLimits limits, bool showSql);

// Nanoseconds from `start` until now: the time an SQL log entry reports.
inline int64_t nanosSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start)
      .count();
}

// The SQL log entry text (without the switch check), for one operation that
// took `nanos` nanoseconds.
std::string sqlLogEntry(std::string_view sql, const std::vector<std::string>& args, int64_t nanos);

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_ENGINE_H_
