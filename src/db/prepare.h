#ifndef FEEDBRIDGE_DB_PREPARE_H_
#define FEEDBRIDGE_DB_PREPARE_H_

#include <string_view>

#include "db/engine.h"
#include "platform/error.h"

namespace feedbridge::db {

// The label in front of the SQL log entry of a statement that was prepared
// only.
inline constexpr std::string_view kPreparedOnly = "prepared, not run: ";

// Prepares `sql` as a server-side statement on a pooled connection and
// closes it again without executing it: nothing in the database changes, but
// the server checks the text against the schema and names any missing
// table, column or procedure. Writes an SQL log entry as every other
// operation does, its text preceded by kPreparedOnly. Returns the connect error or the server's
// "Error %d: %s".
Error prepareStatement(Engine& engine, std::string_view sql);

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_PREPARE_H_
