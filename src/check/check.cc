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
#include "db/connection.h"
#include "db/engine.h"
#include "db/errors.h"
#include "db/prepare.h"
#include "db/query.h"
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
    "SELECT p.PARAMETER_MODE, r.DEFINER, r.SECURITY_TYPE FROM information_schema.ROUTINES r\n"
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

constexpr std::string_view kServerQuery =
    "SELECT VERSION(), @@version_comment, @@GLOBAL.sql_mode, @@max_allowed_packet,\n"
    "UNIX_TIMESTAMP(), TIMESTAMPDIFF(MINUTE, UTC_TIMESTAMP(), NOW())";

// What the check has found so far: plain lines for what is in order, notes
// for what works but is worth knowing, error log lines for problems,
// counted for the summary.
class Report {
 public:
  void line(const std::string& text) { platform::writeStdout(text + "\n"); }
  void note(const std::string& text) { line("note: " + text); }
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
  std::string label = statementLabel(imports::feedMerges().back().sql);
  return label.substr(label.find(' ') + 1);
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
  } else if (db::isLoginRefused(e)) {
    report.problem("the server refused the login: " + e.text() +
                   (passwordCutAtComment(seen.iniBytes)
                        ? "; the Password in app.ini holds # or ;, where the bridge cuts the "
                          "value off as a comment: write it between backticks (Password = "
                          "`...`)"
                        : "; correct User and Password in app.ini"));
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

// The login and the server as the later findings need them.
struct ServerSeen {
  std::string version;
  std::string login;  // 'user'@'host', as a GRANT names it
  Grants grants;
  std::map<std::string, std::string> variables;  // session values by name
  std::set<std::string> missingColumns;          // "table.column"
};

// Reads the login's grants, with those of its active roles where the
// server lists them apart (MySQL; MariaDB's own list holds them already).
Error readGrants(db::Engine& engine, const std::string& version, Grants* grants) {
  db::QueryResult rows;
  Error e = db::query(engine, "SHOW GRANTS", {}, &rows);
  if (!e.ok()) return e;
  for (size_t i = 0; i < rows.rowCount(); ++i) grants->add(rows.value(i, 0));
  if (db::isMariaDb(version)) return Error();
  db::QueryResult roles;
  // Servers without roles refuse the function: the grants above are all. A
  // failure on the way (a lost connection) is a failure like any other.
  Error asked = db::query(engine, "SELECT CURRENT_ROLE()", {}, &roles);
  if (!asked.ok() && asked.origin() != Error::Origin::kServer) return asked;
  if (!asked.ok() || roles.rowCount() != 1) return Error();
  const std::string active = roles.value(0, 0);
  if (active.empty() || active == "NONE") return Error();
  rows = db::QueryResult();
  e = db::query(engine, "SHOW GRANTS FOR CURRENT_USER() USING " + active, {}, &rows);
  if (!e.ok()) return e;
  for (size_t i = 0; i < rows.rowCount(); ++i) grants->add(rows.value(i, 0));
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
    e = readGrants(engine, seen.version, &seen.grants);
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
  if (!e.ok()) {
    report.problem("the login's grants and the server's settings cannot be read: " + e.text());
    return false;
  }
  return true;
}

// The mapping columns: one finding for all that are missing, and one when
// getstate could not add them.
void checkMappingColumns(db::Engine& engine, ServerSeen& seen, Report& report) {
  db::QueryResult rows;
  Error e = db::query(engine,
                      "SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
                      "WHERE TABLE_SCHEMA = DATABASE()",
                      {}, &rows);
  if (!e.ok()) {
    report.problem("the tables of " + setting::DatabaseSetting.Name +
                   " cannot be looked up: " + e.text());
    return;
  }
  auto has = [&](std::string_view table, std::string_view column) {
    for (size_t i = 0; i < rows.rowCount(); ++i) {
      if (platform::equalsIgnoringAsciiCase(rows.value(i, 0), table) &&
          (column.empty() || platform::equalsIgnoringAsciiCase(rows.value(i, 1), column))) {
        return true;
      }
    }
    return false;
  };
  std::vector<std::string> missing;
  std::vector<std::string> notAlterable;
  for (const schema::MappingColumn& m : schema::kMappingColumns) {
    // A missing table shows through the statements that use it.
    if (!has(m.table, {}) || has(m.table, m.column)) continue;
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
// left out: its columns are looked up, and its right to ALTER read from the
// grants.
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

// The tables that the imports' statements write into (their INSERT, UPDATE
// or DELETE target), in the order of the statements.
std::vector<std::string> tablesTheImportsWrite() {
  std::vector<std::string> tables;
  for (const ActionStatements& action : statementsOfTheActions()) {
    for (const ActionStatement& statement : action.statements) {
      const std::string label = statementLabel(statement.sql);
      if (!platform::equalsIgnoringAsciiCase(label.substr(0, 6), "INSERT") &&
          !platform::equalsIgnoringAsciiCase(label.substr(0, 6), "UPDATE") &&
          !platform::equalsIgnoringAsciiCase(label.substr(0, 6), "DELETE")) {
        continue;
      }
      const std::string table = label.substr(label.rfind(' ') + 1);
      if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
    }
  }
  return tables;
}

// A privilege that the server refused while preparing, by table.
struct Refusal {
  std::vector<std::string> privileges;
  std::vector<std::string> actions;
};

void addOnce(std::vector<std::string>& list, const std::string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

void checkStatements(db::Engine& engine, const ServerSeen& seen, Report& report) {
  std::vector<std::pair<std::string, Refusal>> refusals;  // in the order met
  for (const ActionStatements& action : statementsOfTheActions()) {
    size_t prepared = 0;
    for (const ActionStatement& statement : action.statements) {
      Error e = db::prepareStatement(engine, statement.sql);
      if (e.ok()) {
        ++prepared;
        continue;
      }
      // A missing mapping column has its one finding already.
      bool waitsForGetstate = false;
      for (const std::string& column : seen.missingColumns) {
        const std::string bare = column.substr(column.find('.') + 1);
        waitsForGetstate = waitsForGetstate || (db::isUnknownColumn(e) &&
                                                e.text().find(bare + "'") != std::string::npos);
      }
      if (waitsForGetstate) continue;
      // The procedure has its one finding too. MySQL refuses to prepare a
      // CALL of a procedure that is missing or that the login may not
      // execute; MariaDB finds that out only when the CALL runs.
      if (db::isProcedureRefused(e)) continue;
      std::string privilege, table;
      if (db::isTableAccessDenied(e) && parseAccessDenied(e.text(), &privilege, &table)) {
        auto it = std::find_if(refusals.begin(), refusals.end(),
                               [&](const auto& r) { return r.first == table; });
        if (it == refusals.end()) it = refusals.insert(refusals.end(), {table, Refusal()});
        addOnce(it->second.privileges, privilege);
        addOnce(it->second.actions, std::string(action.action));
        continue;
      }
      report.problem("statement of " + std::string(action.action) + " (" + statement.label +
                     ") cannot be prepared: " + e.text());
    }
    const size_t total = action.statements.size();
    report.line("statements of " + std::string(action.action) + ": " +
                (prepared == total ? std::to_string(total)
                                   : std::to_string(prepared) + " of " + std::to_string(total)) +
                " prepared");
  }
  const std::string& name = setting::DatabaseSetting.Name;
  for (const auto& [table, refusal] : refusals) {
    const std::string privileges = joined(refusal.privileges);
    report.problem("this login may not " + privileges + " on " + table + ", which " +
                   joined(refusal.actions) + " need" + (refusal.actions.size() == 1 ? "s" : "") +
                   ": GRANT " + privileges + " ON " + name + "." + table + " TO " + seen.login);
  }
}

void checkProcedure(db::Engine& engine, const ServerSeen& seen, Report& report) {
  const std::string procedure = procedureName();
  const std::string& database = setting::DatabaseSetting.Name;
  const std::string grant =
      "GRANT EXECUTE ON PROCEDURE " + database + "." + procedure + " TO " + seen.login;
  const bool executable = seen.grants.onRoutine("EXECUTE", database, procedure);
  db::QueryResult rows;
  Error e = db::query(engine, kProcedureQuery, {procedure}, &rows);
  if (!e.ok()) {
    report.problem("procedure " + procedure + " cannot be looked up: " + e.text());
    return;
  }
  const size_t count = rows.rowCount();
  if (count == 0) {
    // The server hides a routine from a login without rights on it.
    report.problem(executable
                       ? "procedure " + procedure + " does not exist in " + database +
                             ": senddatafeed calls it; install it with the mixing system's database"
                       : "procedure " + procedure + " is not executable by this login, which " +
                             "therefore cannot see whether it is installed: senddatafeed calls " +
                             "it: " + grant);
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
  if (!executable) {
    report.problem("procedure " + procedure +
                   " is present but not executable by this login: senddatafeed calls it: " + grant);
    return;
  }
  report.line("procedure " + procedure + ": present, 1 argument");
  // A procedure runs with its definer's rights: an account that is gone
  // fails every call.
  const std::string& definer = rows.value(0, 1);
  const size_t at = definer.rfind('@');
  if (rows.value(0, 2) != "DEFINER" || at == std::string::npos) return;
  db::QueryResult accounts;
  e = db::query(engine, "SELECT COUNT(*) FROM mysql.user WHERE User = ? AND Host = ?",
                {definer.substr(0, at), definer.substr(at + 1)}, &accounts);
  if (!e.ok() || accounts.rowCount() != 1) {
    report.note("the DEFINER of procedure " + procedure + ", " + definer +
                ", cannot be looked up by this login: the account must exist for "
                "senddatafeed's call to work");
  } else if (accounts.value(0, 0) == "0") {
    report.problem("procedure " + procedure + " has the DEFINER " + definer +
                   ", an account that does not exist on this server, so every call fails: "
                   "create that account, or install the procedure again from one that exists");
  }
}

// The staging columns that a value of the bridge's own making does not fit:
// the working date, the time written for an empty date field, the "0" of an
// empty number have lengths fixed by their form, where a record's own
// values have none the bridge could know. The farm's other lengths are its
// own choice.
template <typename Record>
void findShortStagingColumns(std::string_view stagingSql, const db::QueryResult& textColumns,
                             std::vector<std::string>& found) {
  const std::string label = statementLabel(stagingSql);
  const std::string table = label.substr(label.rfind(' ') + 1);
  const std::vector<std::string> args = imports::stagingArgs<Record>("2000-01-01", Record{});
  size_t arg = 0;
  for (std::string_view column : imports::insertColumns(stagingSql)) {
    if (column == "getTime") continue;  // NOW(), no argument
    if (arg >= args.size()) break;
    const std::string& value = args[arg++];
    for (size_t i = 0; i < textColumns.rowCount(); ++i) {
      const size_t length = std::strtoull(textColumns.value(i, 2).c_str(), nullptr, 10);
      if (platform::equalsIgnoringAsciiCase(textColumns.value(i, 0), table) &&
          platform::equalsIgnoringAsciiCase(textColumns.value(i, 1), column) &&
          length < value.size()) {
        found.push_back(table + "." + std::string(column) + " holds " + std::to_string(length) +
                        " characters, the bridge writes " + std::to_string(value.size()));
      }
    }
  }
}

void checkStagingLengths(db::Engine& engine, Report& report) {
  db::QueryResult columns;
  Error e = db::query(engine,
                      "SELECT TABLE_NAME, COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH\n"
                      "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()\n"
                      "AND DATA_TYPE IN ('char', 'varchar')",
                      {}, &columns);
  if (!e.ok()) {
    report.problem("the staging columns cannot be looked up: " + e.text());
    return;
  }
  std::vector<std::string> found;
  findShortStagingColumns<exchange::Vdl_senddatarecipe>(imports::kRecipeStagingInsert, columns,
                                                        found);
  findShortStagingColumns<exchange::Vdl_senddatafeed>(imports::kFeedStagingInsert, columns, found);
  findShortStagingColumns<exchange::Vdl_feedgdailycost>(imports::kPenGroupStagingInsert, columns,
                                                        found);
  if (found.empty()) return;
  report.problem(
      "staging columns too short for the values the bridge writes itself (the "
      "working date, the time of an empty date, 0 for an empty number): " +
      joined(found, "; ") + ": widen them");
}

// Whether read_only spares this login: MySQL and older MariaDB let SUPER
// write, MariaDB 10.11 and later only READ ONLY ADMIN, MySQL 8 also
// CONNECTION_ADMIN.
bool writesDespiteReadOnly(const ServerSeen& seen) {
  const Grants& g = seen.grants;
  if (g.global("READ ONLY ADMIN") || g.global("CONNECTION_ADMIN")) return true;
  if (!g.global("SUPER")) return false;
  if (!db::isMariaDb(seen.version)) return true;
  const int major = std::atoi(seen.version.c_str());
  const size_t dot = seen.version.find('.');
  const int minor = dot == std::string::npos ? 0 : std::atoi(seen.version.c_str() + dot + 1);
  return major < 10 || (major == 10 && minor < 11);
}

void checkWrites(const ServerSeen& seen, Report& report) {
  std::vector<std::string> readOnly;
  for (std::string_view name : kReadOnlySettings) {
    auto it = seen.variables.find(std::string(name));
    if (it == seen.variables.end() || !isOn(it->second)) continue;
    if (name == "read_only" && writesDespiteReadOnly(seen)) continue;
    readOnly.push_back(std::string(name) + " = " + it->second);
  }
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
// reason to fail the check.
void checkEngines(db::Engine& engine, Report& report) {
  db::QueryResult rows;
  Error e = db::query(engine,
                      "SELECT t.TABLE_NAME, t.ENGINE FROM information_schema.TABLES t\n"
                      "JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE\n"
                      "WHERE t.TABLE_SCHEMA = DATABASE() AND e.TRANSACTIONS <> 'YES'",
                      {}, &rows);
  if (!e.ok()) {
    report.problem("the tables' engines cannot be looked up: " + e.text());
    return;
  }
  std::vector<std::string> found;
  const std::vector<std::string> written = tablesTheImportsWrite();
  for (const std::string& table : written) {
    for (size_t i = 0; i < rows.rowCount(); ++i) {
      if (platform::equalsIgnoringAsciiCase(rows.value(i, 0), table)) {
        found.push_back(table + " (" + rows.value(i, 1) + ")");
      }
    }
  }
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
                ": staged rows get the server's time (getTime), the exchange files and other "
                "values this PC's");
  }
}

}  // namespace

Error check(db::Engine& database, std::string_view version) {
  Report report;
  const SettingsSeen settings = checkSettings(version, report);
  db::Engine* engine = &database;
  if (checkServer(engine, settings, report)) {
    ServerSeen server;
    if (readServer(*engine, server, report)) {
      checkMappingColumns(*engine, server, report);
      checkStatements(*engine, server, report);
      checkProcedure(*engine, server, report);
      checkWrites(server, report);
    }
    checkStagingLengths(*engine, report);
    checkEngines(*engine, report);
    checkServerSettings(*engine, report);
  }
  const int n = report.problems();
  if (n == 0) return Error();
  return Error(std::to_string(n) + (n == 1 ? " problem found" : " problems found"));
}

}  // namespace feedbridge::check
