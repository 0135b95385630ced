// The actions whose statements another server's default SQL mode would
// refuse or read differently, run against this server switched to MySQL
// 8.0's default mode: they give what they give under MariaDB's.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "db_util.h"
#include "server_kind.h"

namespace feedbridge::test {
namespace {

// Beyond what kMariadbMode holds, this adds ONLY_FULL_GROUP_BY, NO_ZERO_IN_DATE and NO_ZERO_DATE,
// so these three are what the tests put the bridge's statements through.
const char kMysql8Mode[] =
    "ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
    "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION";
const char kMariadbMode[] =
    "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION";
const char kDate[] = "2021-01-05";

std::string source(const std::string& relative) {
  return std::string(FEEDBRIDGE_SOURCE_DIR) + "/" + relative;
}

using Rows = std::vector<std::vector<std::string>>;

class ServerModeTest : public ::testing::Test {
 protected:
  void SetUp() override { resetDatabase(true); }

  // New connections, the bridge's and the test's, get `mode`.
  void useMode(const std::string& mode) { sqlExec("SET GLOBAL sql_mode = '" + mode + "'"); }

  // What senddatarecipe leaves in the tables it merges into.
  Rows recipeMerge() {
    // Four result sets go into one list, each ordered so that two runs can be compared row by row.
    // The ids of feed and feedtemplet are compared too, so both runs must start from the same
    // tables.
    Rows all;
    for (const char* sql :
         {"SELECT id,feedCode,FNAME,vdlFeedName,FCLASS,ENABLE,dry FROM feed ORDER BY id",
          "SELECT id,TNAME,feedtempletCode,vdlFeedtempletName,OWNER,CCID,REMARK,isDelete FROM "
          "feedtemplet ORDER BY id",
          "SELECT FTID,FID,FWEIGHT,packageSumWeight,sort,autosecond,autosecondname,feedgroup,"
          "fname FROM ftdetail ORDER BY FTID,sort",
          "SELECT DATE_FORMAT(getDate,'%Y-%m-%d'),RecipeCode,RecipeName,FeedCode,FeedName FROM "
          "vdl_senddatarecipe ORDER BY id"}) {
      for (auto& row : sqlRows(sql)) all.push_back(row);
      // A row of its own closes each table's rows, even when there are none, so a row cannot pass
      // for one of the next table.
      all.push_back({"--"});
    }
    return all;
  }

  // Built with the fixture, before a test calls useMode, so the mode it saves is the one the
  // server had before the switch.
  SavedGlobals savedMode_{{"sql_mode"}};
  BridgeDir bridge_;
};

TEST_F(ServerModeTest, MixingExportUnderMysql8Mode) {
  sqlExec(readFile(source("tests/fixtures/exports/farmday.sql")));
  // Switched only after the fixture is loaded, so the new mode bears on the export and not on the
  // loading.
  useMode(kMysql8Mode);
  std::string out = bridge_.path() + "mix.xml";
  RunResult r = bridge_.run({"-a", "getdatamix", "-d", kDate, "-p", out});
  EXPECT_EQ("1\n", normalizeLog(r.out));
  // [^<]* stops at the next tag, so each FDate is replaced on its own and the text between two of
  // them is still compared.
  EXPECT_EQ(comparableExport(readFile(source("tests/fixtures/exports/farmday-getdatamix.xml"))),
            comparableExport(std::regex_replace(readFile(out), std::regex("<FDate>[^<]*</FDate>"),
                                                "<FDate>{FDate}</FDate>")));
}

TEST_F(ServerModeTest, RecipeImportUnderMysql8ModeMergesAsUnderMariadbMode) {
  const std::string file = source("tests/fixtures/imports/recipe_three_feeds.xml");
  // Rows for the merge to meet: feed 20 is already part of template 30 through one ftdetail row.
  const char kSeed[] =
      "INSERT INTO feedclass (ID,FCNAME) VALUES (4,'精料'),(7,'其他');"
      "INSERT INTO cowclass (id,CLASSNAME) VALUES (5,'Dry'),(6,'Fresh');"
      "INSERT INTO feed (id,feedCode,FNAME,FCLASS,ENABLE,dry) VALUES (20,'C1','Own silage',4,0,"
      "0.1);"
      "INSERT INTO feedtemplet (id,TNAME,OWNER,CCID) VALUES (30,'Mix A','me',1);"
      "INSERT INTO ftdetail (FTID,FID,sort,feedgroup,fname) VALUES (30,20,1,'Group one','x');";
  sqlExec(kSeed);
  // MySQL 8.0 and later no longer know NO_AUTO_CREATE_USER, which does not
  // touch these statements.
  useMode(serverIsMariaDb()
              ? kMariadbMode
              : "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION");
  RunResult r = bridge_.run({"-a", "senddatarecipe", "-p", file, "-d", kDate});
  // Fatal, because two runs that both failed could leave equal tables and pass the comparison
  // below.
  ASSERT_EQ("1\n", normalizeLog(r.out));
  Rows underMariadbMode = recipeMerge();
  // The four separators and the seed's three rows in these tables make 7, so more than 8 takes
  // rows the import added.
  ASSERT_GT(underMariadbMode.size(), 8u);

  // The mode goes back first, so that the second reset and seed do not run under the mode set for
  // the first import.
  savedMode_.restore();
  resetDatabase(true);
  sqlExec(kSeed);
  useMode(kMysql8Mode);
  r = bridge_.run({"-a", "senddatarecipe", "-p", file, "-d", kDate});
  EXPECT_EQ("1\n", normalizeLog(r.out));
  EXPECT_EQ(underMariadbMode, recipeMerge());
}

}  // namespace
}  // namespace feedbridge::test
