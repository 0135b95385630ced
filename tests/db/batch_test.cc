// Session::execBatch against the local server: runs of rows in one LOAD
// DATA LOCAL statement, or in one multi-row statement where the server
// refuses local loads, with the outcomes and effects of one statement per
// row either way.
#include <gtest/gtest.h>

#include <cstdio>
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

// How the rows reach the server: in loads, or in multi-row INSERTs because
// the server refuses local loads (as MySQL 8 does by default), which the
// proxy stands in for here without touching the server's own setting.
enum class Path { kLoads, kInserts };

std::string pathName(const ::testing::TestParamInfo<Path>& info) {
  return info.param == Path::kLoads ? "Loads" : "Inserts";
}

class DbLayerBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDatabase(false);
    sqlExec(
        "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, at DATETIME(6), v MEDIUMTEXT, "
        "d DECIMAL(6,2)) ENGINE=InnoDB");
  }

  // Makes the proxy answer every load as a server that does not allow them.
  static void refuseLoads(FaultProxy& proxy) {
    FaultProxy::Rule refuse;
    refuse.text = "LOAD DATA LOCAL";
    refuse.fault = FaultProxy::Fault::kRefuse;
    refuse.times = 1 << 20;
    refuse.errorCode = 1148;
    refuse.errorMessage = "The used command is not allowed with this MariaDB version";
    proxy.add(refuse);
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

// The cases that hold on both paths, each through a proxy that refuses
// loads or lets them pass.
class DbLayerBatchPathTest : public DbLayerBatchTest, public ::testing::WithParamInterface<Path> {
 protected:
  void SetUp() override {
    DbLayerBatchTest::SetUp();
    if (GetParam() == Path::kInserts) refuseLoads(proxy_);
  }
  // Whether runs go as loads: on that path, where the server allows them.
  bool loads() const {
    return GetParam() == Path::kLoads && sqlValue("SELECT @@GLOBAL.local_infile") == "1";
  }
  // The statement that carries a run on this path.
  std::string runText() const { return loads() ? "INTO TABLE t " : "INSERT INTO t"; }

  FaultProxy proxy_;
  db::Engine through_{proxy_.connectParams(), false};
};

INSTANTIATE_TEST_SUITE_P(Paths, DbLayerBatchPathTest,
                         ::testing::Values(Path::kLoads, Path::kInserts), pathName);

TEST_P(DbLayerBatchPathTest, RowsOfOneRunAreOneStatement) {
  db::Session s(through_);
  ASSERT_TRUE(s.begin().ok());
  EXPECT_EQ((std::vector<std::string>(5, "ok")),
            batch(s, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}));
  ASSERT_TRUE(s.commit().ok());
  EXPECT_EQ((Rows{{"a", "1.00"}, {"b", "2.00"}, {"c", "3.00"}, {"d", "4.00"}, {"e", "5.00"}}),
            staged());
  EXPECT_EQ("1", statementTimes());
  EXPECT_EQ(1, proxy_.seen(FaultProxy::Command::kRun, runText()));
}

TEST_P(DbLayerBatchPathTest, FailingRowFailsAloneWithItsOwnError) {
  // A load does not refuse the bad value but warns; it goes again as
  // INSERTs, and the row fails as it would alone.
  const std::string kError = "Error 1366: Incorrect decimal value: 'ten' for column " +
                             columnInMessage("t", "d") + " at row 1";
  ASSERT_EQ(kError, alone(kFiveWithABadThird[2]));
  db::Session s(through_);
  ASSERT_TRUE(s.begin().ok());
  EXPECT_EQ((std::vector<std::string>{"ok", "ok", kError, "ok", "ok"}),
            batch(s, kFiveWithABadThird));
  EXPECT_FALSE(s.transactionLost());
  ASSERT_TRUE(s.commit().ok());
  EXPECT_EQ((Rows{{"a", "1.00"}, {"b", "2.00"}, {"d", "4.00"}, {"e", "5.00"}}), staged());
}

TEST_P(DbLayerBatchPathTest, WithoutTransactionEveryRowRunsByItself) {
  db::Session s(through_);
  EXPECT_EQ((std::vector<std::string>{"ok", "ok",
                                      "Error 1366: Incorrect decimal value: 'ten' for column " +
                                          columnInMessage("t", "d") + " at row 1",
                                      "ok", "ok"}),
            batch(s, kFiveWithABadThird));
  EXPECT_EQ((Rows{{"a", "1.00"}, {"b", "2.00"}, {"d", "4.00"}, {"e", "5.00"}}), staged());
  EXPECT_EQ("4", statementTimes());
  EXPECT_EQ(0, proxy_.seen(FaultProxy::Command::kRun, "LOAD DATA"));
}

