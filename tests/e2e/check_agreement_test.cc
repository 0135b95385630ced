// The check's verdict against what the actions then do: for each way a farm's
// database or login can be, check runs first and then every action on one
// small day, and check says "1" exactly when every action writes "1" and
// leaves the rows and files it should.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "db_util.h"
#include "schema/getstate.h"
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

bool hasColumn(std::string_view table, std::string_view column) {
  return sqlValue(
             "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
             "'feedhall2' AND TABLE_NAME = '" +
             std::string(table) + "' AND COLUMN_NAME = '" + std::string(column) + "'") == "1";
}

// Adds back whichever mapping column a case took away and getstate did not
// add again.
void restoreMappingColumns() {
  for (const schema::MappingColumn& m : schema::kMappingColumns) {
    if (!hasColumn(m.table, m.column)) sqlExec(std::string(m.statement));
  }
}

// Which servers a case runs on: some ways of breaking exist on one only.
enum class On { kBoth, kMariaDb, kMySql };

struct Case {
  const char* name;
  const char* breakSql;  // run before the check
  const char* mendSql;   // the mend the check prints; or what puts the database back
  const Login* login;
  bool works;  // what check and the actions are both expected to say
  // A text of the check's output that names the cause (and its mend).
  const char* says = "";
  // After the mend: the check says 1 and every action works on a fresh day.
  bool mendWorks = false;
  const char* restoreSql = "";  // after a mend that is not yet the way back
  On on = On::kBoth;
  const char* plugin = "";  // an engine MariaDB loads from a plugin first
};

// Logins that a case creates for itself, dropped after the suite.
const Login kRoleUser = {"fb_roleuser", ""};
const Login kAdmin = {"fb_admin", ""};
const Login kPartial = {"fb_partial", ""};
const Login kLocked = {"fb_locked", ""};
const Login kExpired = {"fb_expired", ""};
const Login kLocalOnly = {"fb_local", ""};
const Login kSslOnly = {"fb_ssl", ""};
const char* const kCaseUsers[] = {"fb_roleuser", "fb_admin",   "fb_partial", "fb_locked",
                                  "fb_expired",  "fb_definer", "fb_local",   "fb_ssl"};

