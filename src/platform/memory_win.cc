#include "platform/memory.h"

namespace feedbridge::platform {

// Large pages on Windows need a privilege that the bridge does not ask for;
// ordinary pages serve.
void preferLargePages(const void*, std::size_t) {}

}  // namespace feedbridge::platform
