#include "platform/process.h"

namespace feedbridge::platform {

namespace {
std::vector<std::string> g_words;
}  // namespace

void setCommandLine(int argc, char** argv) {
  g_words.assign(argv, argv + argc);
}

const std::vector<std::string>& commandLine() { return g_words; }

}  // namespace feedbridge::platform
