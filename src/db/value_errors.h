#ifndef FEEDBRIDGE_DB_VALUE_ERRORS_H_
#define FEEDBRIDGE_DB_VALUE_ERRORS_H_

#include "platform/error.h"

namespace feedbridge::db {

// Whether a failed statement was refused for the values it was given: a
// value too long for its column, not a number, not a date, out of range, a
// duplicate key, or a row too large to be sent at all. Another row with
// other values would have gone in. Every other failure (no code, a full
// table or disk, a lock wait, a read-only server, a denied privilege, a
// trigger's refusal, a lost connection, ...) lies with the server or the
// database, not with the values.
bool isValueError(const Error& failure);

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_VALUE_ERRORS_H_
