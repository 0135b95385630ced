#ifndef FEEDBRIDGE_APP_ENTRY_H_
#define FEEDBRIDGE_APP_ENTRY_H_

namespace feedbridge::app {

// Runs the bridge for the given command line and returns the exit status.
// Fatal start-up failures, and any exception that escapes the action, end
// the process from inside with a fatal line (exit status 1).
int run(int argc, char** argv);

}  // namespace feedbridge::app

#endif  // FEEDBRIDGE_APP_ENTRY_H_
