#include <windows.h>

#include <string>

#include "platform/console.h"

namespace feedbridge::platform {

namespace {

void writeAll(HANDLE h, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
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
    writeAll(out, head);
    SetConsoleTextAttribute(out, FOREGROUND_RED | FOREGROUND_INTENSITY);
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