#define FB_USER(u) "CREATE USER '" u "'@'%' IDENTIFIED BY 'Agree-8841';"
#define FB_RIGHTS(u) "GRANT SELECT, INSERT, UPDATE, DELETE, ALTER ON feedhall2.* TO '" u "'@'%';"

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
     "RENAME TABLE vdl_senddatafeed_gone TO vdl_senddatafeed", &kFarm, false,
     "the table vdl_senddatafeed is missing from feedhall2, so senddatafeed fails"},
    // One line for the table, with every action it breaks.
    {"feed missing", "RENAME TABLE feed TO feed_gone", "RENAME TABLE feed_gone TO feed", &kFarm,
     false, "the table feed is missing from feedhall2, so "},
    {"column renamed", "ALTER TABLE feedp CHANGE softCowCount softCows INT DEFAULT NULL",
     "ALTER TABLE feedp CHANGE softCows softCowCount INT DEFAULT NULL", &kFarm, false},
    // MariaDB prepares an INSERT ... SELECT without looking its columns up.
    {"column of an INSERT ... SELECT missing", "ALTER TABLE ftdetail DROP COLUMN autosecondname",
     "ALTER TABLE ftdetail ADD COLUMN autosecondname VARCHAR(20) NULL AFTER autosecond", &kFarm,
     false, "the column ftdetail.autosecondname is missing", true},
    {"FCLASS missing", "ALTER TABLE feed DROP COLUMN FCLASS",
     "ALTER TABLE feed ADD COLUMN FCLASS INT NOT NULL DEFAULT 0 AFTER FNAME", &kFarm, false,
     "the column feed.FCLASS is missing", true},
    // The merges' own texts.
    {"column too short for the bridge's text",
     "ALTER TABLE ftdetail MODIFY autosecondname VARCHAR(1)",
     "ALTER TABLE ftdetail MODIFY autosecondname VARCHAR(2)", &kFarm, false,
     "ftdetail.autosecondname holds 1 characters", true,
     "ALTER TABLE ftdetail MODIFY autosecondname VARCHAR(20) NULL"},
    {"empty number into a DATE column", "ALTER TABLE vdl_senddatafeed MODIFY DStatus DATE NULL",
     "ALTER TABLE vdl_senddatafeed MODIFY DStatus DECIMAL(18,4)", &kFarm, false,
     "vdl_senddatafeed.DStatus is a date", true,
     "ALTER TABLE vdl_senddatafeed MODIFY DStatus INT NULL"},
    {"latin1 table compared with Chinese", "ALTER TABLE feedclass CONVERT TO CHARACTER SET latin1",
     "ALTER TABLE feedclass CONVERT TO CHARACTER SET utf8mb4", &kFarm, false,
     "ALTER TABLE feedclass CONVERT TO CHARACTER SET utf8mb4", true},
    {"gbk table", "ALTER TABLE ftdetail CONVERT TO CHARACTER SET gbk",
     "ALTER TABLE ftdetail CONVERT TO CHARACTER SET utf8mb4", &kFarm, true},
    // Table shapes that an INSERT cannot satisfy.
    {"NOT NULL column without a default", "ALTER TABLE feedp ADD COLUMN farmNote INT NOT NULL",
     "ALTER TABLE feedp ALTER farmNote SET DEFAULT 0", &kFarm, false,
     "feedp.farmNote is NOT NULL without a default", true,
     "ALTER TABLE feedp DROP COLUMN farmNote"},
    {"staging id without AUTO_INCREMENT", "ALTER TABLE vdl_feedgdailycost MODIFY id INT NOT NULL",
     "ALTER TABLE vdl_feedgdailycost MODIFY id INT NOT NULL AUTO_INCREMENT", &kFarm, false,
     "vdl_feedgdailycost.id does not number new rows", true},
    {"generated staging column",
     "ALTER TABLE vdl_senddatafeed DROP COLUMN Goods_Spec,"
     " ADD COLUMN Goods_Spec VARCHAR(50) AS (CONCAT('x')) VIRTUAL AFTER FeedName",
     "ALTER TABLE vdl_senddatafeed DROP COLUMN Goods_Spec,"
     " ADD COLUMN Goods_Spec VARCHAR(50) NULL AFTER FeedName",
     &kFarm, false, "vdl_senddatafeed.Goods_Spec is generated", true},
    // Engines that keep nothing or cannot delete.
    {"BLACKHOLE staging table", "ALTER TABLE vdl_feedgdailycost ENGINE=BLACKHOLE",
     "ALTER TABLE vdl_feedgdailycost ENGINE=InnoDB", &kFarm, false, "BLACKHOLE", true, "",
     On::kBoth, "ha_blackhole"},
    {"ARCHIVE staging table", "ALTER TABLE vdl_senddatafeed DROP KEY idx_getdate, ENGINE=ARCHIVE",
     "ALTER TABLE vdl_senddatafeed ENGINE=InnoDB", &kFarm, false, "ARCHIVE", true,
     "ALTER TABLE vdl_senddatafeed ADD KEY idx_getdate (getDate)", On::kBoth, "ha_archive"},
    {"procedure missing", "DROP PROCEDURE vdl_synfeeddata", "{procedure}", &kFarm, false},
    {"procedure without arguments",
     "DROP PROCEDURE vdl_synfeeddata; CREATE PROCEDURE vdl_synfeeddata() BEGIN END",
     "DROP PROCEDURE vdl_synfeeddata; {procedure}", &kFarm, false},
    {"procedure with two arguments",
     "DROP PROCEDURE vdl_synfeeddata;"
     "CREATE PROCEDURE vdl_synfeeddata(IN d VARCHAR(20), IN n INT) BEGIN END",
     "DROP PROCEDURE vdl_synfeeddata; {procedure}", &kFarm, false},
    {"procedure taking a number",
     "DROP PROCEDURE vdl_synfeeddata;"
     "CREATE PROCEDURE vdl_synfeeddata(IN workDate INT) BEGIN SELECT workDate INTO @d; END",
     "DROP PROCEDURE vdl_synfeeddata; {procedure}", &kFarm, false, "takes its argument as int"},
    {"procedure with an INOUT argument",
     "DROP PROCEDURE vdl_synfeeddata;"
     "CREATE PROCEDURE vdl_synfeeddata(INOUT workDate VARCHAR(20)) BEGIN END",
     "DROP PROCEDURE vdl_synfeeddata; {procedure}", &kFarm, true},
    {"procedure not executable by the login", "", "", &kNoExecute, false},
    {"SELECT-only login", "", "", &kReader, false},
    {"read-only server", "SET GLOBAL read_only = 1", "SET GLOBAL read_only = 0", &kFarm, false},
    // One line for the cause, not one per statement the server refuses.
    {"read-only transactions", "SET GLOBAL tx_read_only = ON", "SET GLOBAL tx_read_only = OFF",
     &kFarm, false, "), so senddatarecipe, senddatafeed and feedgdailycost fail", false, "",
     On::kMariaDb},
    {"read-only transactions", "SET GLOBAL transaction_read_only = ON",
     "SET GLOBAL transaction_read_only = OFF", &kFarm, false,
     "), so senddatarecipe, senddatafeed and feedgdailycost fail", false, "", On::kMySql},
    // A view that reads for a definer that is gone.
    {"view without its definer",
     "GRANT SELECT ON mysql.user TO 'fb_farm'@'%';"
     "RENAME TABLE driver TO driver_rows;"
     "CREATE DEFINER = 'fb_definer'@'%' VIEW driver AS SELECT * FROM driver_rows",
     "CREATE USER 'fb_definer'@'%'; GRANT ALL PRIVILEGES ON feedhall2.* TO 'fb_definer'@'%'",
     &kFarm, false, "the view driver has the DEFINER fb_definer@%", true,
     "DROP VIEW driver; RENAME TABLE driver_rows TO driver; DROP USER 'fb_definer'@'%';"
     "REVOKE SELECT ON mysql.user FROM 'fb_farm'@'%'"},
    {"read-only server, a login that may write anyway",
     "SET GLOBAL read_only = 1;" FB_USER("fb_admin")
         FB_RIGHTS("fb_admin") "GRANT EXECUTE ON feedhall2.* TO 'fb_admin'@'%'; GRANT READ_ONLY "
                               "ADMIN ON *.* TO 'fb_admin'@'%'",
     "SET GLOBAL read_only = 0", &kAdmin, true, "", false, "", On::kMariaDb},
    {"read-only server, a login that may write anyway",
     "SET GLOBAL read_only = 1;" FB_USER("fb_admin")
         FB_RIGHTS("fb_admin") "GRANT EXECUTE ON feedhall2.* TO 'fb_admin'@'%'; GRANT "
                               "CONNECTION_ADMIN ON *.* TO 'fb_admin'@'%'",
     "SET GLOBAL read_only = 0", &kAdmin, true, "", false, "", On::kMySql},
    // EXECUTE through a role that is active at login.
    {"EXECUTE through a default role",
     FB_USER("fb_roleuser")
         FB_RIGHTS("fb_roleuser") "CREATE ROLE fb_role; GRANT EXECUTE ON PROCEDURE "
                                  "feedhall2.vdl_synfeeddata TO fb_role;"
                                  "GRANT fb_role TO 'fb_roleuser'@'%'; SET DEFAULT ROLE fb_role "
                                  "FOR 'fb_roleuser'@'%'",
     "DROP ROLE fb_role", &kRoleUser, true, "", false, "", On::kMariaDb},
    {"EXECUTE through a default role",
     FB_USER("fb_roleuser")
         FB_RIGHTS("fb_roleuser") "CREATE ROLE fb_role; GRANT EXECUTE ON PROCEDURE "
                                  "feedhall2.vdl_synfeeddata TO fb_role;"
                                  "GRANT fb_role TO 'fb_roleuser'@'%'; SET DEFAULT ROLE fb_role TO "
                                  "'fb_roleuser'@'%'",
     "DROP ROLE fb_role", &kRoleUser, true, "", false, "", On::kMySql},
    {"EXECUTE through a role that is not active",
     FB_USER("fb_roleuser")
         FB_RIGHTS("fb_roleuser") "CREATE ROLE fb_role; GRANT EXECUTE ON PROCEDURE "
                                  "feedhall2.vdl_synfeeddata TO fb_role;"
                                  "GRANT fb_role TO 'fb_roleuser'@'%'",
     "SET DEFAULT ROLE fb_role FOR 'fb_roleuser'@'%'", &kRoleUser, false, "SET DEFAULT ROLE", true,
     "DROP ROLE fb_role", On::kMariaDb},
    {"EXECUTE through a role that is not active",
     FB_USER("fb_roleuser")
         FB_RIGHTS("fb_roleuser") "CREATE ROLE fb_role; GRANT EXECUTE ON PROCEDURE "
                                  "feedhall2.vdl_synfeeddata TO fb_role;"
                                  "GRANT fb_role TO 'fb_roleuser'@'%'",
     "SET DEFAULT ROLE ALL TO 'fb_roleuser'@'%'", &kRoleUser, false,
     "SET DEFAULT ROLE ALL TO 'fb_roleuser'@'%'", true, "DROP ROLE fb_role", On::kMySql},
    // ALTER held globally but taken away on the database.
    {"ALTER partly revoked",
     "SET GLOBAL partial_revokes = ON;" FB_USER(
         "fb_partial") "GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE ON feedhall2.* TO "
                       "'fb_partial'@'%';"
                       "GRANT ALTER ON *.* TO 'fb_partial'@'%'; REVOKE ALTER ON feedhall2.* FROM "
                       "'fb_partial'@'%';"
                       "ALTER TABLE feedp DROP COLUMN vdlFeedpName",
     "DROP USER 'fb_partial'@'%'; SET GLOBAL partial_revokes = OFF", &kPartial, false,
     "may not ALTER", false, "", On::kMySql},
    {"locked account",
     FB_USER("fb_locked") FB_RIGHTS("fb_locked") "GRANT EXECUTE ON feedhall2.* TO 'fb_locked'@'%'; "
                                                 "ALTER USER 'fb_locked'@'%' ACCOUNT LOCK",
     "ALTER USER 'fb_locked'@'%' ACCOUNT UNLOCK", &kLocked, false, "ACCOUNT UNLOCK", true},
    {"expired password",
     FB_USER("fb_expired")
         FB_RIGHTS("fb_expired") "GRANT EXECUTE ON feedhall2.* TO 'fb_expired'@'%'; ALTER USER "
                                 "'fb_expired'@'%' PASSWORD EXPIRE",
     "ALTER USER 'fb_expired'@'%' IDENTIFIED BY 'Agree-8841'", &kExpired, false, "password", true},
    // The server knows the bridge's PC by its address: an account made for
    // localhost alone is refused like a wrong password.
    {"account limited to localhost",
     "CREATE USER 'fb_local'@'localhost' IDENTIFIED BY 'Agree-8841'; GRANT SELECT, INSERT, "
     "UPDATE, DELETE, ALTER, EXECUTE ON feedhall2.* TO 'fb_local'@'localhost'",
     "RENAME USER 'fb_local'@'localhost' TO 'fb_local'@'%'", &kLocalOnly, false,
     "may not log in from this PC", true},
    {"account that requires SSL",
     FB_USER("fb_ssl") FB_RIGHTS("fb_ssl") "GRANT EXECUTE ON feedhall2.* TO 'fb_ssl'@'%'; "
                                           "ALTER USER 'fb_ssl'@'%' REQUIRE SSL",
     "ALTER USER 'fb_ssl'@'%' REQUIRE NONE", &kSslOnly, false, "REQUIRE NONE", true},
    // Only the recipe import's first merge uses isDelete, and its outcome
    // never counts.
    {"feedtemplet.isDelete missing", "ALTER TABLE feedtemplet DROP COLUMN isDelete",
     "ALTER TABLE feedtemplet ADD COLUMN isDelete TINYINT NOT NULL DEFAULT 0 AFTER TNAME", &kFarm,
     true, "its outcome never counts"},
    // A staging table that cannot roll back takes every statement of a run
    // that succeeds: the check notes it and does not fail.
    {"MyISAM staging table", "ALTER TABLE vdl_feedgdailycost ENGINE=MyISAM",
     "ALTER TABLE vdl_feedgdailycost ENGINE=InnoDB", &kFarm, true},
    {"server in another time zone", "SET GLOBAL time_zone = '-11:15'",
     "SET GLOBAL time_zone = {zone}", &kFarm, true, "the exports' FDate"},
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
    dropCaseUsers();
    resetDatabase(true);
  }

  static void dropCaseUsers() {
    for (const char* user : kCaseUsers) {
      sqlExec(std::string("DROP USER IF EXISTS '") + user + "'@'%', '" + user + "'@'localhost'");
    }
    if (sqlValue("SELECT COUNT(*) FROM mysql.user WHERE User = 'fb_role'") != "0") {
      sqlExec("DROP ROLE fb_role");
    }
  }

  // Whether the server has the engine, loading MariaDB's plugin for it.
  static bool hasEngine(const std::string& plugin) {
    const std::string engine = plugin == "ha_blackhole" ? "BLACKHOLE" : "ARCHIVE";
    const std::string count = "SELECT COUNT(*) FROM information_schema.ENGINES WHERE ENGINE = '" +
                              engine + "' AND SUPPORT IN ('YES', 'DEFAULT')";
    if (sqlValue(count) == "1") return true;
    // A server installed without the engine's library (a minimal
    // installation) cannot have such a table at all.
    if (!serverIsMariaDb() || !sqlTry("INSTALL SONAME '" + plugin + "'").empty()) return false;
    return sqlValue(count) == "1";
  }

  // Runs check; true when its result line is "1" and it wrote no error line.
  static bool checkSaysOne(const BridgeDir& bridge, std::string* out) {
    RunResult checked = bridge.run({"-a", "check"});
    *out = checked.out;
    return checked.out.size() >= 2 && checked.out.substr(checked.out.size() - 2) == "1\n" &&
           checked.out.find("[E]") == std::string::npos;
  }

  // Empties every table and loads the farm day again.
  void freshDay() {
    std::string sql;
    for (const auto& row :
         sqlRows("SELECT TABLE_NAME FROM information_schema.TABLES "
                 "WHERE TABLE_SCHEMA = 'feedhall2' AND TABLE_TYPE = 'BASE TABLE'")) {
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
      // line is written. A day is imported again as a farm does after a
      // change on the platform.
      const std::string path = bridge.path() + i.action + ".xml";
      writeFile(path,
                std::regex_replace(sourceFile(std::string("tests/fixtures/imports/") + i.fixture),
                                   std::regex("  <Record>[^\n]*<DStatus>x</DStatus>[^\n]*\n"), ""));
      for (const char* time : {"first", "again"}) {
        RunResult r = bridge.run({"-a", i.action, "-d", kDate, "-p", path});
        if (r.out != "1\n") *failures += std::string(i.action) + " " + time + ": " + r.out + "\n";
      }
    }
    RunResult r = bridge.run({"-a", "getstate"});
    bool columns = true;
    for (const schema::MappingColumn& m : schema::kMappingColumns) {
      columns = columns && hasColumn(m.table, m.column);
    }
    if (r.out != "1\n" || !columns) *failures += "getstate: " + r.out + "\n";
    return failures->empty();
  }

  // The server-wide settings that cases change; each case's mend puts them
  // back, and these, should a case not get that far.
  SavedGlobals saved_{
      {"read_only", "tx_read_only", "transaction_read_only", "partial_revokes", "time_zone"}};
};

