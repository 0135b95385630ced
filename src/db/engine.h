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

  int maxIdleConns() const { return maxIdle_; }
  int maxOpenConns() const { return maxOpen_; }

  bool showSql() const { return showSql_; }
  const Timeouts& timeouts() const { return timeouts_; }

  // Writes one SQL log entry when the log is on.
  void logSql(std::string_view sql, const std::vector<std::string>& args, int64_t nanos) const;

 private:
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
