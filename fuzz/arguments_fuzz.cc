// Fuzz target for the argument map and the date check: the input is split
// into command-line words at zero bytes; building the map, looking up the
// three keys and checking the date never crash, and an accepted date is one
// of the two exact forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/process_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  feedbridge::app::ArgumentMap args(words);
  feedbridge::strDate = args.get("-d");
  std::string path = args.getKeepingCase("-p");
  std::string action = args.get("-a");
  if (feedbridge::app::checkDate().ok()) {
    const std::string& d = feedbridge::strDate;
    if (d.size() != 10 || (d[4] != '-' && d[4] != '/') || d[7] != d[4]) std::abort();
  }
  return 0;
}
