#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/write_all.h"

namespace feedbridge::platform {

// A failed write to a standard stream is dropped: there is nowhere left to
// report it.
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
