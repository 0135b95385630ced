// A connection that breaks at each step of an import and of getstate, and a
// begin or a commit that the server refuses, end to end through the fault
// proxy: a run that cannot know its work is in the database never says "1",
// the server keeps nothing of a run it rolled back, a run that could not
// begin its transaction sends nothing more, and a deadlock that every
// attempt of a run meets fails it.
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
  kNothingOrAll,  // a commit whose answer was lost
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

  // Runs the action through `proxy` (or straight to the server), an import
  // on `doc` (by default the action's document of new records).
  RunResult run(const std::string& action, const FaultProxy* proxy, std::string doc = "") {
    BridgeDir bridge;
    if (proxy) bridge.writeIni(BridgeDir::iniFor("FarmCode = F01\n", proxy->host()));
    if (action == "getstate") return bridge.run({"-a", action});
    writeFile(bridge.path() + "in.xml", doc.empty() ? document(action, "New") : doc);
    return bridge.run({"-a", action, "-p", bridge.path() + "in.xml", "-d", kDate});
  }
};

TEST_F(ConnectionCutTest, NoRunSaysDoneForWorkNotKept) {
  static const struct {
    const char* action;
    const char* statement;  // a text of the statement where the connection breaks
    Fault fault;
    Kept kept;  // when the run failed
  } cases[] = {
      // A begin that fails: FailedBeginSendsNothingMore.
      {"senddatarecipe", "INSERT INTO vdl_senddatarecipe", Fault::kCutBefore, Kept::kNothing},
      {"senddatarecipe", "INSERT INTO vdl_senddatarecipe", Fault::kCutAfter, Kept::kNothing},
      {"senddatarecipe", "INSERT INTO ftdetail", Fault::kCutBefore, Kept::kNothing},
      {"senddatarecipe", "INSERT INTO ftdetail", Fault::kCutAfter, Kept::kNothing},
      {"senddatarecipe", "COMMIT", Fault::kCutBefore, Kept::kNothing},
      {"senddatarecipe", "COMMIT", Fault::kCutAfter, Kept::kNothingOrAll},
      {"senddatarecipe", "COMMIT", Fault::kRefuse, Kept::kNothing},

      {"senddatafeed", "INSERT INTO vdl_senddatafeed", Fault::kCutBefore, Kept::kNothing},
      {"senddatafeed", "INSERT INTO vdl_senddatafeed", Fault::kCutAfter, Kept::kNothing},
      {"senddatafeed", "call vdl_synfeeddata", Fault::kCutBefore, Kept::kNothing},
      {"senddatafeed", "call vdl_synfeeddata", Fault::kCutAfter, Kept::kNothing},
      {"senddatafeed", "COMMIT", Fault::kCutBefore, Kept::kNothing},
      {"senddatafeed", "COMMIT", Fault::kCutAfter, Kept::kNothingOrAll},
      {"senddatafeed", "COMMIT", Fault::kRefuse, Kept::kNothing},

      {"feedgdailycost", "INSERT INTO vdl_feedgdailycost", Fault::kCutBefore, Kept::kNothing},
      {"feedgdailycost", "INSERT INTO vdl_feedgdailycost", Fault::kCutAfter, Kept::kNothing},
      {"feedgdailycost", "INSERT INTO feedp", Fault::kCutBefore, Kept::kNothing},
      {"feedgdailycost", "INSERT INTO feedp", Fault::kCutAfter, Kept::kNothing},
      {"feedgdailycost", "COMMIT", Fault::kCutBefore, Kept::kNothing},
      {"feedgdailycost", "COMMIT", Fault::kCutAfter, Kept::kNothingOrAll},
      {"feedgdailycost", "COMMIT", Fault::kRefuse, Kept::kNothing},

      // Every ALTER TABLE commits by itself: what ran before the break stays.
      {"getstate", "START TRANSACTION", Fault::kCutBefore, Kept::kNothing},
      {"getstate", "START TRANSACTION", Fault::kCutAfter, Kept::kNothing},
      {"getstate", "ALTER TABLE feedp", Fault::kCutBefore, Kept::kAnything},
      {"getstate", "ALTER TABLE feedp", Fault::kCutAfter, Kept::kAnything},
      {"getstate", "COMMIT", Fault::kCutBefore, Kept::kNothingOrAll},
      {"getstate", "COMMIT", Fault::kCutAfter, Kept::kNothingOrAll},
      {"getstate", "COMMIT", Fault::kRefuse, Kept::kNothingOrAll},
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
    // The staging statement takes the form the server allows.
    const std::string_view kStaging = "INSERT INTO vdl_";
    rule.text = std::string_view(c.statement).starts_with(kStaging)
                    ? stagingStatementText(c.statement + kStaging.size() - 4)
                    : c.statement;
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

    EXPECT_EQ(std::string::npos, ("\n" + log).find("\n1\n")) << name << ": said done\n" << log;
    EXPECT_NE(std::string::npos, ("\n" + log).find("\n[E]  fail ")) << name << "\n" << log;
    if (c.kept == Kept::kNothing) {
      EXPECT_EQ(before, now) << name;
    } else if (c.kept == Kept::kNothingOrAll) {
      EXPECT_TRUE(now == before || now == done) << name << "\n" << now;
    }
  }
}

