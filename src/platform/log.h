#ifndef FEEDBRIDGE_PLATFORM_LOG_H_
#define FEEDBRIDGE_PLATFORM_LOG_H_

// The log lines: error lines on standard output, the fatal line on standard
// error, and the texts that the SQL log builds its entries from.
//
// Two rules hold for every line, here and nowhere else:
//  - Values (record values, server error texts, paths, settings) are shown
//    with their control characters escaped, so that no value can end a line
//    and begin another: a line that a caller reads as the result line "1"
//    can come only from the result line itself. Line feed, carriage return
//    and tab are written \n, \r and \t; the other C0 controls and DEL \xHH
//    (two lower-case hex digits); the C1 controls U+0080 to U+009F \u00HH.
//    A backslash stays as it is, so that a Windows path reads as typed; the
//    escapes are for reading, not for turning back into the value. The
//    messages and statement texts of our own keep their line breaks.
// The database password is masked where it stands, by the code that quotes
// app.ini (kSecretMask): no other text that the log shows can hold it, and a
// search for its text elsewhere would mask ordinary words instead.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace feedbridge {

// What a log line shows in place of a secret: the same whatever its length.
inline constexpr std::string_view kSecretMask = "******";

// A value as the log lines show it: control characters escaped.
std::string logValue(std::string_view value);

// Logs one error line on standard output: the local time with milliseconds,
// the red "[E]" tag, two blanks, the message, then one blank and the text of
// each value in order, and a line feed.
void logError(std::string_view message, std::initializer_list<std::string_view> values = {});

// The text of an error log line after the time stamp and the tag: two blanks,
// message, values, line feed.
std::string logLineRest(std::string_view message, std::initializer_list<std::string_view> values);

// Writes "YYYY/MM/DD HH:MM:SS <message>", one blank and each value as for
// logError, and a line feed on standard error, and ends the process with
// exit status 1. A line end that closes the last value (a settings line is
// quoted with its own) is the end of the line, not an escaped character.
[[noreturn]] void fatal(std::string_view message,
                        std::initializer_list<std::string_view> values = {});

// The text of a fatal line after the time stamp and its blank, line feed
// included.
std::string fatalLineRest(std::string_view message, std::initializer_list<std::string_view> values);

}  // namespace feedbridge

#endif  // FEEDBRIDGE_PLATFORM_LOG_H_
