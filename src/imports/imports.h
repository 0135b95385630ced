#ifndef FEEDBRIDGE_IMPORTS_IMPORTS_H_
#define FEEDBRIDGE_IMPORTS_IMPORTS_H_

#include "platform/error.h"

namespace feedbridge::imports {

// The three imports. Each stages the records of the exchange file at
// strOutFilePath under strDate and merges them into the mixing system's
// tables, in one transaction, logging every failed step.
Error sendDataRecipe();  // recipes and their feed lines
Error sendDataFeed();    // feeds
Error feedGDailyCost();  // pen groups

}  // namespace feedbridge::imports

#endif  // FEEDBRIDGE_IMPORTS_IMPORTS_H_
