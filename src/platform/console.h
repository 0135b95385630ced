#ifndef FEEDBRIDGE_PLATFORM_CONSOLE_H_
#define FEEDBRIDGE_PLATFORM_CONSOLE_H_

#include <string_view>

namespace feedbridge::platform {

// Writes the bytes to standard output with one write call (continuing after
// a partial write). Nothing is buffered in the process.
void writeStdout(std::string_view bytes);

// Writes the bytes to standard error the same way.
void writeStderr(std::string_view bytes);

// Writes one error log line to standard output: `head`, then `tag` shown in
// bright red, then `rest`. On a console the colour is set through the
// console's own means and restored after the tag; when standard output is a
// pipe or a file the tag is wrapped in ESC[1;31m ... ESC[0m and the whole
// line goes out in one write.
void writeTaggedLine(std::string_view head, std::string_view tag, std::string_view rest);

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_CONSOLE_H_
