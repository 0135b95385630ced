// getstate on databases that are partly prepared already, or that it may not
// change: every statement is sent whatever the ones before it did, the
// missing columns are added, a column still missing afterwards fails the
// run, and the SQL log shows exactly what went to the server.
#include "schema/getstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "db_util.h"
#include "server_kind.h"
#include "sql_log.h"

namespace feedbridge::test {
namespace {

// The four mapping columns in getstate's order, with the statement that adds
// each.
constexpr const auto& kColumns = schema::kMappingColumns;
using MappingColumn = schema::MappingColumn;

// The comment a statement gives its column.
std::string commentOf(const MappingColumn& c) {
  std::smatch m;
  const std::string statement(c.statement);
  return std::regex_search(statement, m, std::regex("COMMENT '([^']*)'")) ? m[1].str() : "";
}

// "table.column" of every mapping column in the database, in getstate's
// order.
std::vector<std::string> mappingColumns() {
  std::vector<std::string> present;
  for (const MappingColumn& c : kColumns) {
    std::string count =
        sqlValue(std::string("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE "
                             "TABLE_SCHEMA='feedhall2' AND TABLE_NAME='") +
                 std::string(c.table) + "' AND COLUMN_NAME='" + std::string(c.column) + "'");
    if (count == "1") present.push_back(std::string(c.table) + "." + std::string(c.column));
  }
  return present;
}

// The SQL log of a run with each entry's head and duration masked: every
// entry becomes "<statement [arguments]\n", and the query that looks the
// columns up "<look-up\n".
std::string maskedLog(const std::string& out) {
  static const std::regex kLookUp(
      R"(<SELECT [^\[]*information_schema[^\[]*\[feed feedp feedtemplet\]\n)");
  return std::regex_replace(maskedSqlLog(out), kLookUp, "<look-up\n");
}

TEST(GetstateTest, EveryStatementRunsAndTheColumnsAreLookedUpAfterwards) {
  const std::vector<std::string> kAll = {"feed.vdlFeedName", "feedp.vdlFeedpName",
                                         "feedtemplet.feedtempletCode",
                                         "feedtemplet.vdlFeedtempletName"};
  std::string fourStatements;
  for (const MappingColumn& c : kColumns)
    fourStatements += "<" + std::string(c.statement) + " []\n";
  const std::string kNoFeed = "Error 1146: Table 'feedhall2.feed' doesn't exist";
  auto denied = [](const char* table) {
    return std::string("Error 1142: ALTER command denied to user 'feedbridge_limited'@'client' ") +
           "for table " +
           byServer(std::string("`feedhall2`.`") + table + "`", std::string("'") + table + "'");
  };
  const struct {
    const char* name;
    std::vector<int> present;  // the columns (of kColumns) there before the run
    bool dropFeed;             // whether the table `feed` is missing
    bool rowsOnly;             // run with a login that may not change tables
    const char* end;           // the end step's entry
    std::vector<std::string> after;
    std::string outcome;  // the log lines after the look-up, or the result line
  } kCases[] = {
      {"none", {}, false, false, "COMMIT", kAll, "1\n"},
      {"first", {0}, false, false, "COMMIT", kAll, "1\n"},
      {"first and second", {0, 1}, false, false, "COMMIT", kAll, "1\n"},
      {"only the second", {1}, false, false, "COMMIT", kAll, "1\n"},
      {"all but the fourth", {0, 1, 2}, false, false, "COMMIT", kAll, "1\n"},
      {"only the fourth", {3}, false, false, "ROLL BACK", kAll, "1\n"},
      {"all", {0, 1, 2, 3}, false, false, "ROLL BACK", kAll, "1\n"},
      {"table feed missing",
       {},
       true,
       false,
       "COMMIT",
       {"feedp.vdlFeedpName", "feedtemplet.feedtempletCode", "feedtemplet.vdlFeedtempletName"},
       "[E]  mapping column not added feed.vdlFeedName: " + kNoFeed +
           "\n[E]  fail column feed.vdlFeedName is missing: " + kNoFeed + "\n"},
      {"login that may not ALTER",
       {1},
       false,
       true,
       "ROLL BACK",
       {"feedp.vdlFeedpName"},
       "[E]  mapping column not added feed.vdlFeedName: " + denied("feed") +
           "\n[E]  mapping column not added feedtemplet.feedtempletCode: " + denied("feedtemplet") +
           "\n[E]  mapping column not added feedtemplet.vdlFeedtempletName: " +
           denied("feedtemplet") +
           "\n[E]  fail column feed.vdlFeedName is missing: " + denied("feed") + "\n"},
  };
  // A login of the mixing system's kind: it may read and change rows, not
  // tables.
  LimitedLogin rowsOnly("SELECT, INSERT, UPDATE, DELETE ON feedhall2.*");
  BridgeDir bridge;
  for (const auto& c : kCases) {
    resetDatabase(false);
    for (int i : c.present) {
      sqlExec(std::string(kColumns[i].statement));
    }
    if (c.dropFeed) sqlExec("DROP TABLE feed");
    bridge.writeIni(c.rowsOnly ? LimitedLogin::ini("ShowSqllog = true\n")
                               : BridgeDir::iniFor("ShowSqllog = true\n"));
    // getstate checks no path: a -p naming nothing is ignored.
    RunResult r = bridge.run({"-a", "getstate", "-p", "/no/such/dir/x"});
    EXPECT_EQ(
        "<BEGIN TRANSACTION []\n" + fourStatements + "<" + c.end + " []\n<look-up\n" + c.outcome,
        LimitedLogin::maskAddress(normalizeLog(maskedLog(r.out))))
        << c.name;
    EXPECT_EQ("", r.err) << c.name;
    EXPECT_EQ(0, r.status) << c.name;
    EXPECT_EQ(c.after, mappingColumns()) << c.name;
    // A column that this run added carries its comment.
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
      if (c.dropFeed || c.rowsOnly || std::count(c.present.begin(), c.present.end(), i) > 0) {
        continue;
      }
      EXPECT_EQ(commentOf(kColumns[i]),
                sqlValue(std::string("SELECT COLUMN_COMMENT FROM information_schema.COLUMNS "
                                     "WHERE TABLE_SCHEMA='feedhall2' AND TABLE_NAME='") +
                         std::string(kColumns[i].table) + "' AND COLUMN_NAME='" +
                         std::string(kColumns[i].column) + "'"))
          << c.name << " " << kColumns[i].column;
    }
  }
  resetDatabase(true);
}

}  // namespace
}  // namespace feedbridge::test
