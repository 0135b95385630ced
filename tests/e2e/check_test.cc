// The check action against the local server: a ready database, each kind of
// missing thing, a server that cannot be reached or refuses the login, the
// settings findings, and a database left exactly as it was.
#include <gtest/gtest.h>
#include <mysql.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/version.h"
#include "db_util.h"
#include "fault_proxy.h"
#include "imports/statements.h"
#include "server_kind.h"
#include "sql_log.h"

namespace feedbridge::test {
namespace {

// Whether the output holds this line exactly.
bool hasLine(const std::string& out, const std::string& line) {
  // The newline put in front of the output lets its first line match too, and the one after the
  // line means that a longer line does not count: looking for "1" finds "\n1\n" but not "fail 1
  // problem found" or "11". A last line without its newline is not found.
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

// Every error log line of a normalised output, in order.
std::vector<std::string> errorLines(const std::string& log) {
  // A match starts at the [E] mark and stops before the newline, so whatever stands before the
  // mark on that line is dropped and each element is one line without its end. The summary of a
  // failed check is an [E] line as well and is therefore the last element.
  std::vector<std::string> lines;
  std::regex line(R"(\[E\]  [^\n]*)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it) {
    lines.push_back(it->str());
  }
  return lines;
}

// The schema of feedhall2 (tables, columns, routines) and a checksum of
// every table's rows, as one text.
std::string databaseState() {
  // ChangesNothingAndLogsWhatItPrepares takes this text before and after a run and compares the
  // two, so each query is ordered or takes its order from an ordered list. A default of NULL
  // becomes "-".
  std::string state;
  for (const auto& row : sqlRows(
           "SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, IFNULL(COLUMN_DEFAULT,'-') "
           "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='feedhall2' "
           "ORDER BY TABLE_NAME, ORDINAL_POSITION")) {
    for (const std::string& v : row) state += v + "|";
    state += "\n";
  }
  // LAST_ALTERED is included because a routine dropped and created again under the same name would
  // otherwise leave the text unchanged.
  for (const auto& row :
       sqlRows("SELECT ROUTINE_NAME, LAST_ALTERED FROM information_schema.ROUTINES "
               "WHERE ROUTINE_SCHEMA='feedhall2' ORDER BY ROUTINE_NAME")) {
    state += row[0] + " " + row[1] + "\n";
  }
  // Gathers the names for the single CHECKSUM TABLE below, as in "feed,feedp". The statement needs
  // at least one name, so the database must hold a table. The names carry no database, so the
  // connection behind sqlRows has to be using feedhall2.
  std::string tables;
  for (const auto& row : sqlRows("SELECT TABLE_NAME FROM information_schema.TABLES "
                                 "WHERE TABLE_SCHEMA='feedhall2' ORDER BY TABLE_NAME")) {
    tables += (tables.empty() ? "" : ",") + row[0];
    state += row[0] + " rows " + sqlValue("SELECT COUNT(*) FROM " + row[0]) + "\n";
  }
  // EXTENDED makes the server read the rows themselves, so a changed value shows even where the
  // row count stays the same.
  for (const auto& row : sqlRows("CHECKSUM TABLE " + tables + " EXTENDED")) {
    state += row[0] + " " + row[1] + "\n";
  }
  return state;
}

// Base of the fixtures here. GoogleTest builds a new object for every test, so a test starts with
// a reset database and its own bridge_; a test that writes another app.ini or alters a table does
// not hand that on to the next one. Tests that loop over several breakages have to reset the
// database themselves between them.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override { resetDatabase(true); }

  RunResult check() { return bridge_.run({"-a", "check"}); }

  // A failed check: its problems as error lines, the summary last, no result line.
  void expectFailed(const RunResult& r, const std::string& context) {
    std::string log = normalizeLog(r.out);
    std::vector<std::string> problems = errorLines(log);
    // An empty list has to stop here: back() would have nothing to return and size() - 1 would
    // wrap around. The ASSERT leaves only this helper, not the test that called it, which is why
    // callers check the number of problems again before they index into them.
    ASSERT_FALSE(problems.empty()) << context << "\n" << log;
    // The summary is an error line too and does not count itself: two findings give three error
    // lines, n is 2 and the last must read "[E]  fail 2 problems found".
    const size_t n = problems.size() - 1;
    EXPECT_EQ("[E]  fail " + std::to_string(n) + (n == 1 ? " problem found" : " problems found"),
              problems.back())
        << context << "\n"
        << log;
    // The log has to end with the summary and its newline. For "[E]  fail 1 problem found", 25
    // characters long, the last 26 characters are compared. The size is tested first because the
    // subtraction would wrap around on a shorter log.
    EXPECT_TRUE(log.size() >= problems.back().size() + 1 &&
                log.compare(log.size() - problems.back().size() - 1, std::string::npos,
                            problems.back() + "\n") == 0)
        << context << ": the summary is not last\n"
        << log;
    // A line holding just "1" is how an action reports success, so a failed check must not print
    // one anywhere.
    EXPECT_FALSE(hasLine(log, "1")) << context << "\n" << log;
    // A check that finds problems still exits with 0; a caller learns the outcome from the output,
    // not from the status. A missing settings file, tested further down, is the case that exits
    // with 1.
    EXPECT_EQ(0, r.status) << context;
  }

  // Holds the app.ini that the run reads, which writeIni replaces. path() is joined directly to
  // file names, so it has to end with the separator.
  BridgeDir bridge_;
};

// Pins the whole report of a database with nothing wrong, so a new, reworded or moved line of
// check has to be changed here as well. Parts that vary with the server are matched by pattern
// instead of by text.
TEST_F(CheckTest, ReadyDatabaseEndsWithTheResultLine) {
  RunResult r = check();
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(std::string::npos, r.out.find("[E]")) << r.out;
  // The settings first, then the server and the database, in this order.
  const std::string head = std::string("feedbridge ") + app::kVersion +
                           "\nsettings: " + bridge_.path() + "app.ini\nHost: " + testDbHost() +
                           " (port 3326)\nUser: " + testDbUser() +
                           "\nPassword: set (not shown)\nFarmCode: F01\n"
                           "server: reached, login accepted\ndatabase feedhall2: present\n"
                           "mapping columns: present\n"
                           "statements of getdata: 1 prepared\n"
                           "statements of getdatamix: 1 prepared\n"
                           "statements of getdataresi: 1 prepared\n"
                           "statements of senddatarecipe: 10 prepared\n"
                           "statements of senddatafeed: 3 prepared\n"
                           "statements of feedgdailycost: 4 prepared\n"
                           "procedure vdl_synfeeddata: present, 1 argument\n"
                           "server: ";
  // The expected head stops in the middle of the "server: " line because what follows depends on
  // the server in use. If the output is shorter than the head, substr returns what there is and
  // the comparison fails with the output shown.
  EXPECT_EQ(head, r.out.substr(0, head.size())) << r.out;
  // Which flags depends on the server's profile; none of them is a problem.
  EXPECT_TRUE(std::regex_search(
      r.out, std::regex(R"(\nSQL mode: the bridge turns off for its sessions: (none|[A-Z_,]+)\n)")))
      << r.out;
  EXPECT_TRUE(std::regex_search(
      r.out,
      std::regex(
          R"(\nmax_allowed_packet: \d+ bytes \(the largest record an import can stage\)\n)")))
      << r.out;
  // The pattern runs on from the clock line into the "1", so it also requires that the clock line
  // comes directly before the result line and that nothing follows it.
  EXPECT_TRUE(std::regex_search(
      r.out,
      std::regex(
          R"(\nclock: server and this PC agree \(difference \d+ s, both UTC[+-]\d\d:\d\d\)\n1\n$)")))
      << r.out;
}

TEST_F(CheckTest, EachMissingThingIsNamed) {
  // Each case breaks one thing in a fresh database. The expected text is compared as a prefix, so
  // it may end where the rest is of no interest or varies: the short column is tested as far as
  // "writes 19 (", which shows the 10 characters it holds set against the 19 needed.
  static const struct {
    const char* breakage;
    const char* sql;
    const char* problem;  // the start of the error line that names it
  } kCases[] = {
      {"mapping column missing", "ALTER TABLE feed DROP COLUMN vdlFeedName",
       "[E]  the mapping column feed.vdlFeedName is missing: run feedbridge -a getstate, which "
       "adds it"},
      {"column renamed", "ALTER TABLE feedp CHANGE softCowCount softCows INT",
       "[E]  statement of feedgdailycost (merge 1: UPDATE feedp) cannot be prepared: Error 1054: "
       "Unknown column 'feedp.softCowCount'"},
      {"staging table missing", "DROP TABLE vdl_senddatafeed",
       "[E]  the table vdl_senddatafeed is missing from feedhall2, so senddatafeed fails: "
       "restore it from the mixing system's database (or its backup)"},
      {"staging column too short for a time the bridge writes",
       "ALTER TABLE vdl_feedgdailycost MODIFY CreateDate VARCHAR(10)",
       "[E]  the column vdl_feedgdailycost.CreateDate holds 10 characters, and INSERT INTO "
       "vdl_feedgdailycost writes 19 ("},
      {"procedure missing", "DROP PROCEDURE vdl_synfeeddata",
       "[E]  procedure vdl_synfeeddata does not exist in feedhall2, so senddatafeed fails"},
      {"procedure with two arguments",
       "DROP PROCEDURE vdl_synfeeddata; "
       "CREATE PROCEDURE vdl_synfeeddata(IN d VARCHAR(20), IN n INT) BEGIN END",
       "[E]  procedure vdl_synfeeddata takes 2 arguments, so senddatafeed, which calls it with "
       "one"},
      {"procedure without arguments",
       "DROP PROCEDURE vdl_synfeeddata; CREATE PROCEDURE vdl_synfeeddata() BEGIN END",
       "[E]  procedure vdl_synfeeddata takes 0 arguments"},
      {"database missing", "DROP DATABASE feedhall2",
       "[E]  database feedhall2 does not exist on this server: Error 1049: Unknown database "
       "'feedhall2'"},
  };
  for (const auto& c : kCases) {
    // The breakages last, up to a dropped database, so every case needs a new one; otherwise the
    // findings of earlier cases would be mixed with its own.
    resetDatabase(true);
    sqlExec(c.sql);
    RunResult r = check();
    expectFailed(r, c.breakage);
    std::vector<std::string> problems = errorLines(normalizeLog(r.out));
    bool named = false;
    // rfind with position 0 tries the start of the line and nothing else, which makes it a prefix
    // test. One breakage may cause more than one error line, so it is enough that one of them
    // names it.
    for (const std::string& p : problems) named = named || p.rfind(c.problem, 0) == 0;
    EXPECT_TRUE(named) << c.breakage << "\n" << normalizeLog(r.out);
  }
  resetDatabase(true);  // the other suites expect the database to be there
}

// Statements that use a missing mapping column cannot be prepared either. The test holds check to
// reporting the cause once, in the singular or the plural, with the affected statements showing up
// in the counts and not as further errors.
TEST_F(CheckTest, MissingMappingColumnsAreOneFinding) {
  static const struct {
    const char* sql;
    const char* problem;
    const char* statements;  // a line that shows the statements waiting for them
  } kCases[] = {
      {"ALTER TABLE feedp DROP COLUMN vdlFeedpName",
       "[E]  the mapping column feedp.vdlFeedpName is missing: run feedbridge -a getstate, which "
       "adds it",
       "statements of feedgdailycost: 2 of 4 prepared"},
      {"ALTER TABLE feed DROP COLUMN vdlFeedName; ALTER TABLE feedp DROP COLUMN vdlFeedpName;"
       "ALTER TABLE feedtemplet DROP COLUMN feedtempletCode, DROP COLUMN vdlFeedtempletName",
       "[E]  the mapping columns feed.vdlFeedName, feedp.vdlFeedpName, "
       "feedtemplet.feedtempletCode, "
       "feedtemplet.vdlFeedtempletName are missing: run feedbridge -a getstate, which adds them",
       "statements of getdata: 0 of 1 prepared"},
  };
  // The first case drops one column and leaves 2 of the 4 feedgdailycost statements usable; the
  // second drops four columns from three tables, which takes away the one statement of getdata.
  for (const auto& c : kCases) {
    resetDatabase(true);
    sqlExec(c.sql);
    RunResult r = check();
    std::string log = normalizeLog(r.out);
    // The whole list is compared, not a prefix: an extra error for a statement that waits for the
    // column would fail the test, and so would a summary that counts columns in place of findings.
    // Four missing columns still give "fail 1 problem found".
    EXPECT_EQ((std::vector<std::string>{c.problem, "[E]  fail 1 problem found"}), errorLines(log))
        << c.sql;
    EXPECT_TRUE(hasLine(log, c.statements)) << log;
    // The later checks still ran.
    EXPECT_TRUE(hasLine(log, "procedure vdl_synfeeddata: present, 1 argument")) << log;
  }
}

TEST_F(CheckTest, ServerThatCannotBeReached) {
  // A loopback address other than the usual one, where the test expects nothing to listen. The
  // password holds a #, which the settings reader takes for the start of a comment unless the
  // value stands between backticks.
  bridge_.writeIni(
      "[database]\nHost = 127.0.0.78\nUser = u\nPassword = `Pw-7731#x`\n"
      "FarmCode = F01\n");
  RunResult r = check();
  expectFailed(r, "unreachable");
  std::string log = normalizeLog(r.out);
  std::vector<std::string> problems = errorLines(log);
  // One finding and the summary: the checks that need a connection are reported as skipped and do
  // not fail one by one. The ASSERT guards the indexing that follows.
  ASSERT_EQ(2u, problems.size()) << log;
  EXPECT_EQ(0u, problems[0].find("[E]  the server cannot be reached: ")) << log;
  EXPECT_NE(std::string::npos, problems[0].find("127.0.0.78")) << log;
  // The settings are still reported without a server, and the port shown is the one the bridge
  // adds itself.
  EXPECT_TRUE(hasLine(log, "Host: 127.0.0.78 (port 3326)")) << log;
  EXPECT_TRUE(hasLine(
      log, "skipped: the statements, the procedure and the server's settings (no database)"))
      << log;
  // Both streams are searched, since the connection error could have carried the password to
  // either.
  EXPECT_EQ(std::string::npos, (r.out + r.err).find("Pw-7731#x"));
}

// A server that takes no more connections refuses the login with 1040 before
// its greeting: check names that and its mend, and an action fails alike.
TEST_F(CheckTest, ServerWithoutAFreeConnection) {
  // Stands between the bridge and the server so that the refusal can be produced without using up
  // the real server's connections. The refusal is set before the ini points the bridge at the
  // proxy, and it stays in force for both runs below.
  FaultProxy proxy;
  proxy.refuseConnections(1040, "Too many connections");
  bridge_.writeIni(BridgeDir::iniFor("FarmCode = F01\n", proxy.host()));
  RunResult r = check();
  expectFailed(r, "too many connections");
  std::string log = normalizeLog(r.out);
  std::vector<std::string> problems = errorLines(log);
  ASSERT_EQ(2u, problems.size()) << log;
  EXPECT_EQ(
      "[E]  the server has no free connection (Error 1040: Too many connections): run the "
      "bridge again later, or raise the server's max_connections",
      problems[0]);
  // The same refusal met by an export, which has to pass on the server's error text and must not
  // end with the result line.
  RunResult exported =
      bridge_.run({"-a", "getdataresi", "-d", "2021-01-05", "-p", bridge_.path() + "resi.xml"});
  EXPECT_FALSE(hasLine(normalizeLog(exported.out), "1")) << exported.out;
  EXPECT_NE(std::string::npos, exported.out.find("Error 1040: Too many connections"))
      << exported.out;
  // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
  // entries that the proxy recorded.
  EXPECT_EQ(std::vector<std::string>{}, proxy.violations());
}

TEST_F(CheckTest, HostWithAPort) {
  bridge_.writeIni("[database]\nHost = " + testDbHost() + ":3306\nUser = " + testDbUser() +
                   "\nPassword = `" + testDbPassword() + "`\nFarmCode = F01\n");
  RunResult r = check();
  expectFailed(r, "host with a port");
  std::string log = normalizeLog(r.out);
  std::vector<std::string> problems = errorLines(log);
  // Three lines: the finding about Host, the failed connection and the summary. The bad Host does
  // not stop check from trying to connect, so both the cause and its effect are reported, with the
  // cause first.
  ASSERT_EQ(3u, problems.size()) << log;
  EXPECT_EQ("[E]  Host " + testDbHost() +
                ":3306 holds a port, and the bridge always adds port 3326 itself: write Host = " +
                testDbHost(),
            problems[0]);
  EXPECT_EQ(0u, problems[1].find("[E]  the server cannot be reached: ")) << log;
}

TEST_F(CheckTest, MissingSettingsFileIsFatalAsForEveryAction) {
  // The directory comes with an app.ini, so this case has to remove it. Without settings the run
  // ends before any report: stdout stays empty, the message goes to stderr and the status is 1.
  unlink((bridge_.path() + "app.ini").c_str());
  RunResult r = check();
  EXPECT_EQ("", r.out);
  EXPECT_EQ(1, r.status);
  // regex_match has to cover all of stderr, and a dot does not match a newline, so exactly one
  // line is allowed there. The digits at its start are the time stamp, and the path after "open"
  // differs with the directory of the run.
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} setting\.Setup, fail to parse )"
                        R"('conf/app\.ini': open .*app\.ini: no such file or directory\n)")))
      << r.err;
}

