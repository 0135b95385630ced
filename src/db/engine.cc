#include "db/engine.h"

#include <cstdio>

#include "db/value_text.h"
#include "platform/console.h"
#include "platform/log.h"
#include "setting/setting.h"

namespace feedbridge::db {

Engine::Engine(ConnectParams params, bool showSql)
    : params_(std::move(params)), showSql_(showSql) {}

Error Engine::acquire(std::unique_ptr<Connection>* out) {
  {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      if (!idle_.empty()) {
        *out = std::move(idle_.back());
        idle_.pop_back();
        return Error();
      }
      if (maxOpen_ <= 0 || open_ < maxOpen_) break;
      freed_.wait(lock);
    }
    ++open_;
  }
  Error e = Connection::open(params_, out);
  if (!e.ok()) {
    std::lock_guard<std::mutex> lock(mu_);
    --open_;
    freed_.notify_one();
  }
  return e;
}

void Engine::release(std::unique_ptr<Connection> conn) {
  if (!conn) return;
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

void Engine::setMaxIdleConns(int n) {
  std::lock_guard<std::mutex> lock(mu_);
  maxIdle_ = n < 0 ? 0 : n;
  applyLimitsLocked();
}

void Engine::setMaxOpenConns(int n) {
  std::lock_guard<std::mutex> lock(mu_);
  maxOpen_ = n < 0 ? 0 : n;
  applyLimitsLocked();
}

void Engine::applyLimitsLocked() {
  // Never more idle connections than may be open at all.
  if (maxOpen_ > 0 && maxIdle_ > maxOpen_) maxIdle_ = maxOpen_;
  while (static_cast<int>(idle_.size()) > maxIdle_) {
    idle_.pop_back();
    --open_;
  }
}

std::string sqlLogEntry(std::string_view sql, const std::vector<std::string>& args,
                        int64_t nanos) {
  platform::LocalTime t = platform::localNow();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d.%06d", t.year, t.month,
                t.day, t.hour, t.minute, t.second, static_cast<int>(t.nanos / 1000));
  std::string entry = "[feedbridge] [info]  ";
  entry.append(stamp).append(" [SQL] ").append(sql).append(" [");
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) entry.push_back(' ');
    entry.append(args[i]);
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

Error SQLInit(const std::string& kind, const ConnectParams& params, int maxOpen, int maxIdle,
              bool showSql) {
  if (g_engine) return Error();
  if (kind != "mysql") return Error("sql: unknown driver \"" + kind + "\" (forgotten import?)");
  g_engine = std::make_unique<Engine>(params, false);
  if (showSql) g_engine->setShowSql(true);
  g_engine->setMaxIdleConns(maxIdle);
  g_engine->setMaxOpenConns(maxOpen);
  return Error();
}

void Setup() {
  const setting::Database& s = setting::DatabaseSetting;
  // The connection settings go to the client as separate values rather than
  // one "user:password@tcp(host)/name" text, so no character of the
  // password can change their meaning.
  ConnectParams params{s.User, s.Password, s.Host, s.Name};
  Error e = SQLInit("mysql", params, 1000, 10, s.ShowSqllog);
  if (!e.ok()) fatal(e.text());
}

}  // namespace feedbridge::db
