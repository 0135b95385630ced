#include <errno.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"

namespace feedbridge::platform {

namespace {

void writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report a broken standard stream
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void writeStdout(std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); }

void writeStderr(std::string_view bytes) { writeAll(STDERR_FILENO, bytes); }

void writeTaggedLine(std::string_view head, std::string_view tag, std::string_view rest) {
  // A POSIX terminal takes the same ANSI sequence as a pipe, so the line is
  // always one write.
  std::string line;
  line.reserve(head.size() + tag.size() + rest.size() + 11);
  line.append(head).append("\x1b[1;31m").append(tag).append("\x1b[0m").append(rest);
  writeStdout(line);
}

}  // namespace feedbridge::platform
