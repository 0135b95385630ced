#include "db/errors.h"

#include <mysqld_error.h>

namespace feedbridge::db {

namespace {

// The server's error number of `e`; 0 for any other failure.
unsigned serverCode(const Error& e) { return e.origin() == Error::Origin::kServer ? e.code() : 0; }

}  // namespace

bool isLoginRefused(const Error& e) {
  // 1698 is the refusal of an account that logs in by the operating
  // system's user (unix_socket, auth_socket) reached over TCP.
  return serverCode(e) == ER_ACCESS_DENIED_ERROR ||
         serverCode(e) == ER_ACCESS_DENIED_NO_PASSWORD_ERROR;
}

bool isUnknownDatabase(const Error& e) { return serverCode(e) == ER_BAD_DB_ERROR; }

bool isDatabaseDenied(const Error& e) { return serverCode(e) == ER_DBACCESS_DENIED_ERROR; }

bool isTableAccessDenied(const Error& e) {
  return serverCode(e) == ER_TABLEACCESS_DENIED_ERROR ||
         serverCode(e) == ER_COLUMNACCESS_DENIED_ERROR;
}

bool isUnknownColumn(const Error& e) { return serverCode(e) == ER_BAD_FIELD_ERROR; }

bool isProcedureRefused(const Error& e) {
  return serverCode(e) == ER_SP_DOES_NOT_EXIST || serverCode(e) == ER_PROCACCESS_DENIED_ERROR;
}

bool isValueError(const Error& failure) {
  // A record too large to be sent is refused before it is sent; the
  // connection and the transaction stay.
  if (failure.is(Error::Origin::kBridge, Error::kPacketTooLarge)) return true;
  switch (serverCode(failure)) {
    case ER_DATA_TOO_LONG:                    // 1406 too long for its column
    case WARN_DATA_TRUNCATED:                 // 1265 cut to fit (a number with junk)
    case ER_TRUNCATED_WRONG_VALUE_FOR_FIELD:  // 1366 not a number, bad characters
    case ER_TRUNCATED_WRONG_VALUE:            // 1292 not a date or time
    case ER_WARN_DATA_OUT_OF_RANGE:           // 1264 a number out of the column's range
    case ER_DUP_ENTRY:                        // 1062 a unique key taken
    case ER_DUP_ENTRY_WITH_KEY_NAME:          // 1586 the same, named by its key
    case ER_NET_PACKET_TOO_LARGE:             // 1153 a row larger than the server takes
      return true;
    default:
      return false;
  }
}

}  // namespace feedbridge::db