TEST_F(CheckTest, WrongPasswordIsNeverShown) {
  // The value has no #, ; or quotes, so it reaches the server whole and the refusal gets the
  // general advice, not one about how the password is written.
  const std::string password = "Wrong-Secret-4711";
  // The SQL log is switched on so that its lines, too, are covered by the search for the password
  // at the end.
  bridge_.writeIni("[database]\nHost = " + testDbHost() + "\nUser = " + testDbUser() +
                   "\nPassword = `" + password + "`\nFarmCode = F01\nShowSqllog = true\n");
  RunResult r = check();
  expectFailed(r, "wrong password");
  std::string log = normalizeLog(r.out);
  std::vector<std::string> problems = errorLines(log);
  ASSERT_EQ(2u, problems.size()) << log;
  // The server names the login with the address it saw the client come from.
  EXPECT_TRUE(std::regex_match(
      problems[0],
      std::regex(R"(\[E\]  the server refused the login: Error 1045: Access denied for user ')" +
                 testDbUser() +
                 R"('@'[^']*' \(using password: YES\); correct User and Password in app\.ini; )"
                 R"(if they are right, the account may not log in from this PC \(create it for )"
                 R"(this PC's address\) or requires SSL, which the bridge does not use \(ALTER )"
                 R"(USER \.\.\. REQUIRE NONE\))")))
      << problems[0];
  EXPECT_EQ(std::string::npos, (r.out + r.err).find(password)) << r.out;
  // Looks for the end of the password alone, which also catches an output that cuts or masks just
  // part of it.
  EXPECT_EQ(std::string::npos, (r.out + r.err).find("4711")) << r.out;
}

