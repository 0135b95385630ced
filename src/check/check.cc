#include "check/check.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "check/findings.h"
#include "db/connection.h"
#include "db/engine.h"
#include "db/prepare.h"
#include "db/query.h"
#include "exports/queries.h"
#include "imports/staging.h"
#include "imports/statements.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/log.h"
#include "setting/ini.h"
#include "setting/setting.h"

namespace feedbridge::check {

namespace {

// Server and PC clocks further apart than this give staged rows a getTime
// that the farm would not recognise as the time of the import.
constexpr int64_t kClockTolerance = 60;

constexpr std::string_view kProcedure = "vdl_synfeeddata";

// The procedure and its arguments; no row when it does not exist, one row
// with an empty mode when it takes no argument.
constexpr std::string_view kProcedureQuery =
    "SELECT p.PARAMETER_MODE FROM information_schema.ROUTINES r\n"
    "LEFT JOIN information_schema.PARAMETERS p ON p.SPECIFIC_SCHEMA = r.ROUTINE_SCHEMA\n"
    "AND p.SPECIFIC_NAME = r.SPECIFIC_NAME AND p.ROUTINE_TYPE = r.ROUTINE_TYPE\n"
    "AND p.ORDINAL_POSITION > 0\n"
    "WHERE r.ROUTINE_SCHEMA = DATABASE() AND r.ROUTINE_NAME = 'vdl_synfeeddata'\n"
    "AND r.ROUTINE_TYPE = 'PROCEDURE'";

constexpr std::string_view kServerQuery =
    "SELECT VERSION(), @@version_comment, @@GLOBAL.sql_mode, @@max_allowed_packet,\n"
    "UNIX_TIMESTAMP(), TIMESTAMPDIFF(MINUTE, UTC_TIMESTAMP(), NOW())";

// What the check has found so far: plain lines for what is in order, error
// log lines for problems, counted for the summary.
class Report {
 public:
  void line(const std::string& text) { platform::writeStdout(text + "\n"); }
  void problem(const std::string& message) {
    logError(message);
    ++problems_;
  }
  int problems() const { return problems_; }

