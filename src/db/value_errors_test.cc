#include "db/value_errors.h"

#include <errmsg.h>
#include <gtest/gtest.h>
#include <mysqld_error.h>

namespace feedbridge::db {
namespace {

// A staging INSERT that fails for a value of its record leaves that record
// out and the run goes on; any other failure fails the run. Each row is a
// failure a staging INSERT has met.
TEST(ValueErrorsTest, OnlyTheValuesOwnFaultsAreValueErrors) {
  const struct {
    unsigned code;
    const char* what;
    bool valueError;
  } kCases[] = {
      {ER_DATA_TOO_LONG, "Data too long for column", true},
      {WARN_DATA_TRUNCATED, "Data truncated for column", true},
      {ER_TRUNCATED_WRONG_VALUE_FOR_FIELD, "Incorrect integer value", true},
      {ER_TRUNCATED_WRONG_VALUE, "Incorrect datetime value", true},
      {ER_WARN_DATA_OUT_OF_RANGE, "Out of range value", true},
      {ER_DUP_ENTRY, "Duplicate entry", true},
      {ER_DUP_ENTRY_WITH_KEY_NAME, "Duplicate entry for key", true},
      {ER_NET_PACKET_TOO_LARGE, "record exceeds the packet limit", true},
      {0, "a failure without a code", false},
      {ER_RECORD_FILE_FULL, "The table is full", false},
      {ER_DISK_FULL, "Disk full", false},
      {ER_LOCK_WAIT_TIMEOUT, "Lock wait timeout exceeded", false},
      {ER_LOCK_DEADLOCK, "Deadlock found", false},
      {ER_OPTION_PREVENTS_STATEMENT, "running with the --read-only option", false},
      {ER_READ_ONLY_MODE, "read-only mode", false},
      {ER_TABLEACCESS_DENIED_ERROR, "INSERT command denied", false},
      {ER_DBACCESS_DENIED_ERROR, "Access denied to database", false},
      {ER_SIGNAL_EXCEPTION, "a trigger's SIGNAL", false},
      {ER_BAD_NULL_ERROR, "Column cannot be null", false},
      {ER_NO_SUCH_TABLE, "Table doesn't exist", false},
      {ER_BAD_FIELD_ERROR, "Unknown column", false},
      {CR_SERVER_LOST, "Lost connection", false},
      {CR_SERVER_GONE_ERROR, "Server has gone away", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.valueError, isValueError(Error(c.what, c.code))) << c.code << " " << c.what;
  }
  EXPECT_FALSE(isValueError(Error())) << "no error";
}

}  // namespace
}  // namespace feedbridge::db
