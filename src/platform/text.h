#ifndef FEEDBRIDGE_PLATFORM_TEXT_H_
#define FEEDBRIDGE_PLATFORM_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace feedbridge::platform {

// Maps every letter of a UTF-8 text to its lower-case form by the Unicode
// simple lower-case mapping, one letter to one letter (İ gives i, the Kelvin
// sign k, ẞ gives ß), with the same table on every system; digits,
// punctuation and letters without case stay. In a text that is not plain
// ASCII, a byte that does not begin a valid UTF-8 sequence becomes U+FFFD.
std::string lowerCase(std::string_view text);

// `c` with A to Z lowered to a to z; every other byte stays. For the
// system's own names and keywords, which are ASCII.
constexpr char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `a` and `b` are equal once their ASCII letters are lowered; every
// other byte must match exactly.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// `text` without the characters of `blanks` at its start and end; empty when
// it holds nothing else.
std::string_view trimBlanks(std::string_view text, std::string_view blanks = " ");

// `text` with every occurrence of `from` (not empty) replaced by `to`, left
// to right, each replacement's text not searched again.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// The size that replaceAll would give, found without building the text.
size_t replacedSize(std::string_view text, std::string_view from, std::string_view to);

// Whether the exchange file path is lower-cased like the other arguments.
// Only where file names ignore letter case: elsewhere lower-casing a path
// would name another file.
#ifdef _WIN32
inline constexpr bool kLowerCasePaths = true;
#else
inline constexpr bool kLowerCasePaths = false;
#endif

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_TEXT_H_
