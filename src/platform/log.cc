#include "platform/log.h"

#include <cstdlib>

#include "platform/console.h"

namespace feedbridge {

std::string logLineRest(std::string_view message, std::initializer_list<std::string_view> values) {
  std::string rest = "  ";
  rest.append(message);
  for (std::string_view v : values) rest.append(" ").append(v);
  rest.push_back('\n');
  return rest;
}

void logError(std::string_view message, std::initializer_list<std::string_view> values) {
  std::string head = platform::logTimestamp(platform::localNow()) + " ";
  platform::writeTaggedLine(head, "[E]", logLineRest(message, values));
}

void fatal(std::string_view message) {
  std::string line = platform::fatalTimestamp(platform::localNow());
  line.push_back(' ');
  line.append(message);
  if (line.back() != '\n') line.push_back('\n');
  platform::writeStderr(line);
  std::exit(1);
}

}  // namespace feedbridge
