#ifndef FEEDBRIDGE_PLATFORM_SYSTEM_TEXT_WIN_H_
#define FEEDBRIDGE_PLATFORM_SYSTEM_TEXT_WIN_H_

#include <string>
#include <string_view>

// Texts that cross the Windows API. The bridge keeps every text in UTF-8;
// the system's wide ("W") functions take and give UTF-16.
namespace feedbridge::platform {

// UTF-8 to UTF-16. A byte that is not valid UTF-8 becomes U+FFFD.
std::wstring toUtf16(std::string_view text);

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view text);

// The system's message for an error code (GetLastError), in US English where
// the system has it and in the system's own language otherwise, without the
// line end that the system puts after it ("The system cannot find the path
// specified."). A code the system has no message for gives
// "winapi error #<code>".
std::string systemMessage(unsigned long code);

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_SYSTEM_TEXT_WIN_H_
