// A connection that breaks at each step of an import and of getstate, and a
// commit that the server refuses, end to end through the fault proxy: a run
// that cannot know its work is in the database never says "1", and the
// server keeps nothing of a run it rolled back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_util.h"
#include "fault_proxy.h"

namespace feedbridge::test {
namespace {

const char kDate[] = "2021-01-05";

using Command = FaultProxy::Command;
using Fault = FaultProxy::Fault;

// A document of the action's kind with three records named after `tag`.
std::string document(const std::string& action, const std::string& tag) {
  std::string doc = "<DataXML><Head/>";
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    if (action == "senddatarecipe") {
      doc += "<Record><RecipeCode>" + tag + "R</RecipeCode><RecipeName>" + tag +
             " recipe</RecipeName><FeedCode>" + tag + "F" + n + "</FeedCode><FeedName>" + tag +
             " feed " + n + "</FeedName><FeedWeight>" + n + "</FeedWeight><JiaobanOrder>" + n +
             "</JiaobanOrder></Record>";
    } else if (action == "senddatafeed") {
      doc += "<Record><FeedCode>" + tag + "F" + n + "</FeedCode><FeedName>" + tag + " feed " + n +
             "</FeedName></Record>";
    } else {
      doc += "<Record><Group_Name>" + tag + " pen " + n + "</Group_Name><RealCowAmount>" + n +
             "0</RealCowAmount></Record>";
    }
  }
  return doc + "</DataXML>";
}

// Every row of every table of feedhall2 with its column names, leaving out
// the times the server stamps rows with, so that two runs of the same work
// give the same text.
std::string databaseContent() {
  std::string content;
  for (const auto& table :
       sqlRows("SELECT TABLE_NAME, GROUP_CONCAT(CONCAT('`', COLUMN_NAME, '`') ORDER BY "
               "ORDINAL_POSITION) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'feedhall2' "
               "AND DATA_TYPE NOT IN ('datetime', 'timestamp') GROUP BY TABLE_NAME "
               "ORDER BY TABLE_NAME")) {
    content += table[0] + " " + table[1] + "\n";
    for (const auto& row :
         sqlRows("SELECT " + table[1] + " FROM " + table[0] + " ORDER BY " + table[1])) {
      for (const std::string& v : row) content += v + "|";
      content += "\n";
    }
  }
  return content;
}

// What the database may hold after a run that failed.
enum class Kept {
  kNothing,       // the server rolled the run back
  kNothingOrAll,  // a commit whose answer was lost; statements run in auto-commit mode
  kAnything,      // statements that committed by themselves ran
};

class ConnectionCutTest : public ::testing::Test {
 protected:
  // The database as the run finds it: for an import, an earlier run's
  // staged rows of the same date and their merges; for getstate, a model
  // without the mapping columns.
  void prepare(const std::string& action) {
    const bool imports = action != "getstate";
    resetDatabase(imports);
    if (!imports) return;
    BridgeDir direct;
    writeFile(direct.path() + "before.xml", document(action, "Old"));
    RunResult r = direct.run({"-a", action, "-p", direct.path() + "before.xml", "-d", kDate});
    ASSERT_EQ("1\n", r.out) << action;
  }

