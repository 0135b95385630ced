#ifndef FEEDBRIDGE_DB_ERRORS_H_
#define FEEDBRIDGE_DB_ERRORS_H_

#include "platform/error.h"

namespace feedbridge::db {

// What a failure of the database layer means, told apart by the error's
// origin and code (the client's or the server's number), never by its text.

// The server refused the login itself: wrong user or password, or an
// account that may not log in from here or in this way.
bool isLoginRefused(const Error& e);
// The login was accepted, but the database it asked for does not exist.
bool isUnknownDatabase(const Error& e);
// The login was accepted, but may not use the database it asked for.
bool isDatabaseDenied(const Error& e);
// A statement was refused because the login lacks a privilege on one of its
// tables or columns.
bool isTableAccessDenied(const Error& e);
// A statement names a column that its table does not have.
bool isUnknownColumn(const Error& e);
// Whether a statement names a stored procedure that does not exist or that
// the login may not execute.
bool isProcedureRefused(const Error& e);

// Whether a failed statement was refused for the values it was given: a
// value too long for its column, not a number, not a date, out of range, a
// duplicate key, or a row too large to be sent at all. Another row with
// other values would have gone in. Every other failure (no code, a full
// table or disk, a lock wait, a read-only server, a denied privilege, a
// trigger's refusal, a lost connection, ...) lies with the server or the
// database, not with the values.
bool isValueError(const Error& failure);

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_ERRORS_H_
