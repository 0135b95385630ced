#include "check/check.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "check/findings.h"
#include "check/merge_indexes.h"
#include "db/batch_runs.h"
#include "db/connection.h"
#include "db/engine.h"
#include "db/errors.h"
#include "db/prepare.h"
#include "db/query.h"
#include "db/sql_text.h"
#include "exchange/documents.h"
#include "exports/queries.h"
#include "imports/staging.h"
#include "imports/statements.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "schema/getstate.h"
#include "setting/ini.h"
#include "setting/setting.h"

namespace feedbridge::check {

namespace {

// Server and PC clocks further apart than this give staged rows a getTime
// that the farm would not recognise as the time of the import.
constexpr int64_t kClockTolerance = 60;

// The procedure and its arguments; no row when this login cannot see it,
// one row with an empty mode when it takes no argument.
constexpr std::string_view kProcedureQuery =
    "SELECT p.PARAMETER_MODE, r.DEFINER, r.SECURITY_TYPE, LOWER(p.DATA_TYPE),\n"
    "IFNULL(p.CHARACTER_MAXIMUM_LENGTH, 0), p.DTD_IDENTIFIER FROM information_schema.ROUTINES r\n"
    "LEFT JOIN information_schema.PARAMETERS p ON p.SPECIFIC_SCHEMA = r.ROUTINE_SCHEMA\n"
    "AND p.SPECIFIC_NAME = r.SPECIFIC_NAME AND p.ROUTINE_TYPE = r.ROUTINE_TYPE\n"
    "AND p.ORDINAL_POSITION > 0\n"
    "WHERE r.ROUTINE_SCHEMA = DATABASE() AND r.ROUTINE_NAME = ?\n"
    "AND r.ROUTINE_TYPE = 'PROCEDURE'";

// Server settings that stop the bridge's statements or change what they
// store, read in a session set up as the bridge's own: whatever the
// connection's set-up statement pins has its harmless value there, so only
// what the bridge leaves to the server can show. The read-only settings
// follow in kReadOnlySettings.
struct HarmfulSetting {
  std::string_view variable;
  bool (*harmful)(std::string_view value);
  std::string_view effect;
  std::string_view mend;
};
bool isOn(std::string_view value) { return value != "OFF" && value != "0" && !value.empty(); }
bool isOff(std::string_view value) { return !isOn(value); }
bool storesEmptyAsNull(std::string_view mode) {
  return ("," + std::string(mode) + ",").find(",EMPTY_STRING_IS_NULL,") != std::string::npos;
}
constexpr HarmfulSetting kHarmfulSettings[] = {
    {"sql_safe_updates", isOn,
     "the imports' UPDATE and DELETE statements, which name no key, fail with Error 1175",
     "set sql_safe_updates = OFF on the server (SET GLOBAL and its option file)"},
    {"sql_big_selects", isOff,
     "a statement that the server expects to examine more than max_join_size rows fails with "
     "Error 1104",
     "set sql_big_selects = ON on the server, or max_join_size back to its default"},
    {"sql_mode", storesEmptyAsNull, "the imports stage empty values as NULL (EMPTY_STRING_IS_NULL)",
     "take EMPTY_STRING_IS_NULL out of the server's sql_mode"},
};

// Settings that make the server refuse every write; read_only alone spares
// a login with the right to write anyway.
constexpr std::string_view kReadOnlySettings[] = {
    "read_only", "super_read_only", "innodb_read_only", "transaction_read_only", "tx_read_only",
};

// Server error codes that the check words a mend for.
constexpr int kMustChangePassword = 1820;       // an expired password, in the server's sandbox
constexpr int kProcedureMissing = 1305;         // MySQL prepares a CALL of a missing procedure so
constexpr int kMustChangePasswordLogin = 1862;  // ... refused at login
constexpr int kAccountLocked = 4151;            // MariaDB
constexpr int kAccountLockedMySql = 3118;
constexpr int kTooManyConnections = 1040;

constexpr std::string_view kServerQuery =
    "SELECT VERSION(), @@version_comment, @@GLOBAL.sql_mode, @@max_allowed_packet,\n"
    "UNIX_TIMESTAMP(), TIMESTAMPDIFF(MINUTE, UTC_TIMESTAMP(), NOW())";

// What the check has found so far: plain lines for what is in order, notes
// for what works but is worth knowing, error log lines for problems,
// counted for the summary.
// Every line carries settings values or server error texts, so each is
// shown as a value: no control character of theirs starts a line.
class Report {
 public:
  void line(const std::string& text) { platform::writeStdout(logValue(text) + "\n"); }
  void note(const std::string& text) { line("note: " + text); }
  void problem(const std::string& message) {
    logError(logValue(message));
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

std::string joined(const std::vector<std::string>& items, std::string_view separator = ", ") {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += separator;
    text += item;
  }
  return text;
}

// The name of the procedure that the feed import calls, taken from the
// call itself ("call vdl_synfeeddata(?)").
std::string procedureName() {
  return std::string(db::statementTarget(imports::feedMerges().back().sql));
}

// What the settings gave, for the findings that need them later.
struct SettingsSeen {
  std::string iniBytes;
  unsigned port = 0;
};

void checkKeys(const setting::IniFile& file, unsigned port, Report& report) {
  const setting::IniSection* section = file.findSection("database");
  if (section == nullptr) {
    std::string meant = sectionMeantAsDatabase(file);
    report.problem("app.ini has no section [database], so none of its keys is read: " +
                   (meant.empty()
                        ? std::string("put the line [database] above Host, User and Password")
                        : "write the line [" + meant + "] exactly as [database]"));
    return;
  }
  // A key the bridge does not read changes nothing: a note, whatever it
  // says. What it was meant to set shows in its own finding (FarmCode).
  for (const setting::IniKey& key : section->keys()) {
    if (isKnownKey(key.name)) continue;
    std::string_view meant = closestKnownKey(key.name);
    std::string_view fixed = fixedSettingNamedBy(key.name);
    // A name such as "Password secret" holds a password cut at a ":" in it.
    std::string text = "app.ini [database]: the key " + setting::maskSecretKeyLine(key.name) +
                       " is not one the bridge reads";
    if (fixed == "port") {
      text += ": it always uses port " + std::to_string(port) + " of Host";
    } else if (fixed == "database") {
      text += ": it always uses the database " + setting::DatabaseSetting.Name;
    } else if (meant.empty()) {
      text += ": remove it or correct its name";
    } else if (platform::equalsIgnoringAsciiCase(key.name, meant)) {
      text += " (key names are case-sensitive): write it as " + std::string(meant);
    } else {
      text += ": did you mean " + std::string(meant) + "?";
    }
    report.note(text);
  }
}

void checkEncoding(const std::string& path, SettingsSeen& seen, Report& report) {
  platform::File in;
  std::string& bytes = seen.iniBytes;
  Error e = platform::File::openForReading(path, &in);
  if (e.ok()) e = in.readAll(&bytes);
  if (!e.ok() && !platform::isEndOfFile(e)) {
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

SettingsSeen checkSettings(std::string_view version, Report& report) {
  SettingsSeen seen;
  report.line("feedbridge " + std::string(version));
  const std::string path = setting::CurrentPath + "app.ini";
  report.line(setting::CurrentPath.empty() ? "settings: app.ini in the working directory"
                                           : "settings: " + path);

  const setting::Database& s = setting::DatabaseSetting;
  std::string host;
  Error bad = db::splitAddress(s.Host, &host, &seen.port);
  const std::string port = std::to_string(seen.port);
  // The record holds Host with the port appended; an empty Host leaves ":port".
  if (!bad.ok()) {
    report.problem("Host " + s.Host + " cannot be used: " + bad.text());
  } else if (startsWith(s.Host, ":")) {
    report.line("Host: not set: this PC (" + host + ", port " + port + ")");
  } else {
    report.line("Host: " + host + " (port " + port + ")");
    // One colon is a port written into Host (several would be an IPv6
    // address): the bridge appends its own, so the server's name is lost.
    if (std::count(host.begin(), host.end(), ':') == 1) {
      report.problem("Host " + host + " holds a port, and the bridge always adds port " + port +
                     " itself: write Host = " + host.substr(0, host.find(':')));
    }
  }
  report.line("User: " + orNotSet(s.User));
  report.line(std::string("Password: ") + (s.Password.empty() ? "not set" : "set (not shown)"));
  report.line("FarmCode: " + orNotSet(s.FarmCode));
  if (s.FarmCode.empty()) {
    report.problem(
        "FarmCode is not set, and every export writes it into its head and into each record: "
        "add FarmCode = <this farm's code> to [database] in app.ini");
  }

  setting::IniFile file;
  Error e = setting::loadSettingsFile(path, &file);
  if (!e.ok()) {
    report.problem("app.ini cannot be read again: " + e.text());
  } else {
    checkKeys(file, seen.port, report);
  }
  checkEncoding(path, seen, report);
  return seen;
}

// Opens one connection as every action does. Returns whether the database
// can be worked with.
bool checkServer(db::Engine* engine, const SettingsSeen& seen, Report& report) {
  const std::string& name = setting::DatabaseSetting.Name;
  std::unique_ptr<db::Connection> conn;
  Error e = engine ? engine->acquire(&conn) : db::noEngine();
  if (e.ok()) {
    engine->release(std::move(conn));
    report.line("server: reached, login accepted");
    report.line("database " + name + ": present");
    return true;
  }
  // The server checks the login before the database, so an unknown database
  // means that the login itself was accepted.
  if (db::isUnknownDatabase(e)) {
    report.line("server: reached, login accepted");
    report.problem("database " + name + " does not exist on this server: " + e.text() +
                   "; install the mixing system's database here, or set Host to the server "
                   "that holds it");
  } else if (e.code() == kAccountLocked || e.code() == kAccountLockedMySql) {
    report.problem("the server refused the login: " + e.text() +
                   "; the account is locked: ALTER USER '" + setting::DatabaseSetting.User +
                   "'@'<its host>' ACCOUNT UNLOCK");
  } else if (e.code() == kMustChangePassword || e.code() == kMustChangePasswordLogin) {
    report.problem("the server refused the login: " + e.text() +
                   "; its password has expired: set a new one (ALTER USER '" +
                   setting::DatabaseSetting.User +
                   "'@'<its host>' IDENTIFIED BY '...') and write it into app.ini");
  } else if (e.code() == kTooManyConnections) {
    report.problem("the server has no free connection (" + e.text() +
                   "): run the bridge again later, or raise the server's max_connections");
  } else if (db::isLoginRefused(e)) {
    std::string hint;
    if (passwordCutAtComment(seen.iniBytes)) {
      hint =
          "; the Password in app.ini holds # or ;, where the bridge cuts the value off as a "
          "comment: write it between backticks (Password = `...`)";
    } else if (passwordQuotesDropped(seen.iniBytes)) {
      hint =
          "; the Password in app.ini is written between quotes, which the bridge drops: if "
          "they belong to the password, write it between backticks (Password = `...`)";
    } else {
      hint =
          "; correct User and Password in app.ini; if they are right, the account may "
          "not log in from this PC (create it for this PC's address) or requires SSL, which "
          "the bridge does not use (ALTER USER ... REQUIRE NONE)";
    }
    report.problem("the server refused the login: " + e.text() + hint);
  } else if (db::isDatabaseDenied(e)) {
    report.problem("the login has no access to the database " + name + ": " + e.text() +
                   "; grant User the rights on " + name + " on the server");
  } else if (e.origin() == Error::Origin::kServer) {
    report.problem("the server refused the connection: " + e.text());
  } else {
    report.problem("the server cannot be reached: " + e.text() +
                   "; check Host, that the server runs and listens on port " +
                   std::to_string(seen.port) + ", and the network in between");
  }
  report.line("skipped: the statements, the procedure and the server's settings (no database)");
  return false;
}

// A column as information_schema.COLUMNS describes it.
struct ColumnSeen {
  std::string table;
  std::string column;
  std::string type;     // DATA_TYPE, lower case
  std::string charset;  // empty for a column that holds no text
  size_t length = 0;    // characters; 0 when the type has no such length
  bool nullable = true;
  bool hasDefault = true;
  bool autoIncrement = false;
  bool generated = false;
};

// A table or view, with its engine (empty for a view) and whether that
// engine can roll back.
struct TableSeen {
  std::string name;
  std::string engine;
  bool rollsBack = false;
};

// The login and the server as the later findings need them.
struct ServerSeen {
  std::string version;
  std::string login;  // 'user'@'host', as a GRANT names it
  Grants grants;
  std::map<std::string, std::string> variables;  // session values by name
  std::set<std::string> missingColumns;          // "table.column"
  std::vector<TableSeen> tables;
  std::vector<ColumnSeen> columns;
  std::vector<std::string> readOnly;  // "read_only = ON": settings that stop this login's writes
  // Views whose DEFINER account is known not to exist: "view (definer)".
  std::map<std::string, std::string> viewsWithoutDefiner;
  // How the server took the procedure's CALL when preparing it: MySQL looks
  // the procedure up then, MariaDB only when it runs.
  std::string activeRole;     // CURRENT_ROLE(); empty for none
  std::string procedureBody;  // empty when this login cannot see it
  bool callPrepared = false;
  int callRefusal = 0;  // the error code when it was refused
};

const TableSeen* findTable(const ServerSeen& seen, std::string_view name) {
  for (const TableSeen& t : seen.tables) {
    if (platform::equalsIgnoringAsciiCase(t.name, name)) return &t;
  }
  return nullptr;
}

const ColumnSeen* findColumn(const ServerSeen& seen, std::string_view table,
                             std::string_view column) {
  for (const ColumnSeen& c : seen.columns) {
    if (platform::equalsIgnoringAsciiCase(c.table, table) &&
        platform::equalsIgnoringAsciiCase(c.column, column)) {
      return &c;
    }
  }
  return nullptr;
}

bool isStrict(const ServerSeen& seen) {
  auto it = seen.variables.find("sql_mode");
  return it != seen.variables.end() &&
         (it->second.find("STRICT_TRANS_TABLES") != std::string::npos ||
          it->second.find("STRICT_ALL_TABLES") != std::string::npos);
}

// Reads the login's grants, with those of its active roles where the
// server lists them apart (MySQL; MariaDB's own list holds them already).
Error readGrants(db::Engine& engine, const std::string& version, Grants* grants,
                 std::string* activeRole) {
  db::QueryResult rows;
  Error e = db::query(engine, "SHOW GRANTS", {}, &rows);
  if (!e.ok()) return e;
  for (size_t i = 0; i < rows.rowCount(); ++i) grants->add(rows.value(i, 0));
  db::QueryResult roles;
  // Servers without roles refuse the function: the grants above are all. A
  // failure on the way (a lost connection) is a failure like any other.
  Error asked = db::query(engine, "SELECT IFNULL(CURRENT_ROLE(), '')", {}, &roles);
  if (!asked.ok() && asked.origin() != Error::Origin::kServer) return asked;
  if (!asked.ok() || roles.rowCount() != 1) return Error();
  const std::string active = roles.value(0, 0);
  if (active.empty() || active == "NONE") return Error();
  *activeRole = active;
  if (db::isMariaDb(version)) return Error();
  rows = db::QueryResult();
  e = db::query(engine, "SHOW GRANTS FOR CURRENT_USER() USING " + active, {}, &rows);
  if (!e.ok()) return e;
  for (size_t i = 0; i < rows.rowCount(); ++i) grants->add(rows.value(i, 0));
  return Error();
}

// The tables of the database and their columns, as the server describes
// them to this login.
Error readTables(db::Engine& engine, ServerSeen& seen) {
  db::QueryResult rows;
  Error e = db::query(engine, db::kTableEnginesQuery, {}, &rows);
  if (!e.ok()) return e;
  for (size_t i = 0; i < rows.rowCount(); ++i) {
    seen.tables.push_back({rows.value(i, 1), rows.value(i, 2), rows.value(i, 0) == "YES"});
  }
  rows = db::QueryResult();
  if (db::query(engine,
                "SELECT IFNULL(ROUTINE_DEFINITION, '') FROM information_schema.ROUTINES\n"
                "WHERE ROUTINE_SCHEMA = DATABASE() AND ROUTINE_NAME = ?",
                {procedureName()}, &rows)
          .ok() &&
      rows.rowCount() == 1) {
    seen.procedureBody = rows.value(0, 0);
  }
  // A view runs with its definer's rights: one whose account is gone fails
  // every statement that reads it. A login that may not read the accounts
  // learns nothing here.
  rows = db::QueryResult();
  if (db::query(engine,
                "SELECT v.TABLE_NAME, v.DEFINER FROM information_schema.VIEWS v\n"
                "WHERE v.TABLE_SCHEMA = DATABASE() AND v.SECURITY_TYPE = 'DEFINER'\n"
                "AND NOT EXISTS (SELECT 1 FROM mysql.user u\n"
                "WHERE CONCAT(u.User, '@', u.Host) = v.DEFINER)",
                {}, &rows)
          .ok()) {
    for (size_t i = 0; i < rows.rowCount(); ++i) {
      seen.viewsWithoutDefiner[rows.value(i, 0)] = rows.value(i, 1);
    }
  }
  rows = db::QueryResult();
  e = db::query(
      engine,
      "SELECT TABLE_NAME, COLUMN_NAME, LOWER(DATA_TYPE), IFNULL(CHARACTER_SET_NAME, ''),\n"
      "IFNULL(CHARACTER_MAXIMUM_LENGTH, 0), IS_NULLABLE, COLUMN_DEFAULT IS NOT NULL,\n"
      "LOWER(EXTRA), IFNULL(GENERATION_EXPRESSION, '') <> ''\n"
      "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()",
      {}, &rows);
  if (!e.ok()) return e;
  for (size_t i = 0; i < rows.rowCount(); ++i) {
    ColumnSeen c;
    c.table = rows.value(i, 0);
    c.column = rows.value(i, 1);
    c.type = rows.value(i, 2);
    c.charset = rows.value(i, 3);
    c.length = std::strtoull(rows.value(i, 4).c_str(), nullptr, 10);
    c.nullable = rows.value(i, 5) == "YES";
    c.hasDefault = rows.value(i, 6) == "1";
    c.autoIncrement = rows.value(i, 7).find("auto_increment") != std::string::npos;
    c.generated = rows.value(i, 8) == "1";
    seen.columns.push_back(std::move(c));
  }
  return Error();
}

// Reads what the later findings need; false when the server does not
// answer (then reported).
bool readServer(db::Engine& engine, ServerSeen& seen, Report& report) {
  db::QueryResult rows;
  Error e = db::query(engine, "SELECT VERSION(), CURRENT_USER()", {}, &rows);
  if (e.ok() && rows.rowCount() == 1) {
    seen.version = rows.value(0, 0);
    const std::string& user = rows.value(0, 1);
    const size_t at = user.rfind('@');
    seen.login = at == std::string::npos
                     ? "'" + user + "'"
                     : "'" + user.substr(0, at) + "'@'" + user.substr(at + 1) + "'";
    e = readGrants(engine, seen.version, &seen.grants, &seen.activeRole);
  }
  std::string names;
  for (const HarmfulSetting& h : kHarmfulSettings) names += ",'" + std::string(h.variable) + "'";
  for (std::string_view v : kReadOnlySettings) names += ",'" + std::string(v) + "'";
  rows = db::QueryResult();
  if (e.ok()) {
    e = db::query(engine, "SHOW VARIABLES WHERE Variable_name IN (" + names.substr(1) + ")", {},
                  &rows);
  }
  for (size_t i = 0; e.ok() && i < rows.rowCount(); ++i) {
    seen.variables[rows.value(i, 0)] = rows.value(i, 1);
  }
  if (e.ok()) e = readTables(engine, seen);
  if (!e.ok()) {
    if (e.code() == kMustChangePassword) {
      report.problem(
          "the server accepts the login but runs none of its statements until its "
          "password is changed (" +
          e.text() + "): set a new password, ALTER USER " +
          (seen.login.empty() ? "<User>" : seen.login) +
          " IDENTIFIED BY '...', and write it into app.ini");
      return false;
    }
    report.problem("the login's grants and the server's settings cannot be read: " + e.text());
    return false;
  }
  return true;
}

// The mapping columns: one finding for all that are missing, and one when
// getstate could not add them.
void checkMappingColumns(ServerSeen& seen, Report& report) {
  std::vector<std::string> missing;
  std::vector<std::string> notAlterable;
  for (const schema::MappingColumn& m : schema::kMappingColumns) {
    // A missing table has its own finding.
    if (findTable(seen, m.table) == nullptr || findColumn(seen, m.table, m.column) != nullptr) {
      continue;
    }
    const std::string name = std::string(m.table) + "." + std::string(m.column);
    missing.push_back(name);
    seen.missingColumns.insert(name);
    const std::string grant = "GRANT ALTER ON " + setting::DatabaseSetting.Name + "." +
                              std::string(m.table) + " TO " + seen.login;
    if (!seen.grants.onTable("ALTER", setting::DatabaseSetting.Name, m.table) &&
        std::find(notAlterable.begin(), notAlterable.end(), grant) == notAlterable.end()) {
      notAlterable.push_back(grant);
    }
  }
  if (missing.empty()) {
    report.line("mapping columns: present");
    return;
  }
  const bool one = missing.size() == 1;
  report.problem(std::string("the mapping column") + (one ? " " : "s ") + joined(missing) +
                 (one ? " is" : " are") + " missing: run feedbridge -a getstate, which adds " +
                 (one ? "it" : "them"));
  if (!notAlterable.empty()) {
    report.problem(
        "getstate cannot add the mapping columns: this login may not ALTER their "
        "tables: " +
        joined(notAlterable, "; "));
  }
}

// The actions as the dispatcher's table gives them, for the findings.
std::span<const ActionUse> theActions;

bool isWriting(std::string_view sql) {
  const std::string label = db::statementLabel(sql);
  for (std::string_view verb : {"INSERT", "REPLACE", "UPDATE", "DELETE"}) {
    if (platform::equalsIgnoringAsciiCase(label.substr(0, verb.size()), verb)) return true;
  }
  return false;
}

void addOnce(std::vector<std::string>& list, const std::string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// One cause that stands in the way of some actions, reported once with
// every action it breaks: "<what>, so <actions> fail: <mend>".
class Causes {
 public:
  void add(const std::string& what, const std::string& mend, std::string_view action) {
    auto it = std::find_if(causes_.begin(), causes_.end(),
                           [&](const Cause& c) { return c.what == what; });
    if (it == causes_.end()) it = causes_.insert(causes_.end(), {what, mend, {}});
    addOnce(it->actions, std::string(action));
  }
  void report(Report& report) const {
    for (const Cause& c : causes_) {
      report.problem(c.what + ", so " + joined(c.actions) +
                     (c.actions.size() == 1 ? " fails" : " fail") + ": " + c.mend);
    }
  }

 private:
  struct Cause {
    std::string what;
    std::string mend;
    std::vector<std::string> actions;
  };
  std::vector<Cause> causes_;
};

// What a statement stands on that the tables as read show missing: a table
// it names, a mapping column it uses, a column its INSERT writes. Each
// becomes a cause of the actions that send the statement; true when there
// is one, which also explains why the statement cannot be prepared.
bool findMissingParts(const ServerSeen& seen, std::string_view action,
                      const ActionStatement& statement, Causes& causes) {
  const std::string& database = setting::DatabaseSetting.Name;
  bool missing = false;
  std::vector<std::string_view> tables = db::statementTables(statement.sql);
  // The procedure's CALL stands on the tables of its body as well, where
  // this login can read it; a table the body creates itself is no table
  // of the database.
  if (db::statementTarget(statement.sql) == procedureName()) {
    const std::string_view body = seen.procedureBody;
    for (std::string_view table : db::statementTables(body)) {
      if (!db::mentionsWord(body, "CREATE")) tables.push_back(table);
    }
  }
  for (std::string_view table : tables) {
    if (findTable(seen, table) != nullptr) continue;
    missing = true;
    std::string what = "the table " + std::string(table) + " is missing from " + database;
    causes.add(what, "restore it from the mixing system's database (or its backup)", action);
    for (const schema::MappingColumn& m : schema::kMappingColumns) {
      if (platform::equalsIgnoringAsciiCase(m.table, table)) {
        causes.add(what, "restore it from the mixing system's database (or its backup)",
                   "getstate");
      }
    }
  }
  for (std::string_view table : db::statementTables(statement.sql)) {
    for (const auto& [view, definer] : seen.viewsWithoutDefiner) {
      if (!platform::equalsIgnoringAsciiCase(view, table)) continue;
      missing = true;
      causes.add("the view " + view + " has the DEFINER " + definer +
                     ", an account that does not exist on this server",
                 "create that account with SELECT on the tables the view reads, or create the "
                 "view again from an account that exists",
                 action);
    }
  }
  for (const std::string& column : seen.missingColumns) {
    // The mapping columns have their own finding.
    if (db::mentionsWord(statement.sql, column.substr(column.find('.') + 1))) missing = true;
  }
  const std::string_view target = db::statementTarget(statement.sql);
  if (findTable(seen, target) == nullptr) return missing;
  for (std::string_view column : db::insertColumns(statement.sql)) {
    if (findColumn(seen, target, column) != nullptr) continue;
    missing = true;
    const std::string name = std::string(target) + "." + std::string(column);
    if (seen.missingColumns.count(name) != 0) continue;
    causes.add("the column " + name + " is missing, and the statement " +
                   db::statementLabel(statement.sql) + " writes it",
               "add it to " + std::string(target) + " as the mixing system's database defines it",
               action);
  }
  return missing;
}

// The mend for a right the login lacks: the GRANT, or first making the
// roles it has been given active at login, where none is.
std::string grantMend(const ServerSeen& seen, const std::string& grant) {
  const std::vector<std::string>& roles = seen.grants.roles();
  if (roles.empty() || !seen.activeRole.empty()) return grant;
  const std::string activate = db::isMariaDb(seen.version)
                                   ? "SET DEFAULT ROLE " + roles.front() + " FOR " + seen.login
                                   : "SET DEFAULT ROLE ALL TO " + seen.login;
  return "the login has the role" + std::string(roles.size() == 1 ? " " : "s ") + joined(roles) +
         ", not active at login: " + activate + " (where the role holds the right), or " + grant;
}

// A privilege that the server refused while preparing, by table.
struct Refusal {
  std::vector<std::string> privileges;
  std::vector<std::string> actions;
};

void checkStatements(db::Engine& engine, ServerSeen& seen, Report& report) {
  std::vector<std::pair<std::string, Refusal>> refusals;  // in the order met
  Causes causes;
  // The server's refusals that no cause read above explains: each text
  // once, with the statements it refused.
  std::vector<std::pair<std::string, std::vector<std::string>>> refused;
  std::vector<std::string> notes;
  for (const ActionUse& action : theActions) {
    if (action.statements.empty()) continue;  // getstate's columns are looked up
    size_t prepared = 0;
    for (const ActionStatement& statement : action.statements) {
      const bool explained = findMissingParts(seen, action.name, statement, causes);
      Error e = db::prepareStatement(engine, statement.sql);
      if (db::statementTarget(statement.sql) == procedureName()) {
        seen.callPrepared = e.ok();
        seen.callRefusal = e.ok() ? 0 : e.code();
      }
      if (e.ok()) {
        ++prepared;
        continue;
      }
      if (explained) continue;
      // The procedure has its one finding too. MySQL refuses to prepare a
      // CALL of a procedure that is missing or that the login may not
      // execute; MariaDB finds that out only when the CALL runs.
      if (db::isProcedureRefused(e)) continue;
      // A server that lets nothing be written has its one finding.
      if (!seen.readOnly.empty() && isWriting(statement.sql)) continue;
      const std::string where =
          "statement of " + std::string(action.name) + " (" + statement.label + ")";
      if (!statement.counts) {
        addOnce(notes, where + " cannot be prepared: " + e.text() +
                           "; its outcome never counts, so the action works without it");
        continue;
      }
      std::string privilege, table;
      // Which right is missing is read from the login's grants; a refusal
      // they do not explain is shown as the server gave it.
      if (db::isTableAccessDenied(e) &&
          missingTableRight(seen.grants, setting::DatabaseSetting.Name, statement.sql, &privilege,
                            &table)) {
        auto it = std::find_if(refusals.begin(), refusals.end(),
                               [&](const auto& r) { return r.first == table; });
        if (it == refusals.end()) it = refusals.insert(refusals.end(), {table, Refusal()});
        addOnce(it->second.privileges, privilege);
        addOnce(it->second.actions, std::string(action.name));
        continue;
      }
      auto it = std::find_if(refused.begin(), refused.end(),
                             [&](const auto& r) { return r.first == e.text(); });
      if (it == refused.end()) it = refused.insert(refused.end(), {e.text(), {}});
      it->second.push_back(std::string(action.name) + " (" + statement.label + ")");
    }
    const size_t total = action.statements.size();
    report.line("statements of " + std::string(action.name) + ": " +
                (prepared == total ? std::to_string(total)
                                   : std::to_string(prepared) + " of " + std::to_string(total)) +
                " prepared");
  }
  for (const std::string& note : notes) report.note(note);
  causes.report(report);
  for (const auto& [text, statements] : refused) {
    report.problem("statement" + std::string(statements.size() == 1 ? "" : "s") + " of " +
                   joined(statements) + " cannot be prepared: " + text);
  }
  const std::string& name = setting::DatabaseSetting.Name;
  for (const auto& [table, refusal] : refusals) {
    const std::string privileges = joined(refusal.privileges);
    report.problem(
        "this login may not " + privileges + " on " + table + ", which " + joined(refusal.actions) +
        " need" + (refusal.actions.size() == 1 ? "s" : "") + ": " +
        grantMend(seen, "GRANT " + privileges + " ON " + name + "." + table + " TO " + seen.login));
  }
}

// Whether the working date's text ("2021-01-05") passes unchanged into an
// argument of this type (DATA_TYPE) and length.
bool takesDateText(std::string_view type, size_t length) {
  for (std::string_view t : {"date", "datetime", "timestamp"}) {
    if (type == t) return true;
  }
  for (std::string_view t : {"char", "varchar", "tinytext", "text", "mediumtext", "longtext"}) {
    if (type == t) return length >= 10;
  }
  return false;
}

void checkProcedure(db::Engine& engine, const ServerSeen& seen, Report& report) {
  const std::string procedure = procedureName();
  const std::string& database = setting::DatabaseSetting.Name;
  const std::string grant = grantMend(
      seen, "GRANT EXECUTE ON PROCEDURE " + database + "." + procedure + " TO " + seen.login);
  const bool executable = seen.grants.onRoutine("EXECUTE", database, procedure);
  db::QueryResult rows;
  Error e = db::query(engine, kProcedureQuery, {procedure}, &rows);
  if (!e.ok()) {
    report.problem("procedure " + procedure + " cannot be looked up: " + e.text());
    return;
  }
  const size_t count = rows.rowCount();
  if (count == 0) {
    // The server hides a routine from a login without rights on it (MySQL
    // also from one that has them only through a role), so an empty answer
    // alone never means that it is missing. MySQL's preparing of the CALL
    // says more: it looks the procedure up with every right the login holds.
    if (!db::isMariaDb(seen.version) && seen.callPrepared) {
      report.line("procedure " + procedure + ": present and executable (its arguments are " +
                  "hidden from this login)");
    } else if (seen.callRefusal == kProcedureMissing ||
               (db::isMariaDb(seen.version) && executable)) {
      report.problem("procedure " + procedure + " does not exist in " + database +
                     ", so senddatafeed fails: install it with the mixing system's database");
    } else {
      report.problem("procedure " + procedure +
                     " cannot be seen or run by this login, so "
                     "senddatafeed fails: " +
                     grant);
    }
    return;
  }
  const size_t arguments = count == 1 && rows.value(0, 0).empty() ? 0 : count;
  if (arguments != 1) {
    report.problem("procedure " + procedure + " takes " + std::to_string(arguments) +
                   " arguments, so senddatafeed, which calls it with one, the working date, "
                   "fails: install the version of the mixing system's database that takes one");
    return;
  }
  // An INOUT argument takes the date as well as an IN one.
  if (rows.value(0, 0) == "OUT") {
    report.problem("procedure " + procedure +
                   " has an OUT argument, so senddatafeed, which "
                   "passes the working date in, fails: install the version that takes an IN "
                   "argument");
    return;
  }
  const std::string& type = rows.value(0, 3);
  if (!takesDateText(type, std::strtoull(rows.value(0, 4).c_str(), nullptr, 10))) {
    report.problem("procedure " + procedure + " takes its argument as " + rows.value(0, 5) +
                   ", which does not hold the working date's text (YYYY-MM-DD), so senddatafeed "
                   "fails: install the version whose argument is a text or a DATE");
    return;
  }
  if (!executable && !seen.callPrepared) {
    report.problem("procedure " + procedure +
                   " is present but not executable by this login, so senddatafeed fails: " + grant);
    return;
  }
  report.line("procedure " + procedure + ": present, 1 argument");
  // A procedure runs with its definer's rights: an account that is gone
  // fails every call. Only an answer that the account is missing counts;
  // a login that may not read the accounts has nothing to mend here.
  const std::string& definer = rows.value(0, 1);
  const size_t at = definer.rfind('@');
  if (rows.value(0, 2) != "DEFINER" || at == std::string::npos) return;
  db::QueryResult accounts;
  e = db::query(engine, "SELECT COUNT(*) FROM mysql.user WHERE User = ? AND Host = ?",
                {definer.substr(0, at), definer.substr(at + 1)}, &accounts);
  if (e.ok() && accounts.rowCount() == 1 && accounts.value(0, 0) == "0") {
    report.problem("procedure " + procedure + " has the DEFINER " + definer +
                   ", an account that does not exist on this server, so senddatafeed fails: "
                   "create that account with EXECUTE on the procedure and the rights its body "
                   "uses (SELECT, INSERT, UPDATE and DELETE on the tables it works on), or "
                   "install the procedure again from an account that has them");
  }
}

// Character sets that hold the Chinese texts the bridge writes and compares.
bool holdsChinese(std::string_view charset) {
  for (std::string_view c : {"utf8", "utf8mb3", "utf8mb4", "utf16", "utf16le", "utf32", "ucs2",
                             "gbk", "gb2312", "gb18030"}) {
    if (charset == c) return true;
  }
  return false;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

size_t characters(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool isDateType(std::string_view type) {
  for (std::string_view t : {"date", "datetime", "timestamp", "time", "year"}) {
    if (type == t) return true;
  }
  return false;
}

// The values of the bridge's own making that a staging INSERT writes, by
// column: the working date, the time written for an empty date field, the
// "0" of an empty number. A record's own values have no length or form the
// bridge could know; the farm's choices for them are its own.
template <typename Record>
std::vector<std::pair<std::string_view, std::string>> ownStagingValues(std::string_view sql) {
  std::vector<std::pair<std::string_view, std::string>> values;
  const std::vector<std::string> args = imports::stagingArgs<Record>("2000-01-01", Record{});
  size_t arg = 0;
  const std::vector<std::string_view> columns = db::insertColumns(sql);
  const std::vector<std::string_view> items = db::insertValues(sql);
  for (size_t i = 0; i < columns.size() && i < items.size(); ++i) {
    if (items[i] != "?") continue;  // NOW()
    if (arg >= args.size()) break;
    if (!args[arg].empty()) values.push_back({columns[i], args[arg]});
    ++arg;
  }
  return values;
}

struct ShapeFinding {
  std::string what;
  std::string mend;
};

// What the INSERT `sql` of `action` needs of its table's columns, in the
// server's own description of them: every column it leaves out takes a
// default, none it writes is generated, and the values the bridge writes
// itself fit.
void findInsertShape(const ServerSeen& seen, std::string_view action, std::string_view sql,
                     const std::vector<std::pair<std::string_view, std::string>>& ownValues,
                     Causes& causes) {
  const std::string table(db::statementTarget(sql));
  if (findTable(seen, table) == nullptr) return;
  const std::string label = db::statementLabel(sql);
  const std::vector<std::string_view> columns = db::insertColumns(sql);
  const std::vector<std::string_view> items = db::insertValues(sql);
  const bool strict = isStrict(seen);
  auto written = [&](std::string_view column) {
    return std::any_of(columns.begin(), columns.end(), [&](std::string_view c) {
      return platform::equalsIgnoringAsciiCase(c, column);
    });
  };
  const bool staging = !ownValues.empty();
  for (const ColumnSeen& c : seen.columns) {
    if (!platform::equalsIgnoringAsciiCase(c.table, table)) continue;
    const std::string name = table + "." + c.column;
    if (staging && platform::equalsIgnoringAsciiCase(c.column, "id") && !c.autoIncrement) {
      causes.add("the staging column " + name + " does not number new rows (no AUTO_INCREMENT)",
                 "ALTER TABLE " + table + " MODIFY " + c.column + " INT NOT NULL AUTO_INCREMENT",
                 action);
      continue;
    }
    if (written(c.column)) {
      if (c.generated) {
        causes.add("the column " + name + " is generated, and " + label + " writes it",
                   "make it an ordinary column (ALTER TABLE " + table + " MODIFY " + c.column +
                       " <its type>)",
                   action);
      }
      continue;
    }
    if (strict && !c.nullable && !c.hasDefault && !c.autoIncrement && !c.generated) {
      causes.add(
          "the column " + name + " is NOT NULL without a default, and " + label + " leaves it out",
          "give it a default (ALTER TABLE " + table + " ALTER " + c.column +
              " SET DEFAULT ...) or let it be NULL",
          action);
    }
  }
  auto fits = [&](std::string_view column, const std::string& value, bool literal) {
    const ColumnSeen* c = findColumn(seen, table, column);
    if (c == nullptr) return;
    const std::string name = table + "." + c->column;
    if (!isAscii(value) && !c->charset.empty() && !holdsChinese(c->charset)) {
      causes.add("the column " + name + " is in the character set " + c->charset +
                     ", which cannot hold the text " + value + " that " + label + " writes",
                 "ALTER TABLE " + table + " CONVERT TO CHARACTER SET utf8mb4", action);
    } else if (c->length != 0 && characters(value) > c->length) {
      causes.add("the column " + name + " holds " + std::to_string(c->length) +
                     " characters, and " + label + " writes " + std::to_string(characters(value)) +
                     " (" + value + ")",
                 "widen it (ALTER TABLE " + table + " MODIFY " + c->column + " VARCHAR(" +
                     std::to_string(characters(value)) + ") or more)",
                 action);
    } else if (!literal && strict && value == "0" && isDateType(c->type)) {
      causes.add("the column " + name + " is a " + c->type + ", and " + label +
                     " writes 0 into it for an empty number, which the server refuses",
                 "make it a number column, as the exchange file's field is (ALTER TABLE " + table +
                     " MODIFY " + c->column + " DECIMAL(18,4))",
                 action);
    }
  };
  for (size_t i = 0; i < columns.size() && i < items.size(); ++i) {
    std::string text;
    if (db::sqlTextLiteral(items[i], &text)) fits(columns[i], text, true);
  }
  for (const auto& [column, value] : ownValues) fits(column, value, false);
}

// Tables whose text columns a statement compares with a Chinese text of its
// own must hold Chinese too, or the server refuses the comparison.
void findComparedCharsets(const ServerSeen& seen, std::string_view action, std::string_view sql,
                          Causes& causes) {
  bool chinese = false;
  for (size_t at = sql.find('\''); at != std::string_view::npos && !chinese;) {
    const size_t end = sql.find('\'', at + 1);
    if (end == std::string_view::npos) break;
    chinese = !isAscii(sql.substr(at + 1, end - at - 1));
    at = sql.find('\'', end + 1);
  }
  if (!chinese) return;
  for (std::string_view table : db::statementTables(sql)) {
    std::vector<std::string> columns;
    std::string charset;
    for (const ColumnSeen& c : seen.columns) {
      if (!platform::equalsIgnoringAsciiCase(c.table, table) || c.charset.empty() ||
          holdsChinese(c.charset) || !db::mentionsWord(sql, c.column)) {
        continue;
      }
      columns.push_back(c.column);
      charset = c.charset;
    }
    if (columns.empty()) continue;
    causes.add("the table " + std::string(table) + " keeps " + joined(columns) + " in " + charset +
                   ", which cannot hold or be compared with the bridge's Chinese texts",
               "ALTER TABLE " + std::string(table) + " CONVERT TO CHARACTER SET utf8mb4", action);
  }
}

template <typename Record>
void findStagingShape(const ServerSeen& seen, std::string_view action, std::string_view sql,
                      Causes& causes) {
  findInsertShape(seen, action, sql, ownStagingValues<Record>(sql), causes);
}

void checkTableShapes(const ServerSeen& seen, Report& report) {
  Causes causes;
  findStagingShape<exchange::Vdl_senddatarecipe>(seen, "senddatarecipe",
                                                 imports::kRecipeStagingInsert, causes);
  findStagingShape<exchange::Vdl_senddatafeed>(seen, "senddatafeed", imports::kFeedStagingInsert,
                                               causes);
  findStagingShape<exchange::Vdl_feedgdailycost>(seen, "feedgdailycost",
                                                 imports::kPenGroupStagingInsert, causes);
  for (const ActionUse& action : theActions) {
    for (const ActionStatement& statement : action.statements) {
      if (!statement.counts) continue;
      findComparedCharsets(seen, action.name, statement.sql, causes);
      if (statement.label == "staging insert" || db::insertColumns(statement.sql).empty()) continue;
      findInsertShape(seen, action.name, statement.sql, {}, causes);
    }
  }
  causes.report(report);
}

// Whether read_only spares this login: MySQL and older MariaDB let SUPER
// write, MariaDB 10.11 and later only READ ONLY ADMIN, MySQL 8 also
// CONNECTION_ADMIN.
bool writesDespiteReadOnly(const ServerSeen& seen) {
  const Grants& g = seen.grants;
  // MariaDB's SHOW GRANTS writes the privilege READ_ONLY ADMIN.
  if (g.global("READ ONLY ADMIN") || g.global("READ_ONLY ADMIN") || g.global("CONNECTION_ADMIN")) {
    return true;
  }
  if (!g.global("SUPER")) return false;
  if (!db::isMariaDb(seen.version)) return true;
  const int major = std::atoi(seen.version.c_str());
  const size_t dot = seen.version.find('.');
  const int minor = dot == std::string::npos ? 0 : std::atoi(seen.version.c_str() + dot + 1);
  return major < 10 || (major == 10 && minor < 11);
}

// The settings that stop this login's writes.
void findReadOnly(ServerSeen& seen) {
  for (std::string_view name : kReadOnlySettings) {
    auto it = seen.variables.find(std::string(name));
    if (it == seen.variables.end() || !isOn(it->second)) continue;
    if (name == "read_only" && writesDespiteReadOnly(seen)) continue;
    seen.readOnly.push_back(std::string(name) + " = " + it->second);
  }
}

void checkWrites(const ServerSeen& seen, Report& report) {
  const std::vector<std::string>& readOnly = seen.readOnly;
  if (!readOnly.empty()) {
    report.problem("the server does not let this login write (" + joined(readOnly) +
                   "), so senddatarecipe, senddatafeed and feedgdailycost fail" +
                   (seen.missingColumns.empty() ? "" : ", and so does getstate") +
                   ": set Host to the mixing system's writable server, or turn " +
                   (readOnly.size() == 1 ? "that setting" : "those settings") + " off");
  }
  for (const HarmfulSetting& h : kHarmfulSettings) {
    auto it = seen.variables.find(std::string(h.variable));
    if (it == seen.variables.end() || !h.harmful(it->second)) continue;
    report.problem("the server's " + std::string(h.variable) + " is " + it->second + ": " +
                   std::string(h.effect) + "; " + std::string(h.mend));
  }
}

// Tables that cannot roll back still take every statement, but an import
// that fails half way leaves what it wrote so far: worth knowing, not a
// reason to fail the check. Engines that keep nothing (BLACKHOLE) or cannot
// update or delete (ARCHIVE) fail the imports.
void checkEngines(const ServerSeen& seen, Report& report) {
  std::vector<std::string> found;
  Causes causes;
  for (const ActionUse& action : theActions) {
    for (const ActionStatement& statement : action.statements) {
      if (!isWriting(statement.sql)) continue;
      const TableSeen* t = findTable(seen, db::statementTarget(statement.sql));
      if (t == nullptr || t->engine.empty()) continue;
      const std::string engine = platform::lowerCase(t->engine);
      if (engine == "blackhole") {
        causes.add("the table " + t->name +
                       " is of the engine BLACKHOLE, which keeps nothing "
                       "written into it",
                   "ALTER TABLE " + t->name + " ENGINE=InnoDB", action.name);
      } else if (engine == "archive") {
        causes.add("the table " + t->name +
                       " is of the engine ARCHIVE, which cannot update or "
                       "delete rows (a day imported again fails)",
                   "ALTER TABLE " + t->name + " ENGINE=InnoDB", action.name);
      } else if (!t->rollsBack) {
        addOnce(found, t->name + " (" + t->engine + ")");
      }
    }
  }
  causes.report(report);
  if (found.empty()) return;
  report.note("the imports write into tables that cannot roll back: " + joined(found) +
              "; they work, but an import that fails half way leaves what it wrote so far "
              "(ALTER TABLE ... ENGINE=InnoDB makes a table transactional, where the mixing "
              "system allows it)");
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
  // Every action works across zones; only the staged rows' getTime is the
  // server's wall clock. Changing the mixing system's zone is not ours to
  // ask for.
  if (serverOffset != pcOffset) {
    report.note("the server's time zone is " + utcOffsetText(serverOffset) + ", this PC's " +
                utcOffsetText(pcOffset) +
                ": the server's clock gives the staged rows' getTime and the exports' FDate; "
                "this PC's clock gives the working date when -d is missing, the time written "
                "for an empty date field of an import and the log lines' times");
  }
}

}  // namespace

std::vector<ActionStatement> exportStatements(std::string_view query) {
  return {{"export query", query}};
}

std::vector<ActionStatement> importStatements(std::string_view deleteSql,
                                              std::string_view stagingSql,
                                              std::span<const imports::MergeStatement> merges) {
  std::vector<ActionStatement> statements = {{"delete of the date's staged rows", deleteSql},
                                             {"staging insert", stagingSql}};
  for (size_t i = 0; i < merges.size(); ++i) {
    statements.push_back(
        {"merge " + std::to_string(i + 1) + ": " + db::statementLabel(merges[i].sql), merges[i].sql,
         !merges[i].failMessage.empty()});
  }
  return statements;
}

Error check(db::Engine& database, std::string_view version, std::span<const ActionUse> actions) {
  theActions = actions;
  Report report;
  const SettingsSeen settings = checkSettings(version, report);
  db::Engine* engine = &database;
  if (checkServer(engine, settings, report)) {
    ServerSeen server;
    if (readServer(*engine, server, report)) {
      findReadOnly(server);
      checkMappingColumns(server, report);
      checkStatements(*engine, server, report);
      checkProcedure(*engine, server, report);
      checkWrites(server, report);
      checkTableShapes(server, report);
      checkEngines(server, report);
      for (const std::string& note : mergeIndexNotes(*engine)) report.note(note);
      checkServerSettings(*engine, report);
    }
  }
  const int n = report.problems();
  if (n == 0) return Error();
  return Error(std::to_string(n) + (n == 1 ? " problem found" : " problems found"));
}

}  // namespace feedbridge::check
