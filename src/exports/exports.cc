#include "exports/exports.h"

namespace feedbridge::exports {

// Not built yet: these end like an unrecognised action.
Error getData() { return Error(); }
Error getDataMix() { return Error(); }
Error getDataResi() { return Error(); }

}  // namespace feedbridge::exports
