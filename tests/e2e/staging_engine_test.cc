// The pen group import into a staging table that cannot roll back: every
// record is its own statement there, so a bad record in the middle fails
// alone, under either strict mode, as it does in a table that rolls back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_util.h"
#include "server_kind.h"

namespace feedbridge::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Ten pen groups; the fifth one's cow count is not a number.
std::string tenGroupsWithABadFifth() {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML>\n";
  for (int i = 1; i <= 10; ++i) {
    doc += "  <Record><Group_Name>Pen " + std::to_string(i) + "</Group_Name><RealCowAmount>" +
           (i == 5 ? std::string("five") : std::to_string(i * 10)) + "</RealCowAmount></Record>\n";
  }
  return doc + "</DataXML>\n";
}

class StagingEngineTest : public ::testing::Test {
 protected:
  SavedGlobals savedMode_{{"sql_mode"}};
  BridgeDir bridge_;
};

TEST_F(StagingEngineTest, BadRecordFailsAloneWhateverTheEngineAndStrictMode) {
  static const struct {
    const char* engine;
    const char* mode;
  } kCases[] = {
      {"MyISAM", "STRICT_ALL_TABLES"},
      {"MyISAM", "STRICT_TRANS_TABLES"},
      {"InnoDB", "STRICT_ALL_TABLES"},
      {"InnoDB", "STRICT_TRANS_TABLES"},
  };
  const std::string file = bridge_.path() + "groups.xml";
  writeFile(file, tenGroupsWithABadFifth());
  for (const auto& c : kCases) {
    const std::string label = std::string(c.engine) + " " + c.mode;
    resetDatabase(true);
    sqlExec(std::string("ALTER TABLE vdl_feedgdailycost ENGINE=") + c.engine);
    sqlExec(std::string("SET GLOBAL sql_mode = '") + c.mode + "'");
    RunResult r = bridge_.run({"-a", "feedgdailycost", "-p", file, "-d", "2021-01-05"});
    EXPECT_EQ("[E]  insert err Error 1366: Incorrect integer value: 'five' for column " +
                  columnInMessage("vdl_feedgdailycost", "RealCowAmount") + " at row 1\n1\n",
              normalizeLog(r.out))
        << label;
    EXPECT_EQ((Rows{{"Pen 1", "10"},
                    {"Pen 2", "20"},
                    {"Pen 3", "30"},
                    {"Pen 4", "40"},
                    {"Pen 6", "60"},
                    {"Pen 7", "70"},
                    {"Pen 8", "80"},
                    {"Pen 9", "90"},
                    {"Pen 10", "100"}}),
              sqlRows("SELECT Group_Name, RealCowAmount FROM vdl_feedgdailycost ORDER BY id"))
        << label;
  }
}

}  // namespace
}  // namespace feedbridge::test
