// Runs started at the same moment: two imports of one action and date must
// leave exactly one complete run's staged rows (a deadlock victim starts
// again), and two exports must both write complete files.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "db_util.h"
#include "fault_proxy.h"

namespace feedbridge::test {
namespace {

const char kDate[] = "2021-01-05";

std::string penGroups(const std::string& prefix, int count) {
  std::string doc = "<DataXML><Head/>";
  for (int i = 0; i < count; ++i) {
    doc += "<Record><Group_Name>" + prefix + std::to_string(i) + "</Group_Name><RealCowAmount>" +
           std::to_string(i) + "</RealCowAmount></Record>";
  }
  return doc + "</DataXML>";
}

std::string recipes(const std::string& prefix, int count) {
  std::string doc = "<DataXML><Head/>";
  for (int i = 0; i < count; ++i) {
    doc += "<Record><RecipeCode>" + prefix + "R" + std::to_string(i % 3) +
           "</RecipeCode><RecipeName>" + prefix + " recipe " + std::to_string(i % 3) +
           "</RecipeName><FeedCode>F" + std::to_string(i) + "</FeedCode><FeedName>" + prefix +
           " feed " + std::to_string(i) + "</FeedName><FeedWeight>" + std::to_string(i + 1) +
           "</FeedWeight><JiaobanOrder>" + std::to_string(i) + "</JiaobanOrder></Record>";
  }
  return doc + "</DataXML>";
}

class ConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override { resetDatabase(true); }

  // Starts both runs at once and waits for both. With `meet`, the first
  // statement that it holds of each run waits until both have reached
  // theirs.
  std::pair<RunResult, RunResult> together(const std::vector<std::string>& a,
                                           const std::vector<std::string>& b,
                                           FaultProxy* meet = nullptr) {
    RunResult ra, rb;
    std::thread first([&] { ra = bridge_.run(a); });
    std::thread second([&] { rb = bridge_.run(b); });
    if (meet) {
      EXPECT_TRUE(meet->waitHeld(2)) << "the runs never met";
      meet->release();
    }
    first.join();
    second.join();
    return {ra, rb};
  }

  // The staged names of the date, in id order, joined by ",".
  std::string staged(const std::string& table, const std::string& column) {
    return sqlValue("SELECT IFNULL(GROUP_CONCAT(" + column +
                    " ORDER BY id SEPARATOR ','), '') FROM " + table + " WHERE getDate = '" +
                    kDate + "'");
  }

  static std::string names(const std::string& prefix, int count) {
    std::string joined;
    for (int i = 0; i < count; ++i) joined += (i ? "," : "") + prefix + std::to_string(i);
    return joined;
  }

