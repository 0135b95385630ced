// The check's verdict against what the actions then do: for each way a farm's
// database or login can be, check runs first and then every action on one
// small day, and check says "1" exactly when every action writes "1" and
// leaves the rows and files it should.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "db_util.h"
#include "server_kind.h"

namespace feedbridge::test {
namespace {

const std::string kDate = "2021-01-05";

std::string sourceFile(const std::string& path) {
  return readFile(std::string(FEEDBRIDGE_SOURCE_DIR) + "/" + path);
}

// The feed procedure as db/procedures.sql installs it, for one statement.
std::string procedureDefinition() {
  std::string text = sourceFile("db/procedures.sql");
  text = std::regex_replace(text, std::regex("DELIMITER [^\n]*\n"), "");
  return std::regex_replace(text, std::regex("END //"), "END");
}

// Logins of a farm: the bridge's usual rights on feedhall2, and two that
// lack some.
struct Login {
  const char* user;
  const char* privileges;
};
const Login kFarm = {"fb_farm", "SELECT, INSERT, UPDATE, DELETE, EXECUTE, ALTER"};
const Login kReader = {"fb_reader", "SELECT"};
const Login kNoExecute = {"fb_noexec", "SELECT, INSERT, UPDATE, DELETE, ALTER"};
const Login kLogins[] = {kFarm, kReader, kNoExecute};
const char kLoginPassword[] = "Agree-8841";

const char* const kMappingColumns[][2] = {
    {"feed", "vdlFeedName"},
    {"feedp", "vdlFeedpName"},
    {"feedtemplet", "feedtempletCode"},
    {"feedtemplet", "vdlFeedtempletName"},
};

bool hasColumn(const std::string& table, const std::string& column) {
  return sqlValue(
             "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
             "'feedhall2' AND TABLE_NAME = '" +
             table + "' AND COLUMN_NAME = '" + column + "'") == "1";
}

// Adds back whichever mapping column a case took away and getstate did not
// add again.
void restoreMappingColumns() {
  for (const auto& m : kMappingColumns) {
    if (!hasColumn(m[0], m[1])) {
      sqlExec(std::string("ALTER TABLE ") + m[0] + " ADD COLUMN " + m[1] +
              " VARCHAR(50) DEFAULT NULL");
    }
  }
}

struct Case {
  const char* name;
  const char* breakSql;  // run before the check
  const char* mendSql;   // puts the database back afterwards
  const Login* login;
  bool works;  // what check and the actions are both expected to say
};

// "{procedure}" in a mend stands for the procedure's definition.
const Case kCases[] = {
    {"ready", "", "", &kFarm, true},
    {"before getstate",
     "ALTER TABLE feed DROP COLUMN vdlFeedName; ALTER TABLE feedp DROP COLUMN vdlFeedpName;"
     "ALTER TABLE feedtemplet DROP COLUMN feedtempletCode, DROP COLUMN vdlFeedtempletName",
     "", &kFarm, false},
    {"feed.vdlFeedName missing", "ALTER TABLE feed DROP COLUMN vdlFeedName", "", &kFarm, false},
    {"feedp.vdlFeedpName missing", "ALTER TABLE feedp DROP COLUMN vdlFeedpName", "", &kFarm, false},
    {"feedtemplet.feedtempletCode missing", "ALTER TABLE feedtemplet DROP COLUMN feedtempletCode",
     "", &kFarm, false},
    {"feedtemplet.vdlFeedtempletName missing",
     "ALTER TABLE feedtemplet DROP COLUMN vdlFeedtempletName", "", &kFarm, false},
    {"staging table missing", "RENAME TABLE vdl_senddatafeed TO vdl_senddatafeed_gone",
     "RENAME TABLE vdl_senddatafeed_gone TO vdl_senddatafeed", &kFarm, false},
    {"column renamed", "ALTER TABLE feedp CHANGE softCowCount softCows INT DEFAULT NULL",
     "ALTER TABLE feedp CHANGE softCows softCowCount INT DEFAULT NULL", &kFarm, false},
    {"procedure missing", "DROP PROCEDURE vdl_synfeeddata", "{procedure}", &kFarm, false},
    {"procedure without arguments",
     "DROP PROCEDURE vdl_synfeeddata; CREATE PROCEDURE vdl_synfeeddata() BEGIN END",
     "DROP PROCEDURE vdl_synfeeddata; {procedure}", &kFarm, false},
    {"procedure with two arguments",
     "DROP PROCEDURE vdl_synfeeddata;"
     "CREATE PROCEDURE vdl_synfeeddata(IN d VARCHAR(20), IN n INT) BEGIN END",
     "DROP PROCEDURE vdl_synfeeddata; {procedure}", &kFarm, false},
    {"procedure not executable by the login", "", "", &kNoExecute, false},
    {"SELECT-only login", "", "", &kReader, false},
    {"read-only server", "SET GLOBAL read_only = 1", "SET GLOBAL read_only = 0", &kFarm, false},
    // A staging table that cannot roll back takes every statement of a run
    // that succeeds: the check notes it and does not fail.
    {"MyISAM staging table", "ALTER TABLE vdl_feedgdailycost ENGINE=MyISAM",
     "ALTER TABLE vdl_feedgdailycost ENGINE=InnoDB", &kFarm, true},
    {"server in another time zone", "SET GLOBAL time_zone = '-11:15'",
     "SET GLOBAL time_zone = {zone}", &kFarm, true},
};

struct Import {
  const char* action;
  const char* fixture;
};
const Import kImports[] = {
    {"senddatarecipe", "recipe_three_feeds.xml"},
    {"senddatafeed", "feed_list.xml"},
    {"feedgdailycost", "pen_groups.xml"},
};
const char* const kExports[] = {"getdata", "getdatamix", "getdataresi"};

// What the imports leave in the tables they write, without row keys and
// times, which differ from run to run.
std::string importedRows() {
  std::string rows;
  for (const char* sql : {
           "SELECT feedCode, FNAME, vdlFeedName, FCLASS, ENABLE FROM feed ORDER BY feedCode",
           "SELECT TNAME, isDelete, feedtempletCode, vdlFeedtempletName FROM feedtemplet "
           "ORDER BY TNAME, feedtempletCode",
           "SELECT t.feedtempletCode, d.fname, d.FWEIGHT, d.sort FROM ftdetail d "
           "JOIN feedtemplet t ON t.id = d.FTID ORDER BY 1, 4, 2",
           "SELECT BNAME, vdlFeedpName, softCowCount, ENABLE FROM feedp ORDER BY BNAME",
           "SELECT getDate, RecipeCode, FeedCode, FeedWeight FROM vdl_senddatarecipe "
           "ORDER BY 1, 2, 3",
           "SELECT getDate, FeedCode, FeedName FROM vdl_senddatafeed ORDER BY 1, 2",
           "SELECT getDate, Group_Name, RealCowAmount FROM vdl_feedgdailycost ORDER BY 1, 2",
       }) {
    for (const auto& row : sqlRows(sql)) {
      for (const std::string& v : row) rows += v + "|";
      rows += "\n";
    }
    rows += "--\n";
  }
  return rows;
}

class CheckAgreementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    resetDatabase(true);
    for (const Login& l : kLogins) {
      sqlExec(std::string("DROP USER IF EXISTS '") + l.user + "'@'%'; CREATE USER '" + l.user +
              "'@'%' IDENTIFIED BY '" + kLoginPassword + "'; GRANT " + l.privileges +
              " ON feedhall2.* TO '" + l.user + "'@'%'");
    }
  }
  static void TearDownTestSuite() {
    for (const Login& l : kLogins) {
      sqlExec(std::string("DROP USER IF EXISTS '") + l.user + "'@'%'");
    }
    resetDatabase(true);
  }

