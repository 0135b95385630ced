// Session::execBatch against the local server: runs of rows in one
// multi-row statement, with the outcomes and effects of one statement per
// row.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "db/engine.h"
#include "db/session.h"
#include "db_util.h"
#include "fault_proxy.h"
#include "server_kind.h"

namespace feedbridge::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

const char kInsert[] = "INSERT INTO t (at, v, d) VALUES (NOW(6), ?, ?)";

class DbLayerBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDatabase(false);
    sqlExec(
        "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, at DATETIME(6), v MEDIUMTEXT, "
        "d DECIMAL(6,2)) ENGINE=InnoDB");
  }

  // Runs kInsert for `rows` and returns every row's outcome text ("ok" for
  // success), checking that they come in order, one per row.
  std::vector<std::string> batch(db::Session& session, const Rows& rows) {
    std::vector<std::string> outcomes;
    session.execBatch(kInsert, rows, [&](size_t row, const Error& outcome) {
      EXPECT_EQ(outcomes.size(), row);
      outcomes.push_back(outcome.ok() ? "ok" : outcome.text());
    });
    return outcomes;
  }

  // The error of kInsert for one row, run by itself.
  std::string alone(const std::vector<std::string>& row) {
    db::Session s(engine_);
    return s.exec(kInsert, row).text();
  }

  Rows staged() { return sqlRows("SELECT v, d FROM t ORDER BY id"); }
  std::string statementTimes() { return sqlValue("SELECT COUNT(DISTINCT at) FROM t"); }

  db::Engine engine_{testConnectParams(), false};
};

const Rows kFiveWithABadThird = {{"a", "1"}, {"b", "2"}, {"c", "ten"}, {"d", "4"}, {"e", "5"}};

TEST_F(DbLayerBatchTest, RowsOfOneRunAreOneStatement) {
  db::Session s(engine_);
  ASSERT_TRUE(s.begin().ok());
  EXPECT_EQ((std::vector<std::string>(5, "ok")),
            batch(s, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}));
  ASSERT_TRUE(s.commit().ok());
  EXPECT_EQ((Rows{{"a", "1.00"}, {"b", "2.00"}, {"c", "3.00"}, {"d", "4.00"}, {"e", "5.00"}}),
            staged());
  EXPECT_EQ("1", statementTimes());
}

TEST_F(DbLayerBatchTest, FailingRowFailsAloneWithItsOwnError) {
  const std::string kError = "Error 1366: Incorrect decimal value: 'ten' for column " +
                             columnInMessage("t", "d") + " at row 1";
  ASSERT_EQ(kError, alone(kFiveWithABadThird[2]));
  db::Session s(engine_);
  ASSERT_TRUE(s.begin().ok());
  EXPECT_EQ((std::vector<std::string>{"ok", "ok", kError, "ok", "ok"}),
            batch(s, kFiveWithABadThird));
  EXPECT_FALSE(s.transactionLost());
  ASSERT_TRUE(s.commit().ok());
  EXPECT_EQ((Rows{{"a", "1.00"}, {"b", "2.00"}, {"d", "4.00"}, {"e", "5.00"}}), staged());
}

TEST_F(DbLayerBatchTest, WithoutTransactionEveryRowRunsByItself) {
  db::Session s(engine_);
  EXPECT_EQ((std::vector<std::string>{"ok", "ok",
                                      "Error 1366: Incorrect decimal value: 'ten' for column " +
                                          columnInMessage("t", "d") + " at row 1",
                                      "ok", "ok"}),
            batch(s, kFiveWithABadThird));
  EXPECT_EQ((Rows{{"a", "1.00"}, {"b", "2.00"}, {"d", "4.00"}, {"e", "5.00"}}), staged());
  EXPECT_EQ("4", statementTimes());
}

TEST_F(DbLayerBatchTest, LargeRowsSplitIntoSeveralRuns) {
  // About 300 KB a row: three rows make one run, so seven make runs of
  // three, three and one.
  Rows rows;
  for (int i = 0; i < 7; ++i) {
    rows.push_back({std::string(300000, static_cast<char>('a' + i)), std::to_string(i)});
  }
  db::Session s(engine_);
  ASSERT_TRUE(s.begin().ok());
  EXPECT_EQ((std::vector<std::string>(7, "ok")), batch(s, rows));
  ASSERT_TRUE(s.commit().ok());
  EXPECT_EQ((Rows{{"a", "0.00"},
                  {"b", "1.00"},
                  {"c", "2.00"},
                  {"d", "3.00"},
                  {"e", "4.00"},
                  {"f", "5.00"},
                  {"g", "6.00"}}),
            sqlRows("SELECT LEFT(v, 1), d FROM t WHERE LENGTH(v) = 300000 ORDER BY id"));
  EXPECT_EQ("3", statementTimes());
}