TEST_F(CheckTest, SettingsFindingsSayHowToMendThem) {
  // A key in the wrong case, a misspelt key, unknown ones, and a value saved
  // in code page 936 instead of UTF-8. Keys the bridge does not read change
  // nothing and are notes; the FarmCode they leave unset is a problem.
  bridge_.writeIni(
      BridgeDir::iniFor("Farmcode = F01\nShowSqlLgo = yes\nColour = red\nPort = 3306\n"
                        "Database = feedhall\nTablePrefix = \xC4\xC1\n"));
  // A single run has to report all the findings together, since the settings problems do not keep
  // check from going on to the server.
  RunResult r = check();
  expectFailed(r, "settings");
  std::string log = normalizeLog(r.out);
  EXPECT_EQ(
      (std::vector<std::string>{
          "[E]  FarmCode is not set, and every export writes it into its head and into each "
          "record: add FarmCode = <this farm's code> to [database] in app.ini",
          "[E]  app.ini is not UTF-8 (line 10), so FarmCode and other values reach the bridge "
          "garbled: save it again with the encoding UTF-8",
          "[E]  fail 2 problems found",
      }),
      errorLines(log));
  // The advice depends on the key: one that differs in case gets the right spelling, a near miss
  // gets a suggestion, one like nothing known is to be removed or corrected, and Port and Database
  // are told which fixed value is used instead.
  for (const char* note : {
           "note: app.ini [database]: the key Farmcode is not one the bridge reads (key names are "
           "case-sensitive): write it as FarmCode",
           "note: app.ini [database]: the key ShowSqlLgo is not one the bridge reads: did you "
           "mean ShowSqllog?",
           "note: app.ini [database]: the key Colour is not one the bridge reads: remove it or "
           "correct its name",
           "note: app.ini [database]: the key Port is not one the bridge reads: it always uses "
           "port 3326 of Host",
           "note: app.ini [database]: the key Database is not one the bridge reads: it always "
           "uses the database feedhall2",
       }) {
    EXPECT_TRUE(hasLine(log, note)) << note << "\n" << log;
  }
  EXPECT_TRUE(hasLine(log, "FarmCode: not set")) << log;
  // The settings findings come before the server's.
  EXPECT_LT(log.find("[E]  app.ini is not UTF-8"), log.find("server: reached, login accepted"));
  // The procedure is checked late in the report, so this line shows that the settings problems did
  // not end the run early.
  EXPECT_TRUE(hasLine(log, "procedure vdl_synfeeddata: present, 1 argument")) << log;
}

