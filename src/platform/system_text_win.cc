/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into UTF-8 messages. Both
 * conversions call the system twice, first with no buffer to learn the size, then to fill a string
 * of exactly that size. systemMessage passes its wide result through toUtf8.
 */
#include "platform/system_text_win.h"

#include <windows.h>

namespace feedbridge::platform {

std::wstring toUtf16(std::string_view text) {
  // The system call reports a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return std::wstring();
  int size = static_cast<int>(text.size());
  // With the length given, n counts no terminator: the two bytes of "ü" give n = 1.
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

std::string toUtf8(std::wstring_view text) {
  if (text.empty()) return std::string();
  int size = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

std::string systemMessage(unsigned long code) {
  // Inserts such as %1 stay as written, since no arguments are passed to fill them.
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  wchar_t buf[512];
  // US English first, like the database client's messages in the same log
  // lines; a system without the English texts answers in its own language.
  DWORD n = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buf,
                           sizeof buf / sizeof buf[0], nullptr);
  // Language 0 lets the system search its own order of languages.
  if (n == 0) n = FormatMessageW(flags, nullptr, code, 0, buf, sizeof buf / sizeof buf[0], nullptr);
  if (n == 0) return "winapi error #" + std::to_string(code);
  while (n > 0 && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n' || buf[n - 1] == L' ')) --n;
  return toUtf8(std::wstring_view(buf, n));
}

}  // namespace feedbridge::platform
