// A server that stops answering (stopped, not gone): the connection gives up
// after its bounds and says what it waited for, while connecting and while
// waiting for a statement's answer. The fault proxy plays that server, so
// that the tests running beside these keep theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

TEST(TimeoutTest, StoppedServerFailsTheOperationThatWaitsForIt) {
  const db::Timeouts kShort{1, 1};
  // The proxy stands for the server and then stops answering, as a server
  // whose process is stopped does: it holds every statement and takes new
  // connections without a word. The test server itself goes on serving.
  FaultProxy proxy;
  // A connection already open waits for the answer to its query.
  db::Engine warm(proxy.connectParams(), false, db::PoolLimits(), kShort);
  db::QueryResult r;
  ASSERT_TRUE(db::query(warm, "SELECT 1", {}, &r).ok());
  // A new one waits for the server's first answer at login.
  db::Engine cold(proxy.connectParams(), false, db::PoolLimits(), kShort);

  proxy.add(FaultProxy::Command::kRun, "", FaultProxy::Fault::kHold, 1000);
  proxy.silenceConnections();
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
  EXPECT_EQ(1, proxy.fired());
  proxy.release();
  EXPECT_EQ(std::vector<std::string>{}, proxy.violations());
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