TEST_F(CheckTest, UnreadKeysAloneStillEndWithTheResultLine) {
  // Port 3306 is not the port the bridge uses, yet it changes nothing because the key is not read,
  // so it must not turn a successful check into a failed one. FarmCode is set here, unlike in the
  // test above.
  bridge_.writeIni(BridgeDir::iniFor("FarmCode = F01\nPort = 3306\nDatabase = feedhall2\n"));
  RunResult r = check();
  EXPECT_EQ(std::string::npos, r.out.find("[E]")) << r.out;
  EXPECT_TRUE(hasLine(r.out, "1")) << r.out;
}

// Server settings changed for one test and put back however it ends; they
// apply to the connections the bridge opens afterwards.
class CheckServerSettingsTest : public CheckTest {
 protected:
  // The list has to name every global that a test of this fixture sets, or the change would
  // outlive the test. As a member it is built before SetUp and destroyed after TearDown, so it
  // also covers a test that an ASSERT ends early.
  SavedGlobals saved_{{"sql_mode", "time_zone", "sql_safe_updates"}};
};

TEST_F(CheckServerSettingsTest, NamesTheModeFlagsTheBridgeTurnsOff) {
  // Three flags are set and two are reported: STRICT_TRANS_TABLES is not one that the bridge turns
  // off. The report also lists PIPES_AS_CONCAT first although it is set last here, so the expected
  // order is not that of this statement.
  sqlExec("SET GLOBAL sql_mode = 'STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES,PIPES_AS_CONCAT'");
  RunResult r = check();
  EXPECT_TRUE(hasLine(r.out,
                      "SQL mode: the bridge turns off for its sessions: "
                      "PIPES_AS_CONCAT,NO_BACKSLASH_ESCAPES"))
      << r.out;
  // Flags the bridge deals with are not problems.
  EXPECT_EQ(std::string::npos, r.out.find("[E]")) << r.out;
}