TEST_F(CheckAgreementTest, CheckSaysOneExactlyWhenEveryActionWorks) {
  const std::string zone = sqlValue("SELECT @@GLOBAL.time_zone");
  const bool mariadb = serverIsMariaDb();
  std::string expectedRows;  // what the imports leave on the ready database
  for (const Case& c : kCases) {
    if ((c.on == On::kMariaDb && !mariadb) || (c.on == On::kMySql && mariadb)) continue;
    if (*c.plugin && !hasEngine(c.plugin)) {
      // Not a case on this server: no table can use the engine.
      std::cout << "[ SKIPPED  ] " << c.name << ": the server has no such engine\n";
      continue;
    }
    freshDay();
    const std::string rowsBefore = expectedRows.empty() ? importedRows() : "";
    if (*c.breakSql) sqlExec(c.breakSql);
    BridgeDir bridge;
    bridge.writeIni("[database]\nHost = " + testDbHost() + "\nUser = " + c.login->user +
                    "\nPassword = `" + kLoginPassword + "`\nFarmCode = F01\n");
    std::string checked;
    const bool saysOne = checkSaysOne(bridge, &checked);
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

    EXPECT_EQ(c.works, saysOne) << c.name << "\n" << normalizeLog(checked);
    EXPECT_EQ(c.works, works) << c.name << "\n" << failures;
    EXPECT_NE(std::string::npos, checked.find(c.says))
        << c.name << ": says no \"" << c.says << "\"\n"
        << normalizeLog(checked);
    if (c.mendWorks) {
      // The mend as printed: then the check says 1 and every action works.
      freshDay();
      std::string mended, mendFailures;
      EXPECT_TRUE(checkSaysOne(bridge, &mended)) << c.name << " mended\n" << normalizeLog(mended);
      EXPECT_TRUE(everyActionWorks(bridge, &mendFailures)) << c.name << " mended\n" << mendFailures;
      EXPECT_EQ(expectedRows, importedRows()) << c.name << " mended";
    }
    if (*c.restoreSql) sqlExec(c.restoreSql);
    dropCaseUsers();
  }
}

}  // namespace
}  // namespace feedbridge::test
