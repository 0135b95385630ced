#include <windows.h>

namespace feedbridge::platform {

// Lower-cases one code point with the system's own case tables.
char32_t lowerCodePoint(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
  if (cp > 0xFFFF) return cp;
  wchar_t c = static_cast<wchar_t>(cp);
  wchar_t out = c;
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, &c, 1, &out, 1, nullptr, nullptr,
                    0) != 1) {
    return cp;
  }
  return out;
}

}  // namespace feedbridge::platform
