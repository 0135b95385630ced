/*
 * Checks which failures isValueError() blames on a row's values, using errors built by hand, so no
 * server is needed. One table pairs an origin and a code with the expected answer, and a single
 * loop runs through it. Cases that share a number but differ in origin show that the number alone
 * does not decide.
 */
#include "db/errors.h"

#include <errmsg.h>
#include <gtest/gtest.h>
#include <mysqld_error.h>

namespace feedbridge::db {
namespace {

// A staging INSERT that fails for a value of its record leaves that record
// out and the run goes on; any other failure fails the run. Each row is a
// failure a staging INSERT has met.
TEST(ValueErrorsTest, OnlyTheValuesOwnFaultsAreValueErrors) {
  using Origin = Error::Origin;
  // A server error 1062 reaches the switch in isValueError() as 1062 and gives true; the same
  // number from kSystem becomes 0 there and gives false. The program's own kPacketTooLarge is
  // matched before the switch. Server codes the switch does not list, such as ER_BAD_NULL_ERROR,
  // fall to false.
  const struct {
    Origin origin;
    unsigned code;
    // Goes into the error's text and the test's message; the expected answer does not depend on
    // it.
    const char* what;
    bool valueError;
  } kCases[] = {
      {Origin::kServer, ER_DATA_TOO_LONG, "Data too long for column", true},
      {Origin::kServer, WARN_DATA_TRUNCATED, "Data truncated for column", true},
      {Origin::kServer, ER_TRUNCATED_WRONG_VALUE_FOR_FIELD, "Incorrect integer value", true},
      {Origin::kServer, ER_TRUNCATED_WRONG_VALUE, "Incorrect datetime value", true},
      {Origin::kServer, ER_WARN_DATA_OUT_OF_RANGE, "Out of range value", true},
      {Origin::kServer, ER_DUP_ENTRY, "Duplicate entry", true},
      {Origin::kServer, ER_DUP_ENTRY_WITH_KEY_NAME, "Duplicate entry for key", true},
      {Origin::kServer, ER_NET_PACKET_TOO_LARGE, "Got a packet bigger than allowed", true},
      {Origin::kBridge, Error::kPacketTooLarge, "record exceeds the packet limit", true},
      {Origin::kNone, 0, "a failure without a code", false},
      // The same numbers from elsewhere mean something else.
      {Origin::kSystem, ER_DUP_ENTRY, "an operating system's error 1062", false},
      {Origin::kBridge, ER_NET_PACKET_TOO_LARGE, "this program's own code 1153", false},
      {Origin::kServer, ER_RECORD_FILE_FULL, "The table is full", false},
      {Origin::kServer, ER_DISK_FULL, "Disk full", false},
      {Origin::kServer, ER_LOCK_WAIT_TIMEOUT, "Lock wait timeout exceeded", false},
      {Origin::kServer, ER_LOCK_DEADLOCK, "Deadlock found", false},
      {Origin::kServer, ER_OPTION_PREVENTS_STATEMENT, "running with the --read-only option", false},
      {Origin::kServer, ER_READ_ONLY_MODE, "read-only mode", false},
      {Origin::kServer, ER_TABLEACCESS_DENIED_ERROR, "INSERT command denied", false},
      {Origin::kServer, ER_DBACCESS_DENIED_ERROR, "Access denied to database", false},
      {Origin::kServer, ER_SIGNAL_EXCEPTION, "a trigger's SIGNAL", false},
      {Origin::kServer, ER_BAD_NULL_ERROR, "Column cannot be null", false},
      {Origin::kServer, ER_NO_SUCH_TABLE, "Table doesn't exist", false},
      {Origin::kServer, ER_BAD_FIELD_ERROR, "Unknown column", false},
      {Origin::kClient, CR_SERVER_LOST, "Lost connection", false},
      {Origin::kClient, CR_SERVER_GONE_ERROR, "Server has gone away", false},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong case, with its
  // origin printed as a number.
  for (const auto& c : kCases) {
    EXPECT_EQ(c.valueError, isValueError(Error(c.what, c.origin, c.code)))
        << static_cast<int>(c.origin) << " " << c.code << " " << c.what;
  }
  // A success carries no server code to match, so it must not count as a refused value.
  EXPECT_FALSE(isValueError(Error())) << "no error";
}

}  // namespace
}  // namespace feedbridge::db
