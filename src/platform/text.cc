#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/utf8.h"

namespace feedbridge::platform {

namespace {

// One run of the lower-case table: every code point first, first + stride,
// ... up to last lowers to itself plus delta.
struct LowerRun {
  char32_t first;
  char32_t last;
  uint8_t stride;
  int32_t delta;
};

// The Unicode simple lower-case mapping, one table for every build: the C
// library's and the system's own case tables differ between systems (and
// leave letters beyond U+FFFF alone on some), and the same command line must
// name the same action everywhere.
constexpr LowerRun kLowerRuns[] = {
#include "platform/lower_case_table.inc"
};

char32_t lowerCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<char32_t>(asciiLower(static_cast<char>(cp)));
  // The last run that starts at or before cp.
  const LowerRun* run = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), cp,
                                         [](char32_t c, const LowerRun& r) { return c < r.first; });
  if (run == std::begin(kLowerRuns)) return cp;
  --run;
  if (cp > run->last || (cp - run->first) % run->stride != 0) return cp;
  return static_cast<char32_t>(static_cast<int32_t>(cp) + run->delta);
}

}  // namespace

std::string lowerCase(std::string_view text) {
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  std::string out;
  out.reserve(text.size());
  if (ascii) {
    for (char c : text) out.push_back(asciiLower(c));
    return out;
  }
  // An invalid byte decodes as U+FFFD, which lowers to itself.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  char utf8[4];
  while (p < end) {
    char32_t cp = 0;
    p += decodeRune(p, end, &cp);
    out.append(utf8, encodeRune(lowerCodePoint(cp), utf8));
  }
  return out;
}

size_t replacedSize(std::string_view text, std::string_view from, std::string_view to) {
  size_t size = text.size();
  for (size_t i = text.find(from); i != std::string_view::npos;
       i = text.find(from, i + from.size())) {
    size = size - from.size() + to.size();
  }
  return size;
}

std::string_view trimBlanks(std::string_view text, std::string_view blanks) {
  const size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(replacedSize(text, from, to));
  size_t start = 0;
  for (size_t i = text.find(from); i != std::string_view::npos; i = text.find(from, start)) {
    out.append(text.substr(start, i - start)).append(to);
    start = i + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace feedbridge::platform
