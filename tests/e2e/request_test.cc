// The actions called in this process with a request of their own, as the
// dispatcher calls them: they read the date, the path and the farm code from
// the request alone (the process-wide values stay empty here).
#include <gtest/gtest.h>

#include <string>

#include "app/process_values.h"
#include "db/engine.h"
#include "db_util.h"
#include "exports/exports.h"
#include "imports/imports.h"

namespace feedbridge::test {
namespace {

const std::string kSource = FEEDBRIDGE_SOURCE_DIR;

class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDatabase(true);
    db::SQLInit(testConnectParams(), db::PoolLimits(), false);
    ASSERT_TRUE(strDate.empty() && strOutFilePath.empty() && FarmCode.empty());
  }
  ScopedTempDir dir_;
};

TEST_F(RequestTest, ExportWritesTheRequestedDayFarmAndFile) {
  sqlExec(readFile(kSource + "/tests/fixtures/exports/farmday.sql"));
  const std::string path = dir_.path() + "leftover.xml";
  ASSERT_TRUE(exports::getDataResi(*db::engine(), Request{"2021-01-05", path, "F01"}).ok());
  std::string file = readFile(path);
  // FDate is the time of the run; the rest is the fixture's bytes.
  size_t at = 0;
  while ((at = file.find("<FDate>", at)) != std::string::npos) {
    at += 7;
    file.replace(at, file.find("</FDate>", at) - at, "{FDate}");
  }
  EXPECT_EQ(readFile(kSource + "/tests/fixtures/exports/farmday-getdataresi.xml"), file);
}

TEST_F(RequestTest, ImportStagesTheRequestedFileUnderTheRequestedDate) {
  ASSERT_TRUE(imports::feedGDailyCost(
                  *db::engine(),
                  Request{"2021/03/04", kSource + "/tests/fixtures/imports/pen_groups.xml", ""})
                  .ok());
  EXPECT_EQ("5", sqlValue("SELECT COUNT(*) FROM vdl_feedgdailycost WHERE getDate = '2021-03-04'"));
  EXPECT_EQ("5", sqlValue("SELECT COUNT(*) FROM vdl_feedgdailycost"));
}

}  // namespace
}  // namespace feedbridge::test
