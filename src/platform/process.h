#ifndef FEEDBRIDGE_PLATFORM_PROCESS_H_
#define FEEDBRIDGE_PLATFORM_PROCESS_H_

#include <string>
#include <vector>

#include "platform/error.h"

namespace feedbridge::platform {

// Records the words of the command line, the program name first. Called once
// by the entry before anything else runs. On Windows, when the words are the
// process's own, they are read from the system's wide command line instead
// and kept in UTF-8: argv holds them in the ANSI code page, which
// cannot spell every file name. Words from elsewhere (tests) are kept as
// given.
void setCommandLine(int argc, char** argv);

// The words recorded by setCommandLine (empty before it ran), in UTF-8.
const std::vector<std::string>& commandLine();

// Locates the executable named by `word` the way the system's command search
// does and stores its absolute path in *path. A word holding a path
// separator (or, on Windows, a drive colon) names the file directly; any
// other word is looked for in the working directory, then along PATH (with
// the executable extensions on Windows). Fails when nothing matches.
Error findExecutable(const std::string& word, std::string* path);

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_PROCESS_H_