TEST_F(CheckServerSettingsTest, ServerInAnotherTimeZone) {
  // No place on earth keeps a zone of 11 hours and 15 minutes west. Every
  // action works across zones: a note, and the result line.
  sqlExec("SET GLOBAL time_zone = '-11:15'");
  // Both clocks are this machine's, read during the run: they cannot be
  // further apart than the run lasted.
  const std::time_t started = std::time(nullptr);
  RunResult r = check();
  const std::time_t ended = std::time(nullptr);
  std::string log = normalizeLog(r.out);
  EXPECT_EQ(std::string::npos, log.find("[E]")) << log;
  // The part "(.*\n)*1\n" allows further lines, the clock line among them, between the note and
  // the result line, but requires the result line to end the log.
  EXPECT_TRUE(std::regex_search(
      log,
      std::regex(R"(\nnote: the server's time zone is UTC-11:15, this PC's UTC[+-]\d\d:\d\d: )"
                 R"(the server's clock gives the staged rows' getTime and the exports' FDate; )"
                 R"(this PC's clock gives the working date when -d is missing, the time )"
                 R"(written for an empty date field of an import and the log lines' )"
                 R"(times\n(.*\n)*1\n$)")))
      << log;
  // The clocks themselves agree: only the zone is reported.
  std::smatch clock;
  ASSERT_TRUE(std::regex_search(
      log, clock,
      std::regex(R"(\nclock: server UTC-11:15, this PC UTC[+-]\d\d:\d\d, difference (\d+) s\n)")))
      << log;
  // Both clock readings fall between started and ended, so a run that began at second 100 and
  // ended at second 102 may show a difference of 2 at most. A shift of 11 hours would mean that
  // local times had been compared without their zones.
  EXPECT_LE(std::stoll(clock.str(1)), ended - started) << log;
}

// A login of the farm's own, made for one case with the rights it names,
// and the server's settings of that case; both undone however it ends.
class CheckLoginTest : public CheckTest {
 protected:
  // The expected GRANT statements below spell this name out, so the two have to change together.
  static constexpr const char* kUser = "fb_check";
  void SetUp() override {
    // The base comes first so that the database is there. The login is dropped before the test as
    // well as after it, because one left behind by an interrupted run would make CREATE USER fail.
    CheckTest::SetUp();
    mariaDb_ = serverIsMariaDb();
    dropLogin();
  }
  void TearDown() override { dropLogin(); }
  void dropLogin() {
    // IF EXISTS lets this run when there is nothing to drop, as in SetUp or in a case without a
    // role. The role goes too, so that a later CREATE ROLE does not meet an existing one.
    sqlExec(std::string("DROP USER IF EXISTS '") + kUser + "'@'%'; DROP ROLE IF EXISTS fb_role");
  }
  // Runs `sql` with {user} standing for the login and {default role} for
  // the server's way of making fb_role the login's default role.
  void run(std::string sql) {
    const std::string user = std::string("'") + kUser + "'@'%'";
    // The order of the two replacements matters: the text put in for {default role} itself holds
    // {user}, which the second one fills in. On MariaDB it becomes "SET DEFAULT ROLE fb_role FOR
    // {user}" and then "... FOR 'fb_check'@'%'"; other servers take TO in place of FOR.
    sql = std::regex_replace(
        sql, std::regex("\\{default role\\}"),
        mariaDb_ ? "SET DEFAULT ROLE fb_role FOR {user}" : "SET DEFAULT ROLE fb_role TO {user}");
    sqlExec(std::regex_replace(sql, std::regex("\\{user\\}"), user));
  }

  bool mariaDb_ = false;
  // This fixture derives from CheckTest and not from CheckServerSettingsTest, so it keeps its own
  // list, with the one global its cases set.
  SavedGlobals saved_{{"read_only"}};
};

