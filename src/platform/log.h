#ifndef FEEDBRIDGE_PLATFORM_LOG_H_
#define FEEDBRIDGE_PLATFORM_LOG_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace feedbridge {

// Logs one error line on standard output: the local time with milliseconds,
// the red "[E]" tag, two blanks, the message, then one blank and the text of
// each value in order, and a line feed.
void logError(std::string_view message, std::initializer_list<std::string_view> values = {});

// The text of an error log line after the time stamp and the tag: two blanks,
// message, values, line feed.
std::string logLineRest(std::string_view message, std::initializer_list<std::string_view> values);

// Writes "YYYY/MM/DD HH:MM:SS <message>" and a line feed on standard error and
// ends the process with exit status 1.
[[noreturn]] void fatal(std::string_view message);

}  // namespace feedbridge

#endif  // FEEDBRIDGE_PLATFORM_LOG_H_
