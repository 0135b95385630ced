/*
 * Advances a pointer through the bytes until none are left; empty input makes no write call.
 */
#include <errno.h>
#include <unistd.h>

#include "platform/write_all.h"

namespace feedbridge::platform {

int writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes written earlier stay written.
      return errno;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace feedbridge::platform
