#ifndef FEEDBRIDGE_EXCHANGE_UTF8_H_
#define FEEDBRIDGE_EXCHANGE_UTF8_H_

// What the document writer and reader share about characters: the UTF-8
// codec (platform/utf8.h) and the characters XML allows.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace feedbridge::exchange::internal {

using platform::decodeRune;
using platform::encodeRune;
using platform::kRuneError;

// True for the characters that XML 1.0 allows in a document.
inline bool isInCharacterRange(char32_t r) {
  return r == 0x09 || r == 0x0A || r == 0x0D || (r >= 0x20 && r <= 0xD7FF) ||
         (r >= 0xE000 && r <= 0xFFFD) || (r >= 0x10000 && r <= 0x10FFFF);
}

// `value` with every character that XML does not allow, and every byte that
// begins no valid UTF-8 sequence, replaced by U+FFFD: what a value comes back
// as after the writer and the reader.
inline std::string replaceInvalid(std::string_view value) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(value.data());
  const auto* end = p + value.size();
  while (p < end) {
    char32_t rune = 0;
    const int width = decodeRune(p, end, &rune);
    if ((rune == kRuneError && width == 1) || !isInCharacterRange(rune)) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(reinterpret_cast<const char*>(p), width);
    }
    p += width;
  }
  return out;
}

}  // namespace feedbridge::exchange::internal

#endif  // FEEDBRIDGE_EXCHANGE_UTF8_H_
