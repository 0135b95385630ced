/*
 * Shares a bounded set of server connections between threads and writes the SQL log. open_ counts
 * connections that are handed out, idle or still being opened, idle_ holds those ready for reuse,
 * and mu_ guards both. Whatever acquire() hands out must come back once through release() or
 * discard(), or its place stays taken. The pool connects and closes outside the lock, so a slow
 * server does not block callers that find an idle connection.
 */
#include "db/engine.h"

#include <mysqld_error.h>

#include <algorithm>
#include <cstdio>

#include "db/value_text.h"
#include "platform/console.h"
#include "platform/log.h"

namespace feedbridge::db {

// Negative limits become 0. With maxOpen 5 and maxIdle 10 the idle limit drops to 5; maxOpen 0
// leaves it at 10.
Engine::Engine(ConnectParams params, bool showSql, PoolLimits limits, Timeouts timeouts)
    : params_(std::move(params)),
      timeouts_(timeouts),
      showSql_(showSql),
      maxIdle_(std::max(limits.maxIdle, 0)),
      maxOpen_(std::max(limits.maxOpen, 0)) {
  // Never more idle connections than may be open at all.
  if (maxOpen_ > 0 && maxIdle_ > maxOpen_) maxIdle_ = maxOpen_;
}

Error Engine::acquire(std::unique_ptr<Connection>* out) {
  {
    std::unique_lock<std::mutex> lock(mu_);
    // Another caller may take the connection or the place before a woken thread gets the lock, so
    // both conditions are checked again.
    for (;;) {
      if (!idle_.empty()) {
        *out = std::move(idle_.back());
        idle_.pop_back();
        return Error();
      }
      if (maxOpen_ <= 0 || open_ < maxOpen_) break;
      freed_.wait(lock);
    }
    // Counted before connecting, so that callers opening at the same time cannot exceed maxOpen_;
    // a failed open gives the place back.
    ++open_;
  }
  Error e = Connection::open(params_, out, timeouts_);
  if (!e.ok()) {
    std::lock_guard<std::mutex> lock(mu_);
    --open_;
    freed_.notify_one();
  }
  return e;
}

void Engine::release(std::unique_ptr<Connection> conn) {
  if (!conn) return;
  // Declared outside the locked block so that the connection closes after mu_ is released.
  std::unique_ptr<Connection> toClose;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!conn->broken() && static_cast<int>(idle_.size()) < maxIdle_) {
      idle_.push_back(std::move(conn));
    } else {
      toClose = std::move(conn);
      --open_;
    }
    freed_.notify_one();
  }
}

void Engine::discard(std::unique_ptr<Connection> conn) {
  if (!conn) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    --open_;
    freed_.notify_one();
  }
  conn.reset();
}

Error Engine::endOnServer(unsigned long serverId) {
  // Opened past the pool and not counted in open_, so the KILL need not wait when maxOpen_ is
  // reached.
  std::unique_ptr<Connection> killer;
  Error e = Connection::open(params_, &killer, timeouts_);
  if (!e.ok()) return e;
  e = execute(*killer, "KILL CONNECTION " + std::to_string(serverId), {});
  // A connection the server has already ended is what was asked for.
  if (e.is(Error::Origin::kServer, ER_NO_SUCH_THREAD)) return Error();
  return e;
}

Error Engine::settle(const Connection& conn, const Error& failure,
                     std::chrono::steady_clock::time_point start) {
  if (!gaveUpWaiting(failure, timeouts_, start)) return failure;
  Error explained = explainWait(failure, timeouts_, start);
  Error ended = endOnServer(conn.serverId());
  if (ended.ok()) return explained;
  // Origin and code stay those of the first failure, so callers that sort errors by them are
  // unaffected.
  return Error(explained.text() + "; ending it on the server failed: " + ended.text(),
               failure.origin(), failure.code());
}

std::string sqlLogEntry(std::string_view sql, const std::vector<std::string>& args, int64_t nanos) {
  platform::LocalTime t = platform::localNow();
  char stamp[64];
  // Nanoseconds are cut to microseconds: 1234567 prints as .001234.
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d.%06d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, static_cast<int>(t.nanos / 1000));
  std::string entry = "[feedbridge] [info]  ";
  // The statement keeps its line breaks; the arguments are values.
  entry.append(stamp).append(" [SQL] ").append(sql).append(" [");
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) entry.push_back(' ');
    entry.append(logValue(args[i]));
  }
  entry.push_back(']');
  if (nanos > 0) entry.append(" - ").append(durationText(nanos));
  entry.push_back('\n');
  return entry;
}

void Engine::logSql(std::string_view sql, const std::vector<std::string>& args,
                    int64_t nanos) const {
  if (!showSql_) return;
  platform::writeStdout(sqlLogEntry(sql, args, nanos));
}

namespace {
std::unique_ptr<Engine> g_engine;
}  // namespace

Engine* engine() { return g_engine.get(); }

void SQLInit(const ConnectParams& params, PoolLimits limits, bool showSql) {
  if (!g_engine) g_engine = std::make_unique<Engine>(params, showSql, limits);
}

}  // namespace feedbridge::db
