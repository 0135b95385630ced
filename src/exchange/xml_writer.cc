/*
 * Escapes text for the character data of the XML body. One walker, forEachPiece(), cuts a value
 * into unchanged runs and replacements; escapedSize() adds up their lengths and writeEscaped()
 * copies them, so size and output agree because both follow the same path. appendEscaped() depends
 * on that: it grows the string first and then writes into the new room, where writeEscaped()
 * checks no bounds.
 */
#include "exchange/xml_writer.h"

#include <array>

#include "exchange/utf8.h"

namespace feedbridge::exchange {

namespace {

// For each ASCII byte, its escaped form; empty for bytes written unchanged.
// Bytes >= 0x80 are decoded as UTF-8 instead.
constexpr std::array<std::string_view, 128> kAsciiEscapes = [] {
  std::array<std::string_view, 128> table{};
  // Has to run first: it also covers tab, LF and CR, whose entries are set again below.
  for (int c = 0; c < 0x20; ++c) table[c] = "\xEF\xBF\xBD";  // not allowed in XML
  table['"'] = "&#34;";
  table['\''] = "&#39;";
  table['&'] = "&amp;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  table['\t'] = "&#x9;";
  table['\n'] = "&#xA;";
  table['\r'] = "&#xD;";
  return table;
}();

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Walks `value`, calling plain(begin, end) for runs written unchanged and
// escape(text) for each replaced character, in order.
template <typename Plain, typename Escape>
void forEachPiece(std::string_view value, Plain plain, Escape escape) {
  const auto* p = reinterpret_cast<const unsigned char*>(value.data());
  const auto* end = p + value.size();
  const auto* run = p;
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      if (kAsciiEscapes[c].empty()) {
        ++p;
        continue;
      }
      plain(run, p);
      escape(kAsciiEscapes[c]);
      run = ++p;
      continue;
    }
    char32_t rune = 0;
    const int width = internal::decodeRune(p, end, &rune);
    // The width tells a failed decode from a genuine U+FFFD, which takes three bytes and is kept.
    if ((rune == internal::kRuneError && width == 1) || !internal::isInCharacterRange(rune)) {
      plain(run, p);
      escape(kReplacement);
      p += width;
      run = p;
      continue;
    }
    p += width;
  }
  plain(run, p);
}

}  // namespace

std::size_t escapedSize(std::string_view value) {
  std::size_t size = 0;
  forEachPiece(
      value, [&](const unsigned char* b, const unsigned char* e) { size += e - b; },
      [&](std::string_view esc) { size += esc.size(); });
  return size;
}

char* writeEscaped(std::string_view value, char* dst) {
  forEachPiece(
      value,
      [&](const unsigned char* b, const unsigned char* e) {
        // The run may be empty with null pointers, as for a default string_view, and memcpy must
        // not get those.
        if (b == e) return;
        std::memcpy(dst, b, e - b);
        dst += e - b;
      },
      [&](std::string_view esc) {
        std::memcpy(dst, esc.data(), esc.size());
        dst += esc.size();
      });
  return dst;
}

void appendEscaped(std::string_view value, std::string* out) {
  const std::size_t start = out->size();
  out->resize(start + escapedSize(value));
  writeEscaped(value, out->data() + start);
}

}  // namespace feedbridge::exchange
