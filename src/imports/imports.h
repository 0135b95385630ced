#ifndef FEEDBRIDGE_IMPORTS_IMPORTS_H_
#define FEEDBRIDGE_IMPORTS_IMPORTS_H_

#include "platform/error.h"
#include "setting/request.h"

namespace feedbridge::imports {

// The three imports. Each stages the records of the exchange file at the
// request's path under its date and merges them into the mixing system's
// tables, in one transaction, logging every failed step and going on.
// Returns no error, or the error of the final statement when it failed (the
// recipe and feed imports have then rolled the whole run back; the pen group
// import has committed what succeeded).
Error sendDataRecipe(const Request& request);  // recipes and their feed lines
Error sendDataFeed(const Request& request);    // feeds
Error feedGDailyCost(const Request& request);  // pen groups

}  // namespace feedbridge::imports

#endif  // FEEDBRIDGE_IMPORTS_IMPORTS_H_
