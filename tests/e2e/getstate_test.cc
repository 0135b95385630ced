// getstate on databases that are partly prepared already: every statement is
// sent whatever the ones before it did, the missing columns are added, and
// the SQL log shows exactly what went to the server.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "db_util.h"

namespace feedbridge::test {
namespace {

// The four mapping columns in getstate's order, with the statement that adds
// each and the SQL log entry that statement leaves.
struct MappingColumn {
  const char* table;
  const char* column;
  const char* statement;
};
const MappingColumn kColumns[] = {
    {"feed", "vdlFeedName",
     "\n\tALTER TABLE feed ADD COLUMN vdlFeedName VARCHAR(50) DEFAULT NULL COMMENT "
     "'Velora饲料名称'\n"},
    {"feedp", "vdlFeedpName",
     "\n\tALTER TABLE feedp ADD COLUMN vdlFeedpName VARCHAR(50) DEFAULT NULL COMMENT "
     "'Velora栏舍名称'\n"},
    {"feedtemplet", "feedtempletCode",
     "\n\tALTER TABLE feedtemplet ADD COLUMN feedtempletCode VARCHAR(50) DEFAULT NULL COMMENT "
     "'Velora配方模板编码'\n"},
    {"feedtemplet", "vdlFeedtempletName",
     "\n\tALTER TABLE feedtemplet ADD COLUMN vdlFeedtempletName VARCHAR(50) DEFAULT NULL "
     "COMMENT 'Velora配方模板名称'\n"},
};

// "table.column" of every mapping column in the database, in getstate's
// order.
std::vector<std::string> mappingColumns() {
  std::vector<std::string> present;
  for (const MappingColumn& c : kColumns) {
    std::string count =
        sqlValue(std::string("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE "
                             "TABLE_SCHEMA='feedhall2' AND TABLE_NAME='") +
                 c.table + "' AND COLUMN_NAME='" + c.column + "'");
    if (count == "1") present.push_back(std::string(c.table) + "." + c.column);
  }
  return present;
}

// The SQL log of a run with each entry's head and duration masked: every
// entry becomes "<statement [arguments]\n".
std::string maskedLog(const std::string& out) {
  static const std::regex kHead(
      R"(\[feedbridge\] \[info\]  \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{6} \[SQL\] )");
  static const std::regex kTook(R"( - [0-9.]+(ns|µs|ms|s)\n)");
  return std::regex_replace(std::regex_replace(out, kHead, "<"), kTook, "\n");
}

TEST(GetstateTest, EveryStatementRunsWhateverTheColumnsBefore) {
  const std::vector<std::string> kAll = {"feed.vdlFeedName", "feedp.vdlFeedpName",
                                         "feedtemplet.feedtempletCode",
                                         "feedtemplet.vdlFeedtempletName"};
  std::string fourStatements;
  for (const MappingColumn& c : kColumns)
    fourStatements += std::string("<") + c.statement + " []\n";
  const struct {
    const char* name;
    int presentBefore;  // how many of the columns exist, from the first on
    bool dropFeed;      // whether the table `feed` is missing
    const char* end;    // the end step's entry
    std::vector<std::string> after;
  } kCases[] = {
      {"none", 0, false, "COMMIT", kAll},
      {"first", 1, false, "COMMIT", kAll},
      {"first and second", 2, false, "COMMIT", kAll},
      {"all but the fourth", 3, false, "COMMIT", kAll},
      {"all", 4, false, "ROLL BACK", kAll},
      {"table feed missing",
       0,
       true,
       "COMMIT",
       {"feedp.vdlFeedpName", "feedtemplet.feedtempletCode", "feedtemplet.vdlFeedtempletName"}},
  };
  BridgeDir bridge(BridgeDir::iniFor("ShowSqllog = true\n"));
  for (const auto& c : kCases) {
    resetDatabase(false);
    for (int i = 0; i < c.presentBefore; ++i) {
      sqlExec(std::string("ALTER TABLE ") + kColumns[i].table + " ADD COLUMN " +
              kColumns[i].column + " VARCHAR(50) DEFAULT NULL");
    }
    if (c.dropFeed) sqlExec("DROP TABLE feed");
    RunResult r = bridge.run({"-a", "getstate"});
    EXPECT_EQ("<BEGIN TRANSACTION []\n" + fourStatements + "<" + c.end + " []\n1\n",
              maskedLog(r.out))
        << c.name;
    EXPECT_EQ("", r.err) << c.name;
    EXPECT_EQ(c.after, mappingColumns()) << c.name;
  }
  resetDatabase(true);
}

}  // namespace
}  // namespace feedbridge::test