  // Empties every table and loads the farm day again.
  void freshDay() {
    std::string sql;
    for (const auto& row : sqlRows("SELECT TABLE_NAME FROM information_schema.TABLES "
                                   "WHERE TABLE_SCHEMA = 'feedhall2'")) {
      sql += "TRUNCATE TABLE " + row[0] + ";";
    }
    sqlExec(sql + sourceFile("tests/fixtures/exports/farmday.sql"));
  }

  // Runs every action on the day, getstate last (before it ran, the others
  // cannot work); true when each wrote "1" and what it should have.
  bool everyActionWorks(const BridgeDir& bridge, std::string* failures) {
    for (const char* action : kExports) {
      const std::string path = bridge.path() + action + ".xml";
      RunResult r = bridge.run({"-a", action, "-d", kDate, "-p", path});
      const std::string file = comparableExport(std::regex_replace(
          readFile(path), std::regex("<FDate>[^<]*</FDate>"), "<FDate>{FDate}</FDate>"));
      if (r.out != "1\n" ||
          file != comparableExport(sourceFile(std::string("tests/fixtures/exports/farmday-") +
                                              action + ".xml"))) {
        *failures += std::string(action) + ": " + r.out + "\n";
      }
    }
    for (const Import& i : kImports) {
      // The day is valid: no record of it fails, so nothing but the result
      // line is written.
      const std::string path = bridge.path() + i.action + ".xml";
      writeFile(path,
                std::regex_replace(sourceFile(std::string("tests/fixtures/imports/") + i.fixture),
                                   std::regex("  <Record>[^\n]*<DStatus>x</DStatus>[^\n]*\n"), ""));
      RunResult r = bridge.run({"-a", i.action, "-d", kDate, "-p", path});
      if (r.out != "1\n") *failures += std::string(i.action) + ": " + r.out + "\n";
    }
    RunResult r = bridge.run({"-a", "getstate"});
    bool columns = true;
    for (const auto& m : kMappingColumns) columns = columns && hasColumn(m[0], m[1]);
    if (r.out != "1\n" || !columns) *failures += "getstate: " + r.out + "\n";
    return failures->empty();
  }
};

