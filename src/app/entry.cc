#include "app/entry.h"

#include "platform/process.h"

namespace feedbridge::app {

int run(int argc, char** argv) {
  platform::setCommandLine(argc, argv);
  return 0;
}

}  // namespace feedbridge::app