  BridgeDir bridge_;
};

// How many times a run began its transaction, by its SQL log: more than once
// means the server chose it as a deadlock victim and it started again.
int transactionsBegun(const std::string& out) {
  int count = 0;
  for (size_t at = out.find("[SQL] BEGIN TRANSACTION "); at != std::string::npos;
       at = out.find("[SQL] BEGIN TRANSACTION ", at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(ConcurrencyTest, SimultaneousImportsLeaveOneCompleteRun) {
  const int kRecords = 40;
  FaultProxy proxy;
  // The SQL log shows each attempt of a run.
  bridge_.writeIni(BridgeDir::iniFor("ShowSqllog = yes\n", proxy.host()));
  int retries = 0;
  writeFile(bridge_.path() + "a.xml", penGroups("A", kRecords));
  writeFile(bridge_.path() + "b.xml", penGroups("B", kRecords));
  writeFile(bridge_.path() + "ra.xml", recipes("A", kRecords));
  writeFile(bridge_.path() + "rb.xml", recipes("B", kRecords));
  for (int round = 0; round < 24; ++round) {
    bool pens = round % 2 == 0;
    std::string action = pens ? "feedgdailycost" : "senddatarecipe";
    std::string table = pens ? "vdl_feedgdailycost" : "vdl_senddatarecipe";
    // Every other pair of rounds starts on an empty staging table, and the
    // first staging statement of each run waits until the other run has
    // reached its own. Both runs have then deleted nothing and hold the same
    // gap, so their inserts meet: the server makes one the deadlock victim,
    // which starts again. On a table that holds rows the second run waits
    // for the first instead.
    bool meet = round / 2 % 2 == 1;
    if (meet) {
      sqlExec("DELETE FROM " + table);
      proxy.add(FaultProxy::Command::kRun, stagingStatementText(table), FaultProxy::Fault::kHold,
                2);
    }
    std::string a = bridge_.path() + (pens ? "a.xml" : "ra.xml");
    std::string b = bridge_.path() + (pens ? "b.xml" : "rb.xml");
    auto [ra, rb] = together({"-a", action, "-p", a, "-d", kDate},
                             {"-a", action, "-p", b, "-d", kDate}, meet ? &proxy : nullptr);
    // Both runs end well; a deadlock victim may have logged its lost
    // statement before it started again.
    EXPECT_EQ("1\n", ra.out.substr(ra.out.size() >= 2 ? ra.out.size() - 2 : 0))
        << action << " round " << round << "\n"
        << ra.out;
    EXPECT_EQ("1\n", rb.out.substr(rb.out.size() >= 2 ? rb.out.size() - 2 : 0))
        << action << " round " << round << "\n"
        << rb.out;
    int roundRetries = transactionsBegun(ra.out) + transactionsBegun(rb.out) - 2;
    if (meet) {
      EXPECT_GE(roundRetries, 1) << action << " round " << round << "\n" << ra.out;
    }
    retries += roundRetries;
    for (const std::string& out : {ra.out, rb.out}) {
      EXPECT_GE(transactionsBegun(out), 1) << out;
      // Every logged line (the recipe insert's spans three) carries the
      // deadlock, and the run still ends with its result line alone.
      std::string log = normalizeLog(out);
      size_t at = 0;
      while ((at = log.find("[E]  ", at)) != std::string::npos) {
        size_t next = log.find("[E]  ", at + 1);
        std::string entry = log.substr(at, next == std::string::npos ? next : next - at);
        // A load that waits for the table's auto-increment lock and is
        // chosen as the victim fails with 1467 instead.
        EXPECT_TRUE(entry.find("Error 1213: Deadlock") != std::string::npos ||
                    entry.find("Error 1467: Failed to read auto-increment value") !=
                        std::string::npos)
            << action << " round " << round << "\n"
            << entry;
        at = at + 1;
      }
      EXPECT_EQ(std::string::npos, log.find("fail")) << log;
    }
    std::string got = pens ? staged("vdl_feedgdailycost", "Group_Name")
                           : staged("vdl_senddatarecipe", "FeedName");
    std::string wantA = pens ? names("A", kRecords) : "";
    std::string wantB = pens ? names("B", kRecords) : "";
    if (!pens) {
      for (int i = 0; i < kRecords; ++i) {
        wantA += (i ? "," : "") + std::string("A feed ") + std::to_string(i);
        wantB += (i ? "," : "") + std::string("B feed ") + std::to_string(i);
      }
    }
    EXPECT_TRUE(got == wantA || got == wantB) << action << " round " << round << ": " << got;
  }
  EXPECT_GT(retries, 0) << "no run ever started again";
  EXPECT_EQ(std::vector<std::string>{}, proxy.violations());
}

TEST_F(ConcurrencyTest, SimultaneousExportsWriteCompleteFiles) {
  sqlExec(readFile(std::string(FEEDBRIDGE_SOURCE_DIR) + "/db/demo/farmday.sql"));
  RunResult alone = bridge_.run({"-a", "getdata", "-p", bridge_.path() + "alone.xml", "-d", kDate});
  ASSERT_EQ("1\n", alone.out);
  std::regex fdate("<FDate>[^<]*</FDate>");
  std::string expected = std::regex_replace(readFile(bridge_.path() + "alone.xml"), fdate, "");
  FaultProxy proxy;
  bridge_.writeIni(BridgeDir::iniFor("FarmCode = F01\n", proxy.host()));
  for (int round = 0; round < 5; ++round) {
    // Each run's query waits until the other's has come too: both are
    // read and written at the same time.
    proxy.add(FaultProxy::Command::kRun, "AS FarmCode", FaultProxy::Fault::kHold, 2);
    auto [ra, rb] =
        together({"-a", "getdata", "-p", bridge_.path() + "a.xml", "-d", kDate},
                 {"-a", "getdata", "-p", bridge_.path() + "b.xml", "-d", kDate}, &proxy);
    EXPECT_EQ("1\n", ra.out);
    EXPECT_EQ("1\n", rb.out);
    EXPECT_EQ(expected, std::regex_replace(readFile(bridge_.path() + "a.xml"), fdate, ""));
    EXPECT_EQ(expected, std::regex_replace(readFile(bridge_.path() + "b.xml"), fdate, ""));
  }
  EXPECT_EQ(10, proxy.fired());
  EXPECT_EQ(std::vector<std::string>{}, proxy.violations());
}

}  // namespace
}  // namespace feedbridge::test
