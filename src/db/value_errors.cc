#include "db/value_errors.h"

#include <mysqld_error.h>

namespace feedbridge::db {

bool isValueError(const Error& failure) {
  switch (failure.code()) {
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
