#ifndef FEEDBRIDGE_IMPORTS_IMPORTS_H_
#define FEEDBRIDGE_IMPORTS_IMPORTS_H_

#include "platform/error.h"
#include "setting/request.h"

namespace feedbridge::db {
class Engine;
}  // namespace feedbridge::db

namespace feedbridge::imports {

// The three imports. Each stages the records of the exchange file at the
// request's path under its date and merges them into the mixing system's
// tables, in one transaction, logging every failed step (runImport() in
// frame.h). Returns no error when the run was committed with nothing failed
// but records refused for their own values. Otherwise returns the run's
// error: a failed statement, a file that cannot be read whole, a failed or
// unanswered commit, or the error by which the server ended the transaction
// (a lost connection, a deadlock that outlasted the retries). The recipe
// and feed imports have then rolled the whole run back; the pen group
// import has committed what succeeded, unless the file was refused or the
// transaction lost.
Error sendDataRecipe(db::Engine& engine, const Request& request);  // recipes and feed lines
Error sendDataFeed(db::Engine& engine, const Request& request);    // feeds
Error feedGDailyCost(db::Engine& engine, const Request& request);  // pen groups

}  // namespace feedbridge::imports

#endif  // FEEDBRIDGE_IMPORTS_IMPORTS_H_
