#ifndef FEEDBRIDGE_PLATFORM_UTF8_H_
#define FEEDBRIDGE_PLATFORM_UTF8_H_

// The one UTF-8 codec of the bridge. A byte that does not begin a valid
// sequence is taken alone: it decodes as U+FFFD with width 1. Surrogates,
// overlong forms and values above U+10FFFF are invalid.

#include <string_view>

namespace feedbridge::platform {

inline constexpr char32_t kRuneError = 0xFFFD;

// Decodes the character starting at p (p < end). Returns its width in bytes
// and stores it in *rune; an invalid or truncated sequence gives width 1 and
// kRuneError.
inline int decodeRune(const unsigned char* p, const unsigned char* end, char32_t* rune) {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    *rune = b0;
    return 1;
  }
  *rune = kRuneError;
  int width = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    width = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    width = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong below
    if (b0 == 0xED) hi = 0x9F;  // surrogates above
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    width = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong below
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 1;
  }
  if (end - p < width) return 1;
  if (p[1] < lo || p[1] > hi) return 1;
  char32_t r = 0;
  switch (width) {
    case 2:
      r = ((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      break;
    case 3:
      if ((p[2] & 0xC0) != 0x80) return 1;
      r = ((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      break;
    default:
      if ((p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return 1;
      r = ((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      break;
  }
  *rune = r;
  return width;
}

// Writes the UTF-8 form of r (a valid scalar value) at out; returns its width.
inline int encodeRune(char32_t r, char* out) {
  if (r < 0x80) {
    out[0] = static_cast<char>(r);
    return 1;
  }
  if (r < 0x800) {
    out[0] = static_cast<char>(0xC0 | (r >> 6));
    out[1] = static_cast<char>(0x80 | (r & 0x3F));
    return 2;
  }
  if (r < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (r >> 12));
    out[1] = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (r & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (r >> 18));
  out[1] = static_cast<char>(0x80 | ((r >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (r & 0x3F));
  return 4;
}

// Whether every byte of `text` belongs to a valid UTF-8 sequence.
inline bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    char32_t rune = 0;
    const int width = decodeRune(p, end, &rune);
    // Width one with the replacement character: a byte that begins no valid
    // sequence (a U+FFFD in the text is three bytes wide).
    if (rune == kRuneError && width == 1) return false;
    p += width;
  }
  return true;
}

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_UTF8_H_
