// A session's transaction after failed statements: which failures end it,
// and what a session sends and logs once it has ended.
#include <gtest/gtest.h>

#include "db/engine.h"
#include "db/session.h"
#include "db_util.h"
#include "fault_proxy.h"

namespace feedbridge::test {
namespace {

class SessionLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDatabase(false);
    sqlExec(
        "CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB;"
        "INSERT INTO t VALUES (1, 0), (2, 0)");
  }
  db::Engine engine_{testConnectParams(), false};
};

TEST_F(SessionLossTest, FailedStatementsThatKeepTheTransaction) {
  // Each fails, the server keeps the transaction, and what ran before and
  // after it is committed. A failed DDL statement has committed implicitly
  // all the same; the session goes on.
  const char* kFailing[] = {
      "INSERT INTO t VALUES (1, 1)",           // 1062 duplicate key
      "INSERT INTO nothing VALUES (1)",        // 1146 no such table
      "ALTER TABLE t ADD COLUMN v INT",        // 1060 duplicate column
      "ALTER TABLE nothing ADD COLUMN w INT",  // 1146 in DDL
      "SELEC 1",                               // 1064 syntax
  };
  int next = 10;
  for (const char* sql : kFailing) {
    db::Session s(engine_);
    ASSERT_TRUE(s.begin().ok());
    ASSERT_TRUE(s.exec("INSERT INTO t VALUES (?, 0)", {std::to_string(next++)}).ok());
    EXPECT_FALSE(s.exec(sql).ok()) << sql;
    EXPECT_FALSE(s.transactionLost()) << sql;
    EXPECT_TRUE(s.exec("INSERT INTO t VALUES (?, 0)", {std::to_string(next++)}).ok()) << sql;
    EXPECT_TRUE(s.commit().ok()) << sql;
  }
  EXPECT_EQ(std::to_string(2 + 2 * std::size(kFailing)), sqlValue("SELECT COUNT(*) FROM t"));
}

TEST_F(SessionLossTest, DeadlockVictimSendsAndLogsNothingMore) {
  db::Engine logged(testConnectParams(), true);
  db::Session a(logged), b(logged);
  CaptureStdout out;
  ASSERT_TRUE(a.begin().ok());
  ASSERT_TRUE(b.begin().ok());
  bool aWon = false;
  Error lost;
  ASSERT_TRUE(runIntoDeadlock(a, b, &aWon, &lost)) << lost.text();
  db::Session& victim = aWon ? b : a;
  db::Session& survivor = aWon ? a : b;
  EXPECT_EQ(1213u, lost.code());
  EXPECT_EQ(0u, lost.text().rfind("Error 1213: Deadlock found", 0)) << lost.text();
  EXPECT_TRUE(victim.transactionLost());
  EXPECT_TRUE(victim.lostToDeadlock());
  EXPECT_FALSE(survivor.transactionLost());
  // Refused without being sent: the row stays away and the log stays silent.
  EXPECT_EQ(lost.text(), victim.exec("INSERT INTO t VALUES (?, ?)", {"3", "33"}).text());
  EXPECT_EQ(lost.text(), victim.commit().text());
  EXPECT_TRUE(survivor.commit().ok());
  std::string log = out.text();
  EXPECT_EQ(std::string::npos, log.find("[3 33]")) << log;
  // The statement that lost the transaction was sent, and logged.
  EXPECT_NE(std::string::npos,
            log.find(aWon ? "v + 10 WHERE id = ? [1]" : "v + 1 WHERE id = ? [2]"))
      << log;
  // Only the survivor's work is kept.
  EXPECT_EQ(aWon ? "1,1" : "10,10", sqlValue("SELECT GROUP_CONCAT(v ORDER BY id) FROM t"));
}

// A connection whose COMMIT or ROLLBACK failed may still hold its
// transaction on the server: it is closed, never handed to the next unit of
// work, whose statements would otherwise run inside a transaction that
// nobody commits. A transaction that was lost is rolled back, not
// committed, whatever is left of it. Nothing of the failed transaction
// stays.
TEST_F(SessionLossTest, FailedEndKeepsNothingAndHandsNothingOn) {
  using Fault = FaultProxy::Fault;
  static const struct {
    const char* name;
    const char* refusedFirst;  // a statement of the transaction the proxy refuses
    unsigned code;
    bool commit;  // the session then commits, else rolls back
  } kCases[] = {
      {"COMMIT refused", "COMMIT", 1180, true},
      {"ROLLBACK refused", "ROLLBACK", 1180, false},
      // The lock wait ends the transaction, and the session's own roll-back
      // of it is refused: the commit must not keep what the server may
      // still hold.
      {"lock wait, then its roll-back refused", "UPDATE t", 1205, true},
  };
  for (const auto& c : kCases) {
    if (&c != kCases) SetUp();
    FaultProxy proxy;
    db::Engine engine(proxy.connectParams(), false);
    {
      db::Session a(engine);
      ASSERT_TRUE(a.begin().ok()) << c.name;
      ASSERT_TRUE(a.exec("INSERT INTO t VALUES (3, 0)").ok()) << c.name;
      FaultProxy::Rule rule;
      rule.text = c.refusedFirst;
      rule.fault = Fault::kRefuse;
      rule.errorCode = c.code;
      rule.errorMessage = "refused by the test";
      proxy.add(rule);
      if (c.code == 1205) {
        rule.text = "ROLLBACK";
        rule.errorCode = 1180;
        proxy.add(rule);
        EXPECT_FALSE(a.exec("UPDATE t SET v = 1 WHERE id = 1").ok()) << c.name;
        EXPECT_TRUE(a.transactionLost()) << c.name;
      }
      EXPECT_FALSE((c.commit ? a.commit() : a.rollback()).ok()) << c.name;
    }
    db::Session b(engine);
    ASSERT_TRUE(b.exec("INSERT INTO t VALUES (4, 0)").ok()) << c.name;
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"4"}}),
              sqlRows("SELECT id FROM t ORDER BY id"))
        << c.name;
    EXPECT_EQ(std::vector<std::string>{}, proxy.violations()) << c.name;
  }
}

}  // namespace
}  // namespace feedbridge::test
