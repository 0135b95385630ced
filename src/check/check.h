#ifndef FEEDBRIDGE_CHECK_CHECK_H_
#define FEEDBRIDGE_CHECK_CHECK_H_

#include <string_view>

#include "platform/error.h"

namespace feedbridge::check {

// The check action: tells a person at the console whether the bridge can
// reach its database and whether that holds everything the other actions
// use. In order: the settings as read (the bridge's `version`, the app.ini
// used, Host, User, FarmCode; unknown keys of [database]; a file that is
// not UTF-8), the server and the login, the database feedhall2, every
// statement the actions send (prepared, never executed), the procedure
// vdl_synfeeddata, and what the server's settings mean for the bridge.
// Writes one plain line per thing checked and one error log line per
// problem, and goes on after each. Changes nothing in the database.
// Returns no error when nothing is missing, else an error whose text is the
// summary ("1 problem found", "3 problems found").
Error check(std::string_view version);

}  // namespace feedbridge::check

#endif  // FEEDBRIDGE_CHECK_CHECK_H_
