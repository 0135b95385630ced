// Server settings that a farm may have switched on globally and that would
// change what the bridge's statements do: with each one on, a day of imports
// and exports gives what it gives without it.
#include <gtest/gtest.h>
#include <mysql.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db_util.h"
#include "server_kind.h"

namespace feedbridge::test {
namespace {

const char kDate[] = "2021-01-05";

// Values that the statements store as given (empty texts, fractions of a
// second) or that the merges and exports carry further.
const char kRecipes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML>\n"
    "<Record><FarmCode>F01</FarmCode><RecipeCode>R300</RecipeCode><RecipeName>Mix C</RecipeName>"
    "<RecipeVersion>1</RecipeVersion><GroupTypeCode>G1</GroupTypeCode><GroupTypeName>Fresh"
    "</GroupTypeName><RecipeType>1</RecipeType><FeedCode>C1</FeedCode><FeedName>Silage</FeedName>"
    "<DryMatter>33.3</DryMatter><JiaobanOrder>1</JiaobanOrder><JiaobanTime>5</JiaobanTime>"
    "<BDWeight>1</BDWeight><BDTime>2</BDTime><FeedWeight>12.5</FeedWeight><FeedWeightRate>50"
    "</FeedWeightRate><StartDate>2021-01-01 06:00:00</StartDate><LastAdjDate>2021-01-02 07:00:00"
    "</LastAdjDate><FDate>2021-01-03 08:00:00.7</FDate><DStatus></DStatus><UserName></UserName>"
    "<UserTrueName>Ann</UserTrueName></Record>\n"
    "<Record><FarmCode>F01</FarmCode><RecipeCode>R300</RecipeCode><RecipeName>Mix C</RecipeName>"
    "<RecipeVersion>1</RecipeVersion><GroupTypeCode>G1</GroupTypeCode><GroupTypeName>Fresh"
    "</GroupTypeName><RecipeType>1</RecipeType><FeedCode>C7</FeedCode><FeedName>Beet</FeedName>"
    "<DryMatter>20</DryMatter><JiaobanOrder>2</JiaobanOrder><JiaobanTime>5</JiaobanTime>"
    "<BDWeight>1</BDWeight><BDTime>2</BDTime><FeedWeight>7.5</FeedWeight><FeedWeightRate>50"
    "</FeedWeightRate><StartDate>2021-01-01 06:00:00</StartDate><LastAdjDate>2021-01-02 07:00:00"
    "</LastAdjDate><FDate>2021-01-03 08:00:00</FDate><DStatus>1</DStatus><UserName>ann</UserName>"
    "<UserTrueName>Ann</UserTrueName></Record>\n"
    "</DataXML>\n";
const char kFeeds[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML>\n"
    "<Record><FarmCode>F01</FarmCode><FeedCode>C8</FeedCode><FeedName>Maize</FeedName>"
    "<Goods_Spec></Goods_Spec><Goods_Unit>kg</Goods_Unit><Class2_Name>Grain</Class2_Name>"
    "<FDate>2021-01-04 10:00:00.5</FDate><DStatus>1</DStatus><UserName></UserName>"
    "<UserTrueName>Bob</UserTrueName></Record>\n"
    "</DataXML>\n";
const char kPenGroups[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML>\n"
    "<Record><GDailyCostListID>7</GDailyCostListID><FarmCode>F01</FarmCode><FeedName>Mix C"
    "</FeedName><FeedTMR_Date>2021-01-05 06:30:00.6</FeedTMR_Date><DeptGroupType_Code>G1"
    "</DeptGroupType_Code><DeptGroupType_Name>Fresh</DeptGroupType_Name><Group_Name>Pen Z"
    "</Group_Name><RealCowAmount>12</RealCowAmount><Remark></Remark>"
    "<CreateDate>2021-01-04 18:00:00</CreateDate></Record>\n"
    "</DataXML>\n";

// Runs one statement on a fresh connection; false when the server refuses
// it (a variable or mode flag that this server does not know).
bool trySql(const std::string& sql) {
  std::unique_ptr<db::Connection> conn;
  if (!db::Connection::open(testConnectParams(), &conn).ok()) return false;
  return mysql_query(conn->handle(), sql.c_str()) == 0;
}

class ServerSettingsTest : public ::testing::Test {
 protected:
  // A day of the farm with the global setting `set` on (none when empty):
  // the three imports, then the three exports, which read what the imports
  // staged. Gives each action's output and file, and then, with the
  // server's settings restored, the tables the imports wrote. False when
  // this server does not know the setting.
  bool day(const std::string& set, std::vector<std::string>* results) {
    resetDatabase(true);
    sqlExec(readFile(std::string(FEEDBRIDGE_SOURCE_DIR) + "/tests/fixtures/exports/farmday.sql"));
    sqlExec("INSERT INTO feedtemplet (TNAME,OWNER,CCID,isDelete) VALUES ('Old mix','me',1,1)");
    if (!set.empty() && !trySql(set)) return false;
    results->clear();
    const struct {
      const char* action;
      const char* document;
    } kImports[] = {
        {"senddatarecipe", kRecipes}, {"senddatafeed", kFeeds}, {"feedgdailycost", kPenGroups}};
    for (const auto& import : kImports) {
      const std::string file = bridge_.path() + import.action + ".xml";
      writeFile(file, import.document);
      results->push_back(
          normalizeLog(bridge_.run({"-a", import.action, "-p", file, "-d", kDate}).out));
    }
    for (const char* action : {"getdata", "getdatamix", "getdataresi"}) {
      const std::string file = bridge_.path() + action + ".xml";
      results->push_back(normalizeLog(bridge_.run({"-a", action, "-p", file, "-d", kDate}).out));
      // MySQL gives the grouped rows in an order of its own, which may
      // differ from one run to the next.
      results->push_back(comparableExport(std::regex_replace(
          readFile(file), std::regex("<FDate>[^<]*</FDate>"), "<FDate>{now}</FDate>")));
    }
    saved_.restore();
    for (const char* table : {"vdl_senddatarecipe", "vdl_senddatafeed", "vdl_feedgdailycost"}) {
      sqlExec(std::string("UPDATE ") + table + " SET getTime = '2000-01-01'");
    }
    for (const char* table : {"vdl_senddatarecipe", "vdl_senddatafeed", "vdl_feedgdailycost",
                              "feed", "feedtemplet", "ftdetail", "feedp"}) {
      results->push_back(table);
      for (const auto& row : sqlRows(std::string("SELECT * FROM ") + table)) {
        std::string line;
        for (const std::string& value : row) line += value + "|";
        results->push_back(line);
      }
    }
    return true;
  }

  // The settings the cases change (max_join_size before sql_big_selects,
  // which setting it changes).
  SavedGlobals saved_{
      {"sql_mode", "sql_safe_updates", "max_join_size", "sql_big_selects", "max_statement_time"}};
  BridgeDir bridge_;
};

TEST_F(ServerSettingsTest, DayGivesTheSameWithEachSettingOn) {
  static const struct {
    const char* name;
    const char* set;
  } kSettings[] = {
      // Refuses an UPDATE or DELETE that does not name a key.
      {"sql_safe_updates", "SET GLOBAL sql_safe_updates = 1"},
      // Refuses a SELECT the optimiser thinks large (sql_big_selects off).
      {"max_join_size", "SET GLOBAL max_join_size = 1"},
      // Interrupts every statement that runs longer (MariaDB).
      {"max_statement_time", "SET GLOBAL max_statement_time = 0.000001"},
      // Stores an empty text as NULL (MariaDB).
      {"EMPTY_STRING_IS_NULL",
       "SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',EMPTY_STRING_IS_NULL')"},
      // Rounds fractions of a second where MariaDB cuts them (MariaDB).
      {"TIME_ROUND_FRACTIONAL",
       "SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',TIME_ROUND_FRACTIONAL')"},
      // Cuts fractions of a second where MySQL rounds them (MySQL).
      {"TIME_TRUNCATE_FRACTIONAL",
       "SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',TIME_TRUNCATE_FRACTIONAL')"},
  };
  std::vector<std::string> plain;
  ASSERT_TRUE(day("", &plain));
  // Every action of the plain day succeeds: three imports, three exports.
  ASSERT_EQ(6, std::count(plain.begin(), plain.end(), "1\n"));
  for (const auto& setting : kSettings) {
    std::vector<std::string> with;
    if (!day(setting.set, &with)) continue;  // not a setting of this server
    EXPECT_EQ(plain, with) << setting.name;
  }
}

}  // namespace
}  // namespace feedbridge::test
