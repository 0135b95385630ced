#ifndef FEEDBRIDGE_IMPORTS_IMPORTS_H_
#define FEEDBRIDGE_IMPORTS_IMPORTS_H_

#include "platform/error.h"

namespace feedbridge::imports {

// The three imports. Each stages the records of the exchange file at
// strOutFilePath under strDate and merges them into the mixing system's
// tables, in one transaction, logging every failed step and going on.
// Returns no error, or the error of the final statement when it failed (the
// recipe and feed imports have then rolled the whole run back; the pen group
// import has committed what succeeded).
Error sendDataRecipe();  // recipes and their feed lines
Error sendDataFeed();    // feeds
Error feedGDailyCost();  // pen groups

}  // namespace feedbridge::imports

#endif  // FEEDBRIDGE_IMPORTS_IMPORTS_H_