// A transaction that cannot be begun ends the run at once: its line, the
// "__error:" of the imports that write one, "fail". Nothing else reaches the
// server (every statement would otherwise be kept at once, out of reach of
// the roll-back), and no second connection is tried, so that a server that
// does not answer costs one wait. The earlier run's staged rows stay, also
// when the exchange file is cut.
TEST_F(ConnectionCutTest, FailedBeginSendsNothingMore) {
  static const struct {
    Fault fault;
    const char* what;
  } kFaults[] = {
      {Fault::kCutBefore, "cut before sending"},
      {Fault::kCutAfter, "cut after sending"},
      {Fault::kRefuse, "refused with 1040"},
  };
  for (const char* action : {"senddatarecipe", "senddatafeed", "feedgdailycost"}) {
    prepare(action);
    std::string before = databaseContent();
    const std::string whole = document(action, "New");
    for (const auto& f : kFaults) {
      for (bool cut : {false, true}) {
        const std::string name = std::string(action) + ", begin " + f.what + ", " +
                                 (cut ? "cut" : "whole") + " document";
        FaultProxy proxy;
        FaultProxy::Rule rule;
        rule.text = "START TRANSACTION";
        rule.fault = f.fault;
        rule.errorCode = 1040;
        rule.errorMessage = "Too many connections";
        proxy.add(rule);
        RunResult r = run(action, &proxy, cut ? whole.substr(0, whole.size() / 2) : whole);
        const std::string log = normalizeLog(r.out);
        EXPECT_EQ(1, proxy.fired()) << name;
        EXPECT_EQ(std::vector<std::string>{}, proxy.violations()) << name;

        const std::string head = "[E]  begin err ";
        const std::string error = log.substr(0, log.find('\n')).substr(head.size());
        if (f.fault == Fault::kRefuse) {
          EXPECT_EQ("Error 1040: Too many connections", error) << name;
        }
        const bool writesError = std::string(action) != "feedgdailycost";
        EXPECT_EQ(head + error + "\n" + (writesError ? "[E]  __error: " + error + "\n" : "") +
                      "[E]  fail " + error + "\n",
                  log)
            << name;
        EXPECT_EQ(1, proxy.connections()) << name;
        EXPECT_EQ(1, proxy.seen(Command::kRun, "START TRANSACTION")) << name;
        EXPECT_EQ(0, proxy.seen(Command::kPrepare, "")) << name << ": a statement was prepared";
        for (const char* statement : {"delete", "INSERT", "UPDATE", "call", "COMMIT", "ROLLBACK"}) {
          EXPECT_EQ(0, proxy.seen(Command::kRun, statement)) << name << ": " << statement;
        }
        const std::string now = databaseContent();
        EXPECT_EQ(before, now) << name;
        if (now != before) prepare(action);
      }
    }
  }
}

// A run that the server chooses as a deadlock victim starts again, four
// attempts in all; a deadlock that each of them meets fails the run with
// the deadlock's error, and nothing of any attempt stays, not even in the
// pen group import, which otherwise commits what succeeded. The proxy
// answers the run's last statement with the deadlock every time.
TEST_F(ConnectionCutTest, DeadlockThatOutlastsTheRetriesFailsAndKeepsNothing) {
  static const struct {
    const char* action;
    const char* statement;  // answered with the deadlock
    const char* line;       // the statement's failure line
  } kCases[] = {
      {"senddatarecipe", "INSERT INTO ftdetail", "[E]   INSERT ftdetail err "},
      {"senddatafeed", "call vdl_synfeeddata", "[E]  call vdl_synfeeddata err "},
      {"feedgdailycost", "INSERT INTO feedp", "[E]   insert feedp err "},
  };
  const int kAttempts = 4;
  const std::string message = "Deadlock found when trying to get lock; try restarting transaction";
  const std::string deadlock = "Error 1213: " + message;
  for (const auto& c : kCases) {
    prepare(c.action);
    const std::string before = databaseContent();
    FaultProxy proxy;
    FaultProxy::Rule rule;
    rule.text = c.statement;
    rule.fault = Fault::kRefuse;
    rule.times = 1000;  // every time
    rule.errorCode = 1213;
    rule.errorMessage = message;
    proxy.add(rule);
    RunResult r = run(c.action, &proxy);

    // Each attempt logs its lost statement; the last one ends the run.
    std::string expected;
    for (int attempt = 0; attempt < kAttempts; ++attempt) expected += c.line + deadlock + "\n";
    if (std::string(c.action) != "feedgdailycost") expected += "[E]  __error: " + deadlock + "\n";
    expected += "[E]  fail " + deadlock + "\n";
    EXPECT_EQ(expected, normalizeLog(r.out)) << c.action;
    EXPECT_EQ(kAttempts, proxy.seen(Command::kRun, "START TRANSACTION")) << c.action;
    EXPECT_EQ(kAttempts, proxy.fired()) << c.action;
    EXPECT_EQ(0, proxy.seen(Command::kRun, "COMMIT")) << c.action;
    EXPECT_EQ(std::vector<std::string>{}, proxy.violations()) << c.action;
    EXPECT_EQ(before, databaseContent()) << c.action;
  }
}

}  // namespace
}  // namespace feedbridge::test