TEST_P(DbLayerBatchPathTest, LargeRowsSplitIntoSeveralRuns) {
  // About 300 KB a row: three rows make one INSERT run, so seven make runs
  // of three, three and one; a load takes them all.
  Rows rows;
  for (int i = 0; i < 7; ++i) {
    rows.push_back({std::string(300000, static_cast<char>('a' + i)), std::to_string(i)});
  }
  db::Session s(through_);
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
  EXPECT_EQ(loads() ? "1" : "3", statementTimes());
}

TEST_P(DbLayerBatchPathTest, RowOverThePacketLimitFailsAloneWithoutBeingSent) {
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
    db::Engine engine(proxy_.connectParams(), false);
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

TEST_P(DbLayerBatchPathTest, LostConnectionFailsTheWholeRunAndEverythingAfter) {
  // The server runs the run's statement; its answer never comes back.
  proxy_.add(FaultProxy::Command::kRun, runText(), FaultProxy::Fault::kCutAfter);
  db::Session s(through_);
  ASSERT_TRUE(s.begin().ok());
  std::vector<std::string> outcomes =
      batch(s, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}});

  // No row of the run counts as staged, and nothing more takes effect.
  ASSERT_EQ(5u, outcomes.size());
  EXPECT_NE(std::string::npos, outcomes[0].find("Lost connection")) << outcomes[0];
  for (const std::string& outcome : outcomes) EXPECT_EQ(outcomes[0], outcome);
  EXPECT_TRUE(s.transactionLost());
  EXPECT_EQ(outcomes[0], batch(s, {{"f", "6"}, {"g", "7"}}).back());
  EXPECT_EQ(outcomes[0], s.commit().text());
  EXPECT_EQ(1, proxy_.seen(FaultProxy::Command::kRun, runText()));
  EXPECT_EQ(loads() ? 0 : 1, proxy_.seen(FaultProxy::Command::kRun, "INSERT INTO t"));
  EXPECT_EQ(Rows{}, staged());
}

TEST_F(DbLayerBatchTest, RefusedLoadIsNotTriedAgainInTheTransaction) {
  FaultProxy proxy;
  refuseLoads(proxy);
  db::Engine engine(proxy.connectParams(), false);
  db::Session s(engine);
  ASSERT_TRUE(s.begin().ok());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((std::vector<std::string>(3, "ok")), batch(s, {{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  }
  ASSERT_TRUE(s.commit().ok());
  EXPECT_EQ(1, proxy.seen(FaultProxy::Command::kRun, "LOAD DATA"));
  EXPECT_EQ("9", sqlValue("SELECT COUNT(*) FROM t"));
}

TEST_F(DbLayerBatchTest, ValuesABlockCannotCarryArriveAsTheyAre) {
  // Separators and the word NULL go by INSERT; the rows around them load.
  const Rows rows = {{"a", "1"},    {"b", "2"},         {"NULL", "3"},
                     {"null", "4"}, {"x\x1fy", "5"},    {"x\x1ey", "6"},
                     {"\\N", "7"},  {"tab\tnl\n", "8"}, {"", "9"}};
  db::Session s(engine_);
  ASSERT_TRUE(s.begin().ok());
  EXPECT_EQ((std::vector<std::string>(rows.size(), "ok")), batch(s, rows));
  ASSERT_TRUE(s.commit().ok());
  EXPECT_EQ((Rows{{"a", "0", "1.00"},
                  {"b", "0", "2.00"},
                  {"NULL", "0", "3.00"},
                  {"null", "0", "4.00"},
                  {"x\x1fy", "0", "5.00"},
                  {"x\x1ey", "0", "6.00"},
                  {"\\N", "0", "7.00"},
                  {"tab\tnl\n", "0", "8.00"},
                  {"", "0", "9.00"}}),
            sqlRows("SELECT v, v IS NULL, d FROM t ORDER BY id"));
}

TEST_F(DbLayerBatchTest, NoFileIsSentButTheRowsOfALoad) {
  // A load the bridge did not start is refused, whatever file it names.
  const std::string kFile = ::testing::TempDir() + "feedbridge-batch-test-file";
  writeFile(kFile, "secret\t1\n");
  db::Session s(engine_);
  for (const std::string& file : {kFile, std::string("feedbridge-rows")}) {
    Error e = s.exec("LOAD DATA LOCAL INFILE '" + file + "' INTO TABLE t (v, d)");
    EXPECT_FALSE(e.ok()) << file;
  }
  std::remove(kFile.c_str());
  EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM t"));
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
  FaultProxy proxy;
  refuseLoads(proxy);
  db::Engine engine(proxy.connectParams(), false);
  db::Session s(engine);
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
  refuseLoads(proxy);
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

}  // namespace
}  // namespace feedbridge::test
