#ifndef FEEDBRIDGE_CHECK_CHECK_H_
#define FEEDBRIDGE_CHECK_CHECK_H_

#include <string_view>

#include "platform/error.h"

namespace feedbridge::db {
class Engine;
}  // namespace feedbridge::db

namespace feedbridge::check {

// The check action: tells a person at the console whether every other
// action will work with these settings, this server and this login. In
// order: the settings as read (the bridge's `version`, the app.ini used,
// Host, User, FarmCode; keys of [database] that the bridge does not read; a
// file that is not UTF-8), the server and the login, the database
// feedhall2, the mapping columns, every statement the actions send
// (prepared, never executed), the rights the login lacks for them, the
// procedure vdl_synfeeddata, whether the server lets the login write, the
// server settings that fail the statements, tables that cannot roll back,
// and what the server's other settings mean for the bridge. Writes one
// plain line per thing checked, a "note:" line for what works but is worth
// knowing, and one error log line per problem with its mend, and goes on
// after each. Changes nothing in the database. Returns no error when
// nothing stands in the actions' way, else an error whose text is the
// summary ("1 problem found", "3 problems found").
Error check(db::Engine& engine, std::string_view version);

}  // namespace feedbridge::check

#endif  // FEEDBRIDGE_CHECK_CHECK_H_