TEST_F(CheckLoginTest, RightsTheActionsNeed) {
  const std::string grantee = std::string(" TO '") + kUser + "'@'%'";
  // The cases show when a right is asked for. Missing ALTER is a problem only while a mapping
  // column is missing, so the login with SELECT only, whose columns are present, gets no such
  // line. Rights through a name pattern, a default role or a global grant count like direct ones,
  // and read_only is no problem for a login that may write regardless.
  static const struct {
    const char* name;
    const char* setup;                  // the login and the server as the case has them
    const char* password;               // as written in app.ini
    std::vector<std::string> problems;  // none: the result line
  } kCases[] = {
      {"a farm's login",
       "GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE, ALTER ON feedhall2.* TO {user}",
       "`Pw-4711`",
       {}},
      {"rights on a database name pattern",
       "GRANT ALL PRIVILEGES ON `feedhall%`.* TO {user}",
       "`Pw-4711`",
       {}},
      {"EXECUTE through the default role",
       "GRANT SELECT, INSERT, UPDATE, DELETE, ALTER ON feedhall2.* TO {user};"
       "CREATE ROLE fb_role; GRANT EXECUTE ON feedhall2.* TO fb_role; GRANT fb_role TO {user};"
       "{default role}",
       "`Pw-4711`",
       {}},
      {"SELECT only",
       "GRANT SELECT ON feedhall2.* TO {user}",
       "`Pw-4711`",
       {"[E]  this login may not DELETE, INSERT on vdl_senddatarecipe, which senddatarecipe needs: "
        "GRANT DELETE, INSERT ON feedhall2.vdl_senddatarecipe TO 'fb_check'@'%'",
        "[E]  this login may not UPDATE, INSERT on feed, which senddatarecipe needs: GRANT UPDATE, "
        "INSERT ON feedhall2.feed TO 'fb_check'@'%'",
        "[E]  this login may not UPDATE, INSERT on feedtemplet, which senddatarecipe needs: GRANT "
        "UPDATE, INSERT ON feedhall2.feedtemplet TO 'fb_check'@'%'",
        "[E]  this login may not DELETE, INSERT on ftdetail, which senddatarecipe needs: GRANT "
        "DELETE, INSERT ON feedhall2.ftdetail TO 'fb_check'@'%'",
        "[E]  this login may not DELETE, INSERT on vdl_senddatafeed, which senddatafeed needs: "
        "GRANT DELETE, INSERT ON feedhall2.vdl_senddatafeed TO 'fb_check'@'%'",
        "[E]  this login may not DELETE, INSERT on vdl_feedgdailycost, which feedgdailycost needs: "
        "GRANT DELETE, INSERT ON feedhall2.vdl_feedgdailycost TO 'fb_check'@'%'",
        "[E]  this login may not UPDATE, INSERT on feedp, which feedgdailycost needs: GRANT "
        "UPDATE, INSERT ON feedhall2.feedp TO 'fb_check'@'%'",
        "[E]  procedure vdl_synfeeddata cannot be seen or run by this login, so senddatafeed "
        "fails: GRANT EXECUTE ON PROCEDURE "
        "feedhall2.vdl_synfeeddata TO 'fb_check'@'%'"}},
      {"no EXECUTE",
       "GRANT SELECT, INSERT, UPDATE, DELETE, ALTER ON feedhall2.* TO {user}",
       "`Pw-4711`",
       {"[E]  procedure vdl_synfeeddata cannot be seen or run by this login, so senddatafeed "
        "fails: GRANT EXECUTE ON PROCEDURE "
        "feedhall2.vdl_synfeeddata TO 'fb_check'@'%'"}},
      {"no ALTER before getstate",
       "GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE ON feedhall2.* TO {user};"
       "ALTER TABLE feedp DROP COLUMN vdlFeedpName",
       "`Pw-4711`",
       {"[E]  the mapping column feedp.vdlFeedpName is missing: run feedbridge -a getstate, which "
        "adds it",
        "[E]  getstate cannot add the mapping columns: this login may not ALTER their tables: "
        "GRANT ALTER ON feedhall2.feedp TO 'fb_check'@'%'"}},
      {"read-only server",
       "GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE, ALTER ON feedhall2.* TO {user};"
       "SET GLOBAL read_only = 1",
       "`Pw-4711`",
       {"[E]  the server does not let this login write (read_only = ON), so senddatarecipe, "
        "senddatafeed and feedgdailycost fail: set Host to the mixing system's writable server, or "
        "turn that setting off"}},
      {"read-only server, a login that may write anyway",
       "GRANT ALL PRIVILEGES ON *.* TO {user}; SET GLOBAL read_only = 1",
       "`Pw-4711`",
       {}},
  };
  for (const auto& c : kCases) {
    resetDatabase(true);
    // Rights add up on an existing login, and CREATE USER fails for one, so each case starts
    // without it.
    dropLogin();
    run(std::string("CREATE USER {user} IDENTIFIED BY 'Pw-4711';") + c.setup);
    bridge_.writeIni("[database]\nHost = " + testDbHost() + "\nUser = " + kUser +
                     "\nPassword = " + c.password + "\nFarmCode = F01\n");
    RunResult r = check();
    // Put back directly after the run, before anything is compared, so that the next case and its
    // database reset do not start on a server left read-only.
    saved_.restore();
    std::string log = normalizeLog(r.out);
    std::vector<std::string> expected = c.problems;
    if (expected.empty()) {
      EXPECT_TRUE(hasLine(log, "1")) << c.name << "\n" << log;
    } else {
      // Counted before the summary is added. The case with SELECT only lists eight findings, seven
      // for tables and one for the procedure, so its ninth line must read "[E]  fail 8 problems
      // found".
      const size_t n = expected.size();
      expected.push_back("[E]  fail " + std::to_string(n) +
                         (n == 1 ? " problem found" : " problems found"));
    }
    // Compares the complete list in order. For a case without problems both sides are empty, which
    // also rules out an unexpected error next to the result line.
    EXPECT_EQ(expected, errorLines(log)) << c.name << "\n" << log;
  }
  resetDatabase(true);
}

TEST_F(CheckLoginTest, PasswordCutAtACommentGetsTheBackticks) {
  // One login serves all the cases; what changes is how the password is written in app.ini. The
  // real one holds a #, so the unquoted form is cut off at it, the quoted case passes on Pw-4711,
  // which is wrong, and only the backticks deliver it whole.
  run("CREATE USER {user} IDENTIFIED BY 'Pw#4711'; GRANT ALL PRIVILEGES ON feedhall2.* TO {user}");
  static const struct {
    const char* password;  // as written in app.ini
    const char* mend;      // how the refusal ends; empty: accepted
  } kCases[] = {
      {"Pw#4711",
       "; the Password in app.ini holds # or ;, where the bridge cuts the value off as "
       "a comment: write it between backticks (Password = `...`)"},
      {"Wrong-4711",
       "; correct User and Password in app.ini; if they are right, the account may not log in "
       "from this PC (create it for this PC's address) or requires SSL, which the bridge does "
       "not use (ALTER USER ... REQUIRE NONE)"},
      // The reader drops quotes around a value.
      {"\"Pw-4711\"",
       "; the Password in app.ini is written between quotes, which the bridge drops: if they "
       "belong to the password, write it between backticks (Password = `...`)"},
      {"`Pw#4711`", ""},
  };
  for (const auto& c : kCases) {
    bridge_.writeIni("[database]\nHost = " + testDbHost() + "\nUser = " + kUser +
                     "\nPassword = " + c.password + "\nFarmCode = F01\n");
    RunResult r = check();
    std::vector<std::string> problems = errorLines(normalizeLog(r.out));
    // An empty ending marks the spelling that must be accepted, so there is no refusal to take
    // apart.
    if (*c.mend == '\0') {
      EXPECT_EQ(std::vector<std::string>{}, problems) << c.password;
      continue;
    }
    ASSERT_EQ(2u, problems.size()) << c.password << "\n" << r.out;
    EXPECT_EQ(0u, problems[0].find("[E]  the server refused the login: Error 1045: "))
        << problems[0];
    // The 22 is the length of " (using password: YES)" with its leading space. What comes before
    // it holds the client's address as the server saw it and varies; from there to the end of the
    // line is the advice, which has to match in full.
    EXPECT_EQ(c.mend, problems[0].substr(problems[0].find(" (using password: YES)") + 22))
        << c.password;
  }
}

