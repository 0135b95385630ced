// A server that stops answering (stopped, not gone): the connection gives up
// after its bounds and says what it waited for, while connecting and while
// waiting for a statement's answer.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/connection.h"
#include "db/engine.h"
#include "db/query.h"
#include "db/session.h"
#include "db_util.h"
#include "fault_proxy.h"

namespace feedbridge::test {
namespace {

// Stops the test server's process while alive; it goes on afterwards.
class StoppedServer {
 public:
  StoppedServer() : pid_(std::stoi(readFile(sqlValue("SELECT @@pid_file")))) {
    stopped_ = kill(pid_, SIGSTOP) == 0 && everyThreadStopped();
  }
  ~StoppedServer() {
    if (stopped_) kill(pid_, SIGCONT);
  }
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;
  bool stopped() const { return stopped_; }

 private:
  // The signal only asks the threads to stop: one that is running goes on
  // until the kernel next takes it over. Waits (10 s at most) until each of
  // them shows as stopped, so that no query of the test can slip through.
  bool everyThreadStopped() const {
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    for (int attempt = 0; attempt < 1000; ++attempt) {
      bool all = true;
      std::error_code ec;
      for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        const std::string stat = readFile(task.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        const char state = close + 2 < stat.size() ? stat[close + 2] : '?';
        if (state != 'T' && state != 't') all = false;
      }
      if (ec) return false;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  pid_t pid_;
  bool stopped_ = false;
};

TEST(TimeoutTest, StoppedServerFailsTheOperationThatWaitsForIt) {
  const db::Timeouts kShort{1, 1};
  // A connection already open waits for the answer to its query.
  db::Engine warm(testConnectParams(), false, db::PoolLimits(), kShort);
  db::QueryResult r;
  ASSERT_TRUE(db::query(warm, "SELECT 1", {}, &r).ok());
  // A new one waits for the server's first answer at login.
  db::Engine cold(testConnectParams(), false, db::PoolLimits(), kShort);

  StoppedServer stopped;
  ASSERT_TRUE(stopped.stopped());
  // The statement cannot be ended on the stopped server either: that
  // attempt waits for the login's first answer as long, and says so.
  Error answer = db::query(warm, "SELECT 1", {}, &r);
  EXPECT_EQ(0u, answer.text().rfind(
                    "Lost connection to server during query (no answer from the server within 1 "
                    "s); ending it on the server failed: Lost connection to server at 'handshake",
                    0))
      << answer.text();
  // The client's text names the step and the system's error number.
  Error login = db::query(cold, "SELECT 1", {}, &r);
  const std::string waited = " (no answer from the server within 1 s)";
  EXPECT_EQ(0u, login.text().find("Lost connection to server at 'handshake")) << login.text();
  EXPECT_EQ(waited, login.text().substr(login.text().size() -
                                        std::min(login.text().size(), waited.size())));
}

// When the bridge stops waiting for an answer, the server may still be
// running the statement, or still hold the transaction it belongs to: both
// are ended there before the failure is reported, so that their locks go.
TEST(TimeoutTest, GivenUpStatementAndItsTransactionEndOnTheServer) {
  const db::Timeouts kShort{5, 1};
  resetDatabase(false);
  sqlExec(
      "CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB;"
      "INSERT INTO t VALUES (1, 0), (2, 0)");
  std::unique_ptr<db::Connection> other;
  ASSERT_TRUE(db::Connection::open(testConnectParams(), &other).ok());
  ASSERT_TRUE(db::execute(*other, "SET SESSION innodb_lock_wait_timeout = 1", {}).ok());
  const std::string waited = " (no answer from the server within 1 s)";

  {
    // A statement that never reaches the server, in a transaction that
    // holds a row lock.
    FaultProxy proxy;
    db::Engine engine(proxy.connectParams(), false, db::PoolLimits(), kShort);
    db::Session s(engine);
    ASSERT_TRUE(s.begin().ok());
    ASSERT_TRUE(s.exec("UPDATE t SET v = 1 WHERE id = 1").ok());
    proxy.add(FaultProxy::Command::kRun, "UPDATE t SET v = 2", FaultProxy::Fault::kHold);
    Error e = s.exec("UPDATE t SET v = 2 WHERE id = 2");
    EXPECT_EQ("Lost connection to server during query" + waited, e.text());
    EXPECT_TRUE(s.transactionLost());
    // The row is free at once, and nothing of the transaction stays.
    Error locked = db::execute(*other, "UPDATE t SET v = 3 WHERE id = 1", {});
    EXPECT_TRUE(locked.ok()) << locked.text();
    proxy.release();
    EXPECT_EQ(std::vector<std::string>{}, proxy.violations());
  }
  EXPECT_EQ("3,0", sqlValue("SELECT GROUP_CONCAT(v ORDER BY id) FROM t"));

  // A statement the server is still running when the bridge gives up.
  db::Engine engine(testConnectParams(), false, db::PoolLimits(), kShort);
  db::QueryResult r;
  Error e = db::query(engine, "SELECT SLEEP(60)", {}, &r);
  EXPECT_EQ("Lost connection to server during query" + waited, e.text());
  // KILL returns before the thread has noticed it; it stops within moments,
  // where the statement would run for a minute.
  std::string running;
  for (int i = 0; i < 100; ++i) {
    running = sqlValue(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST "
        "WHERE INFO = CONCAT('SELECT SLE', 'EP(60)')");
    if (running == "0") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ("0", running);
}

}  // namespace
}  // namespace feedbridge::test
