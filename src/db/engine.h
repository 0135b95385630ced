#ifndef FEEDBRIDGE_DB_ENGINE_H_
#define FEEDBRIDGE_DB_ENGINE_H_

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

// The database engine: how to reach the server, a pool of connections opened
// on demand, and the SQL log switch. Creating it does not contact the server.
class Engine {
 public:
  Engine(ConnectParams params, bool showSql);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Hands out an idle pooled connection, or opens a new one while fewer than
  // the maximum are open (waiting for one to come back otherwise). Fails
  // with the connect error.
  Error acquire(std::unique_ptr<Connection>* out);
  // Takes a connection back: kept idle up to the idle maximum, else closed.
  // A broken connection is always closed.
  void release(std::unique_ptr<Connection> conn);

  void setMaxIdleConns(int n);
  void setMaxOpenConns(int n);
  int maxIdleConns() const { return maxIdle_; }
  int maxOpenConns() const { return maxOpen_; }

  bool showSql() const { return showSql_; }
  void setShowSql(bool on) { showSql_ = on; }

  // Writes one SQL log entry when the log is on.
  void logSql(std::string_view sql, const std::vector<std::string>& args, int64_t nanos) const;

 private:
  // Holding mu_: caps the idle maximum by the open maximum and closes idle
  // connections beyond it.
  void applyLimitsLocked();

  ConnectParams params_;
  bool showSql_;
  int maxIdle_ = 2;
  int maxOpen_ = 0;  // 0: no limit
  std::mutex mu_;
  std::condition_variable freed_;
  int open_ = 0;
  std::vector<std::unique_ptr<Connection>> idle_;
};

// The process-wide engine, or null before SQLInit.
Engine* engine();

// Creates the process-wide engine unless it exists already (then nothing
// changes, whatever the arguments). Does not contact the server; fails only
// for an unknown database kind.
Error SQLInit(const std::string& kind, const ConnectParams& params, int maxOpen, int maxIdle,
              bool showSql);

// Creates the engine from the settings; on failure writes the fatal line
// and ends the process.
void Setup();

// The SQL log entry text (without the switch check), for one operation that
// took `nanos` nanoseconds.
std::string sqlLogEntry(std::string_view sql, const std::vector<std::string>& args,
                        int64_t nanos);

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_ENGINE_H_
