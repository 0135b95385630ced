// An import whose staging table another session holds locked: the run waits
// no longer than the server's lock wait bound, says what it waited for,
// fails, and leaves the table as it was.
#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db_util.h"

namespace feedbridge::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

const char kLockWaitError[] = "Error 1205: Lock wait timeout exceeded; try restarting transaction";

// The lines of normalised output.
std::vector<std::string> lines(const std::string& out) {
  std::vector<std::string> all;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    all.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return all;
}

class LockWaitTest : public ::testing::Test {
 protected:
  // The farm's server waits one second for a lock; a lower bound than the
  // bridge's own, so the bridge's sessions take it.
  void SetUp() override {
    resetDatabase(true);
    sqlExec("SET GLOBAL lock_wait_timeout = 1");
  }

  SavedGlobals saved_{{"lock_wait_timeout"}};
  BridgeDir bridge_;
};

TEST_F(LockWaitTest, ImportIntoALockedTableFailsAndStagesNothing) {
  static const struct {
    const char* action;
    const char* file;
    const char* table;
    const char* deleteMessage;
  } kCases[] = {
      {"senddatarecipe", "recipe_three_feeds.xml", "vdl_senddatarecipe",
       "delete vdl_senddatarecipe err"},
      {"senddatafeed", "feed_list.xml", "vdl_senddatafeed", "delete err"},
      {"feedgdailycost", "pen_groups.xml", "vdl_feedgdailycost", "delete err"},
  };
  for (const auto& c : kCases) {
    const std::string table = c.table;
    sqlExec("DELETE FROM " + table + "; INSERT INTO " + table +
            " (getDate,getTime) VALUES ('2021-01-05',NOW())");
    const Rows before = sqlRows("SELECT * FROM " + table);
    RunResult r;
    {
      // Another session, as the mixing system's maintenance would, holds
      // the table for as long as the run takes.
      std::unique_ptr<db::Connection> holder;
      ASSERT_TRUE(db::Connection::open(testConnectParams(), &holder).ok());
      const std::string lock = "LOCK TABLES " + table + " WRITE";
      ASSERT_EQ(0, mysql_query(holder->handle(), lock.c_str())) << mysql_error(holder->handle());
      r = bridge_.run({"-a", c.action, "-p",
                       std::string(FEEDBRIDGE_SOURCE_DIR) + "/tests/fixtures/imports/" + c.file,
                       "-d", "2021-01-05"});
    }
    const std::vector<std::string> out = lines(normalizeLog(r.out));
    ASSERT_FALSE(out.empty()) << c.action;
    EXPECT_EQ(std::string("[E]  ") + c.deleteMessage + " " + kLockWaitError, out.front()) << r.out;
    EXPECT_EQ(std::string("[E]  fail ") + kLockWaitError, out.back()) << r.out;
    for (const std::string& line : out) EXPECT_NE("1", line) << r.out;
    EXPECT_EQ(before, sqlRows("SELECT * FROM " + table)) << c.action;
  }
}

}  // namespace
}  // namespace feedbridge::test
