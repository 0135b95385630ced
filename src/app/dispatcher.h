#ifndef FEEDBRIDGE_APP_DISPATCHER_H_
#define FEEDBRIDGE_APP_DISPATCHER_H_

#include "platform/error.h"

namespace feedbridge::app {

// The output path check of the exports: an empty strOutFilePath becomes
// CurrentPath + strMethod + strDate; the file is then opened for writing,
// created (permission bits 0666) when missing and otherwise left as it is,
// and closed. Never waits (a named pipe that no one reads fails). Logs and
// returns the open error.
Error checkpathCreat();

// The input path check of the imports: strOutFilePath must be given and
// name a file that opens for reading (not a named pipe, a device or a
// socket). Logs and returns the error.
Error checkpathExist();

// Runs the action named by strMethod after its path check and writes the
// outcome: the result line "1", or "fail" with the error of the action or
// of its path check. A name that matches no action (the empty one included)
// is such an error: it is logged with the names there are, then "fail"
// follows, and no result line. So is, for an export, a FarmCode that is not
// UTF-8.
Error SelectApi();

// Writes the result line "1" and a line feed on standard output.
void writeResultLine();

// Writes the help text after the usage line: every action with one
// sentence, one line each, on standard output.
void writeActionList();

}  // namespace feedbridge::app

#endif  // FEEDBRIDGE_APP_DISPATCHER_H_
