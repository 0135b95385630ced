#ifndef FEEDBRIDGE_PLATFORM_WRITE_ALL_H_
#define FEEDBRIDGE_PLATFORM_WRITE_ALL_H_

#include <string_view>

namespace feedbridge::platform {

// Writes all of `bytes` to the POSIX file descriptor `fd` with one write
// call, continuing only after a partial or interrupted write. Returns 0, or
// the errno of the write that failed.
int writeAll(int fd, std::string_view bytes);

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_WRITE_ALL_H_
