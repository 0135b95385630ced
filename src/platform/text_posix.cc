#include <locale.h>
#include <wctype.h>

namespace feedbridge::platform {

// Lower-cases one code point by the Unicode tables of the C library's UTF-8
// locale (ASCII only when no such locale exists).
char32_t lowerCodePoint(char32_t cp) {
  static locale_t utf8 = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    return l;
  }();
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
  if (!utf8) return cp;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
}

}  // namespace feedbridge::platform
