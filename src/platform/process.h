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

// Stores the absolute path of the running program's file in *path. On
// Windows it comes from the system, whatever the program name on the command
// line says: a launcher may pass any first word. On POSIX it is the program
// name of the command line, located the way the shell's command search does
// (a word holding "/" names the file directly, any other word is looked for
// in the working directory, then along PATH); links are not followed, so a
// symbolic link's folder counts as the program's. Fails when the file cannot
// be located.
Error executablePath(std::string* path);

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_PROCESS_H_