TEST_F(DbLayerBatchTest, RunsStayWithinTheLimitOfMarksPerStatement) {
  // 700 marks a row: no server takes more than 65,535 marks in one
  // statement, so a run holds at most 93 rows, and 1000 rows make 11 runs.
  const int kMarks = 700;
  std::string insert = "INSERT INTO t (at, v, d) VALUES (NOW(6), CONCAT(?";
  for (int i = 2; i < kMarks; ++i) insert += ",?";
  insert += "), ?)";
  Rows rows;
  for (int i = 0; i < 1000; ++i) {
    std::vector<std::string> row(kMarks - 1, "x");
    row.push_back(std::to_string(i % 100));
    rows.push_back(row);
  }
  db::Session s(engine_);
  ASSERT_TRUE(s.begin().ok());
  size_t failed = 0;
  s.execBatch(insert, rows, [&](size_t, const Error& outcome) { failed += !outcome.ok(); });
  ASSERT_TRUE(s.commit().ok());
  EXPECT_EQ(0u, failed);
  EXPECT_EQ((Rows{{"1000", "699", "49500.00"}}),
            sqlRows("SELECT COUNT(*), MAX(LENGTH(v)), SUM(d) FROM t"));
  EXPECT_EQ(std::to_string((1000 + 92) / 93), statementTimes());
  // In document order.
  EXPECT_EQ(Rows{}, sqlRows("SELECT a.id FROM t a JOIN t b ON b.id = a.id + 1 "
                            "WHERE b.d <> (a.d + 1) % 100"));
}

TEST_F(DbLayerBatchTest, StatementOfARunLengthIsPreparedOnce) {
  FaultProxy proxy;
  db::Engine engine(proxy.connectParams(), false);
  auto prepared = [&] { return proxy.seen(FaultProxy::Command::kPrepare, "INSERT INTO t"); };
  // Runs of the longest length and one shorter last run, twice over: two
  // statements, each prepared the first time only.
  Rows rows;
  for (int i = 0; i < 2650; ++i) rows.push_back({"v", std::to_string(i % 1000)});
  db::Session s(engine);
  ASSERT_TRUE(s.begin().ok());
  EXPECT_EQ((std::vector<std::string>(2650, "ok")), batch(s, rows));
  EXPECT_EQ(2, prepared());
  EXPECT_EQ((std::vector<std::string>(2650, "ok")), batch(s, rows));
  EXPECT_EQ(2, prepared());
  ASSERT_TRUE(s.commit().ok());
  EXPECT_EQ("5300", sqlValue("SELECT COUNT(*) FROM t"));
}

TEST_F(DbLayerBatchTest, RowOverThePacketLimitFailsAloneWithoutBeingSent) {
  PacketLimit limit(65536);
  const std::regex tooLarge(
      "record of (\\d+) bytes exceeds the server's packet limit "
      "\\(max_allowed_packet = 65536 bytes\\)");
  const std::string large(70000, 'L');
  const std::string nearLimit(64000, 'n');
  const Rows rows = {{"a", "1"}, {"b", "2"}, {large, "3"}, {nearLimit, "4"},
                     {"e", "5"}, {"f", "6"}, {large, "7"}};

  // In a transaction: the run stops before the large row, which fails by
  // itself; the connection and the transaction go on.
  {
    db::Engine engine(testConnectParams(), false);
    db::Session s(engine);
    ASSERT_TRUE(s.begin().ok());
    std::vector<std::string> outcomes = batch(s, rows);
    ASSERT_EQ(7u, outcomes.size());
    std::smatch m;
    for (size_t i : {2u, 6u}) {
      ASSERT_TRUE(std::regex_match(outcomes[i], m, tooLarge)) << outcomes[i];
      EXPECT_GT(std::stoul(m.str(1)), large.size()) << outcomes[i];
    }
    EXPECT_EQ((std::vector<std::string>{"ok", "ok", outcomes[2], "ok", "ok", "ok", outcomes[6]}),
              outcomes);
    EXPECT_FALSE(s.transactionLost());
    ASSERT_TRUE(s.commit().ok());
  }
  EXPECT_EQ((Rows{{"a", "1", "1.00"},
                  {"b", "1", "2.00"},
                  {"n", "64000", "4.00"},
                  {"e", "1", "5.00"},
                  {"f", "1", "6.00"}}),
            sqlRows("SELECT LEFT(v, 1), LENGTH(v), d FROM t ORDER BY id"));

  // A statement by itself, outside a transaction, fails the same way.
  db::Engine engine(testConnectParams(), false);
  db::Session s(engine);
  EXPECT_TRUE(std::regex_match(s.exec(kInsert, {large, "8"}).text(), tooLarge));
  EXPECT_TRUE(s.exec(kInsert, {"i", "9"}).ok());
  EXPECT_EQ("6", sqlValue("SELECT COUNT(*) FROM t"));
}

TEST_F(DbLayerBatchTest, LostConnectionFailsTheWholeRunAndEverythingAfter) {
  // The server runs the run's statement; its answer never comes back.
  FaultProxy proxy;
  proxy.add(FaultProxy::Command::kRun, "INSERT INTO t", FaultProxy::Fault::kCutAfter);
  db::Engine engine(proxy.connectParams(), false);
  db::Session s(engine);
  ASSERT_TRUE(s.begin().ok());
  std::vector<std::string> outcomes =
      batch(s, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}});
  ASSERT_EQ(1, proxy.fired());

  // No row of the run counts as staged, and nothing more takes effect.
  ASSERT_EQ(5u, outcomes.size());
  EXPECT_NE(std::string::npos, outcomes[0].find("Lost connection")) << outcomes[0];
  for (const std::string& outcome : outcomes) EXPECT_EQ(outcomes[0], outcome);
  EXPECT_TRUE(s.transactionLost());
  EXPECT_EQ(outcomes[0], batch(s, {{"f", "6"}, {"g", "7"}}).back());
  EXPECT_EQ(outcomes[0], s.commit().text());
  EXPECT_EQ(1, proxy.seen(FaultProxy::Command::kRun, "INSERT INTO t"));
  EXPECT_EQ(Rows{}, staged());
}

}  // namespace
}  // namespace feedbridge::test
