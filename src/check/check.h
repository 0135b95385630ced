#ifndef FEEDBRIDGE_CHECK_CHECK_H_
#define FEEDBRIDGE_CHECK_CHECK_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imports/frame.h"
#include "platform/error.h"

namespace feedbridge::db {
class Engine;
}  // namespace feedbridge::db

namespace feedbridge::check {

// One statement that an action sends, as the check prepares it: a short
// name for its lines, its text, and whether its outcome counts (a statement
// whose failure the action neither logs nor fails on does not).
struct ActionStatement {
  std::string label;
  std::string_view sql;
  bool counts = true;
};

// An action as the check walks it: its name and the statements it sends.
struct ActionUse {
  std::string_view name;
  std::vector<ActionStatement> statements;
};

// The statements of an export: its one query.
std::vector<ActionStatement> exportStatements(std::string_view query);
// The statements of an import: the delete of the date's staged rows, the
// staging INSERT and the merges in the order they run.
std::vector<ActionStatement> importStatements(std::string_view deleteSql,
                                              std::string_view stagingSql,
                                              std::span<const imports::MergeStatement> merges);

// The check action: tells a person at the console whether every other
// action will work with these settings, this server and this login. In
// order: the settings as read (the bridge's `version`, the app.ini used,
// Host, User, FarmCode; keys of [database] that the bridge does not read; a
// file that is not UTF-8), the server and the login, the database
// feedhall2, the mapping columns, every statement the actions send
// (prepared, never executed), the rights the login lacks for them, the
// procedure vdl_synfeeddata, whether the server lets the login write, the
// server settings that fail the statements, tables that cannot roll back,
// the indexes that large tables lack for the imports' merges, and what the
// server's other settings mean for the bridge. Writes one
// plain line per thing checked, a "note:" line for what works but is worth
// knowing, and one error log line per problem with its mend, and goes on
// after each. Changes nothing in the database. Returns no error when
// nothing stands in the actions' way, else an error whose text is the
// summary ("1 problem found", "3 problems found"). `actions` are every
// action of the bridge with the statements each sends.
Error check(db::Engine& engine, std::string_view version, std::span<const ActionUse> actions);

}  // namespace feedbridge::check

#endif  // FEEDBRIDGE_CHECK_CHECK_H_