 private:
  int problems_ = 0;
};

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string orNotSet(const std::string& value) { return value.empty() ? "not set" : value; }

void checkKeys(const setting::IniFile& file, Report& report) {
  const setting::IniSection* section = file.findSection("database");
  if (section == nullptr) {
    std::string meant = sectionMeantAsDatabase(file);
    report.problem("app.ini has no section [database], so none of its keys is read: " +
                   (meant.empty()
                        ? std::string("put the line [database] above Host, User and Password")
                        : "write the line [" + meant + "] exactly as [database]"));
    return;
  }
  for (const setting::IniKey& key : section->keys()) {
    if (isKnownKey(key.name)) continue;
    std::string_view meant = closestKnownKey(key.name);
    // A name such as "Password secret" holds a password cut at a ":" in it.
    std::string text = "app.ini [database]: the key " + setting::maskSecretKeyLine(key.name) +
                       " is not one the bridge reads";
    if (meant.empty()) {
      text += ": remove it or correct its name";
    } else if (equalIgnoringCase(key.name, meant)) {
      text += " (key names are case-sensitive): write it as " + std::string(meant);
    } else {
      text += ": did you mean " + std::string(meant) + "?";
    }
    report.problem(text);
  }
}

void checkEncoding(const std::string& path, Report& report) {
  platform::File in;
  std::string bytes;
  Error e = platform::File::openForReading(path, &in);
  if (e.ok()) e = in.readAll(&bytes);
  if (!e.ok() && e.text() != "EOF") {
    report.problem("app.ini cannot be read again: " + e.text());
    return;
  }
  if (startsAsUtf16(bytes)) {
    report.problem(
        "app.ini is saved as UTF-16 (\"Unicode\"): save it again with the encoding UTF-8");
    return;
  }
  if (size_t line = firstNonUtf8Line(bytes); line != 0) {
    report.problem("app.ini is not UTF-8 (line " + std::to_string(line) +
                   "), so FarmCode and other values reach the bridge garbled: save it again "
                   "with the encoding UTF-8");
  }
}

void checkSettings(std::string_view version, Report& report) {
  report.line("feedbridge " + std::string(version));
  const std::string path = setting::CurrentPath + "app.ini";
  report.line(setting::CurrentPath.empty() ? "settings: app.ini in the working directory"
                                           : "settings: " + path);

  const setting::Database& s = setting::DatabaseSetting;
  std::string host;
  unsigned port = 0;
  Error bad = db::splitAddress(s.Host, &host, &port);
  // The record holds Host with the port appended; an empty Host leaves ":port".
  if (!bad.ok()) {
    report.problem("Host " + s.Host + " cannot be used: " + bad.text());
  } else if (startsWith(s.Host, ":")) {
    report.line("Host: not set: this PC (" + host + ", port " + std::to_string(port) + ")");
  } else {
    report.line("Host: " + host + " (port " + std::to_string(port) + ")");
    // One colon is a port written into Host (several would be an IPv6
    // address): the bridge appends its own, so the server's name is lost.
    if (std::count(host.begin(), host.end(), ':') == 1) {
      report.problem("Host " + host + " holds a port, and the bridge always adds port " +
                     std::to_string(port) +
                     " itself: write Host = " + host.substr(0, host.find(':')));
    }
  }
  report.line("User: " + orNotSet(s.User));
  report.line(std::string("Password: ") + (s.Password.empty() ? "not set" : "set (not shown)"));
  report.line("FarmCode: " + orNotSet(s.FarmCode));

  setting::IniFile file;
  Error e = setting::loadSettingsFile(path, &file);
  if (!e.ok()) {
    report.problem("app.ini cannot be read again: " + e.text());
  } else {
    checkKeys(file, report);
  }
  checkEncoding(path, report);
}

// Opens one connection as every action does. Returns whether the database
// can be worked with.
bool checkServer(db::Engine* engine, Report& report) {
  const std::string& name = setting::DatabaseSetting.Name;
  std::unique_ptr<db::Connection> conn;
  Error e = engine ? engine->acquire(&conn) : Error("database engine not set up");
  if (e.ok()) {
    engine->release(std::move(conn));
    report.line("server: reached, login accepted");
    report.line("database " + name + ": present");
    return true;
  }
  // The server checks the login before the database, so an unknown database
  // means that the login itself was accepted.
  const unsigned code = e.code();
  if (code == 1049) {
    report.line("server: reached, login accepted");
    report.problem("database " + name + " does not exist on this server: " + e.text() +
                   "; install the mixing system's database here, or set Host to the server "
                   "that holds it");
  } else if (code == 1045 || code == 1698) {
    report.problem("the server refused the login: " + e.text() +
                   "; correct User and Password in app.ini");
  } else if (code == 1044) {
    report.problem("the login has no access to the database " + name + ": " + e.text() +
                   "; grant User the rights on " + name + " on the server");
  } else if (code != 0 && db::isServerError(code)) {
    report.problem("the server refused the connection: " + e.text());
  } else {
    report.problem("the server cannot be reached: " + e.text() +
                   "; check Host, that the server runs and listens on port 3326, and the "
                   "network in between");
  }
  report.line("skipped: the statements, the procedure and the server's settings (no database)");
  return false;
}

struct ActionStatement {
  std::string label;
  std::string_view sql;
};

struct ActionStatements {
  std::string_view action;
  std::vector<ActionStatement> statements;
};

ActionStatements importStatements(std::string_view action, std::string_view deleteSql,
                                  std::string_view stagingSql,
                                  std::span<const imports::MergeStatement> merges) {
  ActionStatements a{
      action, {{"delete of the date's staged rows", deleteSql}, {"staging insert", stagingSql}}};
  for (size_t i = 0; i < merges.size(); ++i) {
    a.statements.push_back(
        {"merge " + std::to_string(i + 1) + ": " + statementLabel(merges[i].sql), merges[i].sql});
  }
  return a;
}

// Every statement of the six data actions. getstate's ALTER statements are
// left out: the mapping columns they add show through the statements that
// use them.
std::vector<ActionStatements> statementsOfTheActions() {
  return {
      {"getdata", {{"export query", exports::kPenFeedingQuery}}},
      {"getdatamix", {{"export query", exports::kMixingQuery}}},
      {"getdataresi", {{"export query", exports::kLeftoverQuery}}},
      importStatements("senddatarecipe", imports::kRecipeDeleteSql, imports::kRecipeStagingInsert,
                       imports::recipeMerges()),
      importStatements("senddatafeed", imports::kFeedDeleteSql, imports::kFeedStagingInsert,
                       imports::feedMerges()),
      importStatements("feedgdailycost", imports::kPenGroupDeleteSql,
                       imports::kPenGroupStagingInsert, imports::penGroupMerges()),
  };
}

void checkStatements(db::Engine& engine, Report& report) {
  for (const ActionStatements& action : statementsOfTheActions()) {
    size_t prepared = 0;
    for (const ActionStatement& statement : action.statements) {
      Error e = db::prepareStatement(engine, statement.sql);
      if (e.ok()) {
        ++prepared;
      } else {
        report.problem("statement of " + std::string(action.action) + " (" + statement.label +
                       ") cannot be prepared: " + e.text());
      }
    }
    const size_t total = action.statements.size();
    report.line("statements of " + std::string(action.action) + ": " +
                (prepared == total ? std::to_string(total)
                                   : std::to_string(prepared) + " of " + std::to_string(total)) +
                " prepared");
  }
}

void checkProcedure(db::Engine& engine, Report& report) {
  const std::string procedure(kProcedure);
  db::QueryResult rows;
  Error e = db::query(engine, kProcedureQuery, {}, &rows);
  if (!e.ok()) {
    report.problem("procedure " + procedure + " cannot be looked up: " + e.text());
    return;
  }
  const size_t count = rows.rowCount();
  if (count == 0) {
    report.problem("procedure " + procedure + " does not exist in " +
                   setting::DatabaseSetting.Name +
                   ": senddatafeed calls it; install it with the mixing system's database");
    return;
  }
  const size_t arguments = count == 1 && rows.value(0, 0).empty() ? 0 : count;
  if (arguments != 1) {
    report.problem("procedure " + procedure + " takes " + std::to_string(arguments) +
                   " arguments: senddatafeed calls it with one, the working date; install "
                   "the version of the mixing system's database that takes one");
    return;
  }
  if (rows.value(0, 0) != "IN") {
    report.problem("procedure " + procedure + " has an " + rows.value(0, 0) +
                   " argument: senddatafeed passes the working date in; install the version "
                   "that takes an IN argument");
    return;
  }
  report.line("procedure " + procedure + ": present, 1 argument");
}

void checkServerSettings(db::Engine& engine, Report& report) {
  db::QueryResult rows;
  Error e = db::query(engine, kServerQuery, {}, &rows);
  const platform::LocalTime pc = platform::localNow();
  if (!e.ok() || rows.rowCount() != 1) {
    report.problem("the server's settings cannot be read: " +
                   (e.ok() ? std::string("no row") : e.text()));
    return;
  }
  const std::string& version = rows.value(0, 0);
  const std::string& comment = rows.value(0, 1);
  report.line("server: " + version + (comment.empty() ? "" : " (" + comment + ")"));

  std::vector<std::string_view> flags = modeFlagsTurnedOff(rows.value(0, 2));
  std::string flagList;
  for (std::string_view flag : flags) {
    if (!flagList.empty()) flagList += ",";
    flagList.append(flag);
  }
  report.line("SQL mode: the bridge turns off for its sessions: " +
              (flagList.empty() ? std::string("none") : flagList));
  report.line("max_allowed_packet: " + rows.value(0, 3) +
              " bytes (the largest record an import can stage)");

  // The clocks are compared in UTC, so that a zone difference and a clock
  // that is wrong show as what they are.
  const int64_t serverUtc = std::atoll(rows.value(0, 4).c_str());
  const int serverOffset = std::atoi(rows.value(0, 5).c_str());
  const int pcOffsetSeconds =
      platform::localUtcOffsetAt(pc.year, pc.month, pc.day, pc.hour, pc.minute, pc.second);
  const int pcOffset = pcOffsetSeconds / 60;
  const int64_t pcUtc =
      civilSeconds(pc.year, pc.month, pc.day, pc.hour, pc.minute, pc.second) - pcOffsetSeconds;
  const int64_t difference = serverUtc - pcUtc;
  const int64_t magnitude = difference < 0 ? -difference : difference;
  if (magnitude <= kClockTolerance && serverOffset == pcOffset) {
    report.line("clock: server and this PC agree (difference " + std::to_string(magnitude) +
                " s, both " + utcOffsetText(pcOffset) + ")");
    return;
  }
  report.line("clock: server " + utcOffsetText(serverOffset) + ", this PC " +
              utcOffsetText(pcOffset) + ", difference " + std::to_string(magnitude) + " s");
  if (magnitude > kClockTolerance) {
    report.problem("the server's clock is " + std::to_string(magnitude) + " s " +
                   (difference > 0 ? "ahead of" : "behind") +
                   " this PC's, and staged rows get the server's time (getTime): set the "
                   "clock of the wrong one");
  }
  if (serverOffset != pcOffset) {
    report.problem("the server's time zone is " + utcOffsetText(serverOffset) + ", this PC's " +
                   utcOffsetText(pcOffset) +
                   ", and staged rows get the server's time (getTime): set the server's "
                   "time_zone to this PC's zone");
  }
}

}  // namespace

Error check(std::string_view version) {
  Report report;
  checkSettings(version, report);
  db::Engine* engine = db::engine();
  if (checkServer(engine, report)) {
    checkStatements(*engine, report);
    checkProcedure(*engine, report);
    checkServerSettings(*engine, report);
  }
  const int n = report.problems();
  if (n == 0) return Error();
  return Error(std::to_string(n) + (n == 1 ? " problem found" : " problems found"));
}

}  // namespace feedbridge::check
