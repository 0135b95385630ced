#include "imports/imports.h"

namespace feedbridge::imports {

// Not built yet: these end like an unrecognised action.
Error sendDataRecipe() { return Error(); }
Error sendDataFeed() { return Error(); }
Error feedGDailyCost() { return Error(); }

}  // namespace feedbridge::imports