  // Runs the action through `proxy` (or straight to the server).
  RunResult run(const std::string& action, const FaultProxy* proxy) {
    BridgeDir bridge;
    if (proxy) bridge.writeIni(BridgeDir::iniFor("FarmCode = F01\n", proxy->host()));
    if (action == "getstate") return bridge.run({"-a", action});
    writeFile(bridge.path() + "in.xml", document(action, "New"));
    return bridge.run({"-a", action, "-p", bridge.path() + "in.xml", "-d", kDate});
  }
};

TEST_F(ConnectionCutTest, NoRunSaysDoneForWorkNotKept) {
  static const struct {
    const char* action;
    const char* statement;  // a text of the statement where the connection breaks
    Fault fault;
    // A failed begin leaves the session in auto-commit mode: each statement
    // then runs by itself on a connection of its own. Such a run may say "1"
    // when all of its work is in the database, and when it fails it may have
    // kept all of it.
    bool mayBeDone;
    Kept kept;  // when the run failed
  } cases[] = {
      {"senddatarecipe", "START TRANSACTION", Fault::kCutBefore, true, Kept::kNothingOrAll},
      {"senddatarecipe", "START TRANSACTION", Fault::kCutAfter, true, Kept::kNothingOrAll},
      {"senddatarecipe", "INSERT INTO vdl_senddatarecipe", Fault::kCutBefore, false,
       Kept::kNothing},
      {"senddatarecipe", "INSERT INTO vdl_senddatarecipe", Fault::kCutAfter, false, Kept::kNothing},
      {"senddatarecipe", "INSERT INTO ftdetail", Fault::kCutBefore, false, Kept::kNothing},
      {"senddatarecipe", "INSERT INTO ftdetail", Fault::kCutAfter, false, Kept::kNothing},
      {"senddatarecipe", "COMMIT", Fault::kCutBefore, false, Kept::kNothing},
      {"senddatarecipe", "COMMIT", Fault::kCutAfter, false, Kept::kNothingOrAll},
      {"senddatarecipe", "COMMIT", Fault::kRefuse, false, Kept::kNothing},

      {"senddatafeed", "START TRANSACTION", Fault::kCutBefore, true, Kept::kNothingOrAll},
      {"senddatafeed", "START TRANSACTION", Fault::kCutAfter, true, Kept::kNothingOrAll},
      {"senddatafeed", "INSERT INTO vdl_senddatafeed", Fault::kCutBefore, false, Kept::kNothing},
      {"senddatafeed", "INSERT INTO vdl_senddatafeed", Fault::kCutAfter, false, Kept::kNothing},
      {"senddatafeed", "call vdl_synfeeddata", Fault::kCutBefore, false, Kept::kNothing},
      {"senddatafeed", "call vdl_synfeeddata", Fault::kCutAfter, false, Kept::kNothing},
      {"senddatafeed", "COMMIT", Fault::kCutBefore, false, Kept::kNothing},
      {"senddatafeed", "COMMIT", Fault::kCutAfter, false, Kept::kNothingOrAll},
      {"senddatafeed", "COMMIT", Fault::kRefuse, false, Kept::kNothing},

      {"feedgdailycost", "START TRANSACTION", Fault::kCutBefore, true, Kept::kNothingOrAll},
      {"feedgdailycost", "START TRANSACTION", Fault::kCutAfter, true, Kept::kNothingOrAll},
      {"feedgdailycost", "INSERT INTO vdl_feedgdailycost", Fault::kCutBefore, false,
       Kept::kNothing},
      {"feedgdailycost", "INSERT INTO vdl_feedgdailycost", Fault::kCutAfter, false, Kept::kNothing},
      {"feedgdailycost", "INSERT INTO feedp", Fault::kCutBefore, false, Kept::kNothing},
      {"feedgdailycost", "INSERT INTO feedp", Fault::kCutAfter, false, Kept::kNothing},
      {"feedgdailycost", "COMMIT", Fault::kCutBefore, false, Kept::kNothing},
      {"feedgdailycost", "COMMIT", Fault::kCutAfter, false, Kept::kNothingOrAll},
      {"feedgdailycost", "COMMIT", Fault::kRefuse, false, Kept::kNothing},

      // Every ALTER TABLE commits by itself: what ran before the break stays.
      {"getstate", "START TRANSACTION", Fault::kCutBefore, true, Kept::kNothingOrAll},
      {"getstate", "START TRANSACTION", Fault::kCutAfter, true, Kept::kNothingOrAll},
      {"getstate", "ALTER TABLE feedp", Fault::kCutBefore, false, Kept::kAnything},
      {"getstate", "ALTER TABLE feedp", Fault::kCutAfter, false, Kept::kAnything},
      {"getstate", "COMMIT", Fault::kCutBefore, false, Kept::kNothingOrAll},
      {"getstate", "COMMIT", Fault::kCutAfter, false, Kept::kNothingOrAll},
      {"getstate", "COMMIT", Fault::kRefuse, false, Kept::kNothingOrAll},
  };
  std::string action;
  std::string before, done;  // the database before the run, and after it ran whole
  for (const auto& c : cases) {
    const std::string name = std::string(c.action) + " at \"" + c.statement + "\", " +
                             (c.fault == Fault::kCutBefore  ? "cut before sending"
                              : c.fault == Fault::kCutAfter ? "cut after sending"
                                                            : "refused");
    if (action != c.action) {
      action = c.action;
      prepare(action);
      before = databaseContent();
      ASSERT_EQ("1\n", run(action, nullptr).out) << name;
      done = databaseContent();
      ASSERT_NE(before, done) << name;
    }
    prepare(action);
    FaultProxy proxy;
    FaultProxy::Rule rule;
    rule.text = c.statement;
    rule.fault = c.fault;
    // What a server answers when its storage refuses the commit.
    rule.errorCode = 1180;
    rule.errorMessage = "Got error 1 \"Operation not permitted\" during COMMIT";
    proxy.add(rule);
    RunResult r = run(action, &proxy);
    const std::string log = normalizeLog(r.out);
    const std::string now = databaseContent();
    EXPECT_EQ(1, proxy.fired()) << name << ": the statement was never sent\n" << log;
    EXPECT_EQ(std::vector<std::string>{}, proxy.violations()) << name;

    if (("\n" + log).find("\n1\n") != std::string::npos) {
      EXPECT_TRUE(c.mayBeDone) << name << ": said done\n" << log;
      EXPECT_EQ(done, now) << name << ": said done, but the work is not all there";
      continue;
    }
    EXPECT_NE(std::string::npos, ("\n" + log).find("\n[E]  fail ")) << name << "\n" << log;
    if (c.kept == Kept::kNothing) {
      EXPECT_EQ(before, now) << name;
    } else if (c.kept == Kept::kNothingOrAll) {
      EXPECT_TRUE(now == before || now == done) << name << "\n" << now;
    }
  }
}

}  // namespace
}  // namespace feedbridge::test
