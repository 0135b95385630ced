#include "platform/process.h"

namespace feedbridge::platform {

namespace {
std::vector<std::string> g_words;
}  // namespace

// The words of argv in UTF-8; each system's side knows how its command line
// arrives.
std::vector<std::string> commandLineWords(int argc, char** argv);

void setCommandLine(int argc, char** argv) { g_words = commandLineWords(argc, argv); }

const std::vector<std::string>& commandLine() { return g_words; }

}  // namespace feedbridge::platform