// A server setting that the bridge's session keeps and that fails its
// statements is a problem exactly when a session set up as the bridge's
// sees it.
TEST_F(CheckServerSettingsTest, SettingsThatFailStatementsAsTheBridgeSeesThem) {
  // Whether the setting reaches the bridge's statements depends on what opening a connection does
  // to the session, so the test first asks a connection opened by the same code and derives the
  // expected result from the answer.
  sqlExec("SET GLOBAL sql_safe_updates = 1");
  std::unique_ptr<db::Connection> conn;
  Error e = db::Connection::open(testConnectParams(), &conn);
  saved_.restore();
  ASSERT_TRUE(e.ok()) << e.text();
  // Reads the session's value, not the global one: the global was put back above, but a session
  // keeps the value it was opened with.
  ASSERT_EQ(0, mysql_query(conn->handle(), "SELECT @@SESSION.sql_safe_updates"));
  MYSQL_RES* res = mysql_store_result(conn->handle());
  ASSERT_NE(nullptr, res);
  const bool kept = std::string(mysql_fetch_row(res)[0]) == "1";
  // A stored result belongs to the caller and has to be freed; the value was copied out before
  // this.
  mysql_free_result(res);

  // The setting was put back after the probe, so it has to be set again for the bridge's own
  // connection.
  sqlExec("SET GLOBAL sql_safe_updates = 1");
  RunResult r = check();
  saved_.restore();
  std::vector<std::string> problems = errorLines(normalizeLog(r.out));
  // Either outcome is fixed exactly: one finding with its summary if the session keeps the
  // setting, and no error line if opening the connection turns it off. A warning about a setting
  // that does no harm would fail the test.
  if (kept) {
    EXPECT_EQ((std::vector<std::string>{
                  "[E]  the server's sql_safe_updates is ON: the imports' UPDATE and DELETE "
                  "statements, which name no key, fail with Error 1175; set sql_safe_updates = "
                  "OFF on the server (SET GLOBAL and its option file)",
                  "[E]  fail 1 problem found"}),
              problems)
        << r.out;
  } else {
    EXPECT_EQ(std::vector<std::string>{}, problems) << r.out;
  }
}

TEST_F(CheckTest, StagingTableThatCannotRollBackIsANote) {
  // MyISAM has no transactions, so what an import has written there stays after a rollback. The
  // imports still work, which is why a note and the result line are expected.
  sqlExec("ALTER TABLE vdl_feedgdailycost ENGINE=MyISAM");
  RunResult r = check();
  EXPECT_EQ(std::string::npos, r.out.find("[E]")) << r.out;
  EXPECT_TRUE(hasLine(r.out,
                      "note: the imports write into tables that cannot roll back: "
                      "vdl_feedgdailycost (MyISAM); they work, but an import that fails half way "
                      "leaves what it wrote so far (ALTER TABLE ... ENGINE=InnoDB makes a table "
                      "transactional, where the mixing system allows it)"))
      << r.out;
  EXPECT_TRUE(hasLine(r.out, "1")) << r.out;
}

