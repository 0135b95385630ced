/*
 * Builds one-line log entries from a message, taken as it stands, and values, which are escaped so
 * that a line break inside one cannot split the entry. logError writes its line and returns, while
 * fatal writes to stderr and ends the process.
 */
#include "platform/log.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/text.h"

namespace feedbridge {

namespace {

void appendEscaped(std::string_view value, std::string* out) {
  for (size_t i = 0; i < value.size(); ++i) {
    // Unsigned, because a negative char would count as below 0x20 and UTF-8 text would be escaped.
    const unsigned char c = static_cast<unsigned char>(value[i]);
    char hex[8];
    if (c == '\n') {
      out->append("\\n");
    } else if (c == '\r') {
      out->append("\\r");
    } else if (c == '\t') {
      out->append("\\t");
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out->append(hex);
    } else if (c == 0xC2 && i + 1 < value.size() &&
               static_cast<unsigned char>(value[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(value[i + 1]) <= 0x9F) {
      // A C1 control in UTF-8; some terminals take U+0085 as a line end.
      std::snprintf(hex, sizeof hex, "\\u00%02x", static_cast<unsigned char>(value[++i]));
      out->append(hex);
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
}

}  // namespace

std::string logValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  appendEscaped(value, &out);
  return out;
}

std::string logLineRest(std::string_view message, std::initializer_list<std::string_view> values) {
  std::string rest = "  ";
  rest.append(message);
  for (std::string_view v : values) rest.append(" ").append(logValue(v));
  rest.push_back('\n');
  return rest;
}

void logError(std::string_view message, std::initializer_list<std::string_view> values) {
  std::string head = platform::logTimestamp(platform::localNow()) + " ";
  platform::writeTaggedLine(head, "[E]", logLineRest(message, values));
}

std::string fatalLineRest(std::string_view message,
                          std::initializer_list<std::string_view> values) {
  std::string rest(message);
  // The last value is recognised by its address, so the loop below must iterate by reference; an
  // equal value earlier keeps its line end.
  const std::string_view* last = values.size() == 0 ? nullptr : values.end() - 1;
  for (const std::string_view& v : values) {
    std::string_view shown = v;
    if (&v == last) {
      // Tested before the plain "\n", or a "\r" would remain and show up escaped. Only one line
      // end goes: "x\n\n" still shows one escaped "\n".
      if (shown.ends_with("\r\n")) {
        shown.remove_suffix(2);
      } else if (shown.ends_with('\n')) {
        shown.remove_suffix(1);
      }
    }
    rest.append(" ").append(logValue(shown));
  }
  rest.push_back('\n');
  return rest;
}

void fatal(std::string_view message, std::initializer_list<std::string_view> values) {
  std::string line = platform::fatalTimestamp(platform::localNow());
  line.push_back(' ');
  line.append(fatalLineRest(message, values));
  platform::writeStderr(line);
  // std::exit does not destroy the callers' local objects, so a PendingFile open on the stack is
  // not discarded.
  std::exit(1);
}

}  // namespace feedbridge
