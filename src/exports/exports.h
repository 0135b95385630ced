#ifndef FEEDBRIDGE_EXPORTS_EXPORTS_H_
#define FEEDBRIDGE_EXPORTS_EXPORTS_H_

#include "platform/error.h"
#include "setting/request.h"

namespace feedbridge::db {
class Engine;
}  // namespace feedbridge::db

namespace feedbridge::exports {

// The three exports. Each runs its statement for the request's farm code and
// date, and writes the records as an exchange file at the request's path,
// which holds the whole document afterwards or, after any failure, what it
// held before (the path check's empty file). A failure is logged where it
// happens and returned.
Error getData(db::Engine& engine, const Request& request);      // pen feeding
Error getDataMix(db::Engine& engine, const Request& request);   // mixing
Error getDataResi(db::Engine& engine, const Request& request);  // leftover feed

}  // namespace feedbridge::exports

#endif  // FEEDBRIDGE_EXPORTS_EXPORTS_H_
