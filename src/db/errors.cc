#include "db/errors.h"

#include <mysqld_error.h>

namespace feedbridge::db {

bool isLoginRefused(const Error& e) {
  // 1698 is the refusal of an account that logs in by the operating
  // system's user (unix_socket, auth_socket) reached over TCP.
  return e.code() == ER_ACCESS_DENIED_ERROR || e.code() == ER_ACCESS_DENIED_NO_PASSWORD_ERROR;
}

bool isUnknownDatabase(const Error& e) { return e.code() == ER_BAD_DB_ERROR; }

bool isDatabaseDenied(const Error& e) { return e.code() == ER_DBACCESS_DENIED_ERROR; }

bool isTableAccessDenied(const Error& e) {
  return e.code() == ER_TABLEACCESS_DENIED_ERROR || e.code() == ER_COLUMNACCESS_DENIED_ERROR;
}

bool isUnknownColumn(const Error& e) { return e.code() == ER_BAD_FIELD_ERROR; }

bool isProcedureRefused(const Error& e) {
  return e.code() == ER_SP_DOES_NOT_EXIST || e.code() == ER_PROCACCESS_DENIED_ERROR;
}

}  // namespace feedbridge::db
