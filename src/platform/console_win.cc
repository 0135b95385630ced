#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/system_text_win.h"

namespace feedbridge::platform {

namespace {

// True when the handle is a console window rather than a pipe or a file.
bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// A console shows the bytes it gets in its own code page (often not UTF-8 on
// a farm's PC), so text for a console goes through the wide call; a pipe or
// a file gets the UTF-8 bytes unchanged.
void writeAll(HANDLE h, std::string_view bytes) {
  if (bytes.empty() || h == nullptr || h == INVALID_HANDLE_VALUE) return;
  if (isConsole(h)) {
    std::wstring wide = toUtf16(bytes);
    const wchar_t* p = wide.data();
    size_t left = wide.size();
    while (left > 0) {
      DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
      DWORD written = 0;
      if (!WriteConsoleW(h, p, chunk, &written, nullptr) || written == 0) return;
      p += written;
      left -= written;
    }
    return;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    // Nowhere is left to report a broken standard stream.
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return;
    p += written;
    left -= written;
  }
}

}  // namespace

void writeStdout(std::string_view bytes) { writeAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes); }

void writeStderr(std::string_view bytes) { writeAll(GetStdHandle(STD_ERROR_HANDLE), bytes); }

void writeTaggedLine(std::string_view head, std::string_view tag, std::string_view rest) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out, &info)) {
    // Bright red on the console's own background, then the colours as they
    // were before the tag.
    const WORD kForeground =
        FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY;
    WORD red = static_cast<WORD>((info.wAttributes & ~kForeground) | FOREGROUND_RED |
                                 FOREGROUND_INTENSITY);
    writeAll(out, head);
    SetConsoleTextAttribute(out, red);
    writeAll(out, tag);
    SetConsoleTextAttribute(out, info.wAttributes);
    writeAll(out, rest);
    return;
  }
  std::string line;
  line.reserve(head.size() + tag.size() + rest.size() + 11);
  line.append(head).append("\x1b[1;31m").append(tag).append("\x1b[0m").append(rest);
  writeAll(out, line);
}

}  // namespace feedbridge::platform
