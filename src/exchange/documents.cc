#include "exchange/documents.h"

#include "platform/text.h"

namespace feedbridge::exchange {

bool equalFoldToAscii(std::string_view label, std::string_view name) {
  // The field names are ASCII. Besides the ASCII letters, only two characters
  // fold onto ASCII: the Kelvin sign (U+212A, to k) and the long s (U+017F,
  // to s); anything else non-ASCII cannot match.
  std::size_t i = 0;
  for (char want : name) {
    if (i >= label.size()) return false;
    char got = label[i];
    if (static_cast<unsigned char>(got) < 0x80) {
      ++i;
    } else if (label.substr(i, 3) == "\xE2\x84\xAA") {
      got = 'k';
      i += 3;
    } else if (label.substr(i, 2) == "\xC5\xBF") {
      got = 's';
      i += 2;
    } else {
      return false;
    }
    if (platform::asciiLower(got) != platform::asciiLower(want)) return false;
  }
  return i == label.size();
}

}  // namespace feedbridge::exchange
