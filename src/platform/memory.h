#ifndef FEEDBRIDGE_PLATFORM_MEMORY_H_
#define FEEDBRIDGE_PLATFORM_MEMORY_H_

#include <cstddef>

namespace feedbridge::platform {

// Asks the system to back the memory range [data, data + bytes) with large
// pages when it is first touched, so that filling a buffer of many
// megabytes takes a few page faults instead of one per 4 KiB page. Only the
// whole large pages inside the range are concerned; a smaller range is left
// alone. A hint: it never fails and changes no content. Call it on memory
// that was allocated but not yet written.
void preferLargePages(const void* data, std::size_t bytes);

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_MEMORY_H_
