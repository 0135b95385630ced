#ifndef FEEDBRIDGE_EXPORTS_EXPORTS_H_
#define FEEDBRIDGE_EXPORTS_EXPORTS_H_

#include "platform/error.h"

namespace feedbridge::exports {

// The three exports. Each runs its statement for FarmCode and strDate, and
// writes the records as an exchange file at strOutFilePath. A failure is
// logged where it happens and returned.
Error getData();      // pen feeding
Error getDataMix();   // mixing
Error getDataResi();  // leftover feed

}  // namespace feedbridge::exports

#endif  // FEEDBRIDGE_EXPORTS_EXPORTS_H_