TEST_F(CheckAgreementTest, CheckSaysOneExactlyWhenEveryActionWorks) {
  const std::string zone = sqlValue("SELECT @@GLOBAL.time_zone");
  std::string expectedRows;  // what the imports leave on the ready database
  for (const Case& c : kCases) {
    freshDay();
    const std::string rowsBefore = expectedRows.empty() ? importedRows() : "";
    if (*c.breakSql) sqlExec(c.breakSql);
    BridgeDir bridge;
    bridge.writeIni("[database]\nHost = " + testDbHost() + "\nUser = " + c.login->user +
                    "\nPassword = `" + kLoginPassword + "`\nFarmCode = F01\n");
    RunResult checked = bridge.run({"-a", "check"});
    const bool checkSaysOne = checked.out.size() >= 2 &&
                              checked.out.substr(checked.out.size() - 2) == "1\n" &&
                              checked.out.find("[E]") == std::string::npos;
    std::string failures;
    bool works = everyActionWorks(bridge, &failures);

    std::string mend =
        std::regex_replace(c.mendSql, std::regex("\\{procedure\\}"), procedureDefinition());
    mend = std::regex_replace(mend, std::regex("\\{zone\\}"), "'" + zone + "'");
    if (!mend.empty()) sqlExec(mend);
    restoreMappingColumns();
    const std::string rows = importedRows();
    if (expectedRows.empty()) {
      // The ready case comes first; its imports must have changed something.
      expectedRows = rows;
      EXPECT_NE(rowsBefore, rows);
    }
    if (rows != expectedRows) failures += "the imports left other rows\n";
    works = works && rows == expectedRows;

    EXPECT_EQ(c.works, checkSaysOne) << c.name << "\n" << normalizeLog(checked.out);
    EXPECT_EQ(c.works, works) << c.name << "\n" << failures;
  }
}

}  // namespace
}  // namespace feedbridge::test