TEST_F(CheckTest, LargeTableWithoutAMergeIndexIsANote) {
  // Rows numbered 1..14400, to fill a table past the size the note starts at.
  const std::string numbers =
      " WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)"
      " SELECT (a.i - 1) * 120 + b.i AS i FROM n a, n b";
  // The feed cases show that the note needs both conditions: 1500 rows without the index give it,
  // 1500 rows with the index do not, and neither do 10 rows without it. An index serves if its
  // first column fits, so (FTID, FID) is enough although the note proposes (FTID, sort). "SELECT
  // 1" stands where a case changes nothing, since a statement is expected there.
  static const struct {
    const char* table;
    const char* sql;  // run before the rows go in
    const char* rows;
    const char* add;  // the note's mend; empty: no note
  } kCases[] = {
      {"feed", "ALTER TABLE feed DROP INDEX idx_feedcode", "1500",
       "ALTER TABLE feed ADD INDEX idx_feedcode (feedCode)"},
      {"feed", "SELECT 1", "1500", ""},  // the model's index
      {"feed", "ALTER TABLE feed DROP INDEX idx_feedcode", "10", ""},
      {"feedtemplet", "SELECT 1", "400",
       "ALTER TABLE feedtemplet ADD INDEX idx_code (feedtempletCode)"},
      // One of the three names the merges compare serves.
      {"feedtemplet", "ALTER TABLE feedtemplet ADD INDEX by_name (TNAME)", "400", ""},
      {"ftdetail", "ALTER TABLE ftdetail DROP INDEX idx_ftid", "1500",
       "ALTER TABLE ftdetail ADD INDEX idx_ftid_sort (FTID, sort)"},
      {"ftdetail", "ALTER TABLE ftdetail DROP INDEX idx_ftid, ADD INDEX by_template (FTID, FID)",
       "1500", ""},
      {"vdl_senddatarecipe", "ALTER TABLE vdl_senddatarecipe DROP INDEX idx_getdate", "14400",
       "ALTER TABLE vdl_senddatarecipe ADD INDEX idx_getdate (getDate)"},
  };
  // Templates filled in per case. The remainders spread the rows over repeated values: 1500 rows
  // of ftdetail make 75 templates of 20 rows each, and 14400 rows of vdl_senddatarecipe make 30
  // dates of 480 rows each.
  const std::map<std::string, std::string> fill = {
      {"feed",
       "INSERT INTO feed (feedCode, FNAME) SELECT CONCAT('F', i), 'Hay' FROM ({numbers}) r "
       "WHERE i <= {rows}"},
      {"feedtemplet",
       "INSERT INTO feedtemplet (TNAME) SELECT CONCAT('T', i) FROM ({numbers}) r "
       "WHERE i <= {rows}"},
      {"ftdetail",
       "INSERT INTO ftdetail (FTID, FID, sort) SELECT i % 75, i, i % 20 FROM "
       "({numbers}) r WHERE i <= {rows}"},
      {"vdl_senddatarecipe",
       "INSERT INTO vdl_senddatarecipe (getDate, getTime, RecipeCode, FeedCode) "
       "SELECT '2021-01-05' - INTERVAL i % 30 DAY, NOW(), 'R1', 'F1' FROM ({numbers}) r "
       "WHERE i <= {rows}"},
  };
  for (const auto& c : kCases) {
    const std::string context = std::string(c.table) + ", " + c.sql + ", " + c.rows + " rows";
    resetDatabase(true);
    // A copy, since the map is const and the placeholders are replaced in place. at() throws for a
    // table without a template, so a new table in the cases needs one here.
    std::string rows = fill.at(c.table);
    // 9 and 6 are the lengths of the two placeholders. Just the first occurrence is replaced, so a
    // template may hold each of them once.
    rows.replace(rows.find("{numbers}"), 9, numbers);
    rows.replace(rows.find("{rows}"), 6, c.rows);
    // The index is changed first, then the rows go in, and ANALYZE TABLE comes last so that the
    // server's statistics reflect the new rows; the note gives its count as "about" so many.
    sqlExec(std::string(c.sql) + ";" + rows + "; ANALYZE TABLE " + c.table);
    RunResult r = check();
    EXPECT_EQ(std::string::npos, r.out.find("[E]")) << context << "\n" << r.out;
    EXPECT_TRUE(hasLine(r.out, "1")) << context << "\n" << r.out;
    // The row count is left open because it need not be exact. The group captures the proposed
    // statement, which is compared separately.
    const std::regex note("\nnote: the table " + std::string(c.table) +
                          R"( holds about \d+ rows and no index of it begins with [^\n]*: they )"
                          R"(work, but take the longer the more rows it holds; a farm's )"
                          R"(administrator can add one: ([^\n]*)\n)");
    std::smatch found;
    const bool noted = std::regex_search(r.out, found, note);
    // Checks both directions: a note that is missing and one that should not be there. The
    // proposed statement is compared only if a note was found, as the group is empty otherwise.
    EXPECT_EQ(*c.add != '\0', noted) << context << "\n" << r.out;
    if (noted) {
      EXPECT_EQ(c.add, found[1].str()) << context;
    }
  }
  resetDatabase(true);
}

TEST_F(CheckTest, ChangesNothingAndLogsWhatItPrepares) {
  // Rows that a delete, a staging insert or a merge would change if any of
  // them ran: staged rows under today's date (the check's working date) and
  // a template marked deleted.
  sqlExec(
      "INSERT INTO vdl_senddatafeed (getDate, getTime, FeedCode, FeedName) "
      "VALUES (CURDATE(), NOW(), 'F9', 'Hay');"
      "INSERT INTO vdl_senddatarecipe (getDate, getTime, RecipeCode, RecipeName, FeedCode, "
      "FeedName) VALUES (CURDATE(), NOW(), 'R1', 'Cows', 'F9', 'Hay');"
      "INSERT INTO vdl_feedgdailycost (getDate, getTime, Group_Name, RealCowAmount) "
      "VALUES (CURDATE(), NOW(), 'Pen 1', 40);"
      "INSERT INTO feedtemplet (TNAME, isDelete) VALUES ('Old recipe', 1);");
  // Taken after the rows above are in and before the run, so that the run is the one thing between
  // the two states.
  const std::string before = databaseState();
  // Without ShowSqllog the entries looked for below would not be written.
  bridge_.writeIni(BridgeDir::iniFor("FarmCode = F01\nShowSqllog = true\n"));
  RunResult r = check();
  EXPECT_EQ(before, databaseState());
  EXPECT_EQ(std::string::npos, r.out.find("[E]")) << r.out;
  ASSERT_GE(r.out.size(), 2u);
  EXPECT_EQ("\n1\n", r.out.substr(r.out.size() - 3));
  // Each prepared statement has its SQL log entry, without arguments and
  // labelled as not run.
  for (std::string_view sql :
       {imports::kFeedDeleteSql, imports::kRecipeDeleteSql, imports::kPenGroupDeleteSql}) {
    // The texts come from the constants of the imports and so follow a change to them. The "[]"
    // shows that no arguments were bound, and the label sets the entry apart from that of a
    // statement that ran.
    EXPECT_NE(std::string::npos,
              maskedSqlLog(r.out).find("<prepared, not run: " + std::string(sql) + " []\n"))
        << sql << "\n"
        << r.out;
  }
  EXPECT_NE(std::string::npos, r.out.find("[SQL] prepared, not run: call vdl_synfeeddata(?) []"))
      << r.out;
  // Adding mapping columns is the work of getstate; check reports on them without preparing or
  // logging such a statement.
  EXPECT_EQ(std::string::npos, r.out.find("ALTER TABLE")) << r.out;
}

}  // namespace
}  // namespace feedbridge::test
