/*
 * Tests both paths of writeTaggedLine by pointing the process's standard output at a pipe or at a
 * separate console screen buffer, then reading back what arrived. Each redirect lives in an inner
 * scope, so the test runner has its own output again before results are compared. The pipe test
 * compares bytes; the console test compares characters, colours and the cursor position.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/system_text_win.h"

namespace feedbridge::platform {
namespace {

// Points standard output somewhere else for the life of the object.
class StdoutRedirect {
 public:
  // The old handle is saved before the body replaces it; neither handle is closed here.
  explicit StdoutRedirect(HANDLE to) : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    SetStdHandle(STD_OUTPUT_HANDLE, to);
  }
  ~StdoutRedirect() { SetStdHandle(STD_OUTPUT_HANDLE, saved_); }
  StdoutRedirect(const StdoutRedirect&) = delete;
  StdoutRedirect& operator=(const StdoutRedirect&) = delete;

 private:
  HANDLE saved_;
};

TEST(ConsoleWinTest, APipeGetsTheTagInEscapeSequencesInOneLine) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  // Asks for 64 KiB of room, because reading starts only after both writes, on the same thread.
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 16));
  {
    StdoutRedirect redirect(writeEnd);
    writeTaggedLine("2021/01/05 07:08:09.045 ", "[E]", "  \xE6\x97\xA5\xE6\x9C\x9F fail\n");
    writeStdout("1\n");
  }
  // With no write end left open, ReadFile fails once the pipe is drained and the loop below ends;
  // otherwise it would wait forever.
  CloseHandle(writeEnd);
  std::string bytes;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) bytes.append(buf, n);
  CloseHandle(readEnd);
  EXPECT_EQ(bytes,
            "2021/01/05 07:08:09.045 \x1b[1;31m[E]\x1b[0m  \xE6\x97\xA5\xE6\x9C\x9F fail\n1\n");
}

// On a console the text goes in as UTF-16, the tag is bright red on the
// console's background, and the colours are restored after it.
TEST(ConsoleWinTest, AConsoleShowsTheTagInBrightRedAndRestoresTheColours) {
  HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) {
    // Creating a screen buffer can fail because the process has no console, so one is requested
    // before the second try.
    AllocConsole();
    screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  }
  if (screen == INVALID_HANDLE_VALUE) {
    // scripts/test-windows runs this test once more on a terminal, where a
    // console must exist.
    if (getenv("FEEDBRIDGE_EXPECT_CONSOLE") != nullptr) FAIL() << "no console to write to";
    GTEST_SKIP() << "no console to write to";
  }
  // Green on blue differs from the tag's red and shows whether the background survives.
  const WORD kBefore = FOREGROUND_GREEN | BACKGROUND_BLUE;
  ASSERT_TRUE(SetConsoleTextAttribute(screen, kBefore));
  {
    StdoutRedirect redirect(screen);
    writeTaggedLine("12:00 ", "[E]", "  \xC3\x96lfeld\n");
  }
  // The line feed is left out: it moves the cursor and fills no cell.
  const std::wstring expected = L"12:00 [E]  \u00D6lfeld";
  std::vector<wchar_t> chars(expected.size());
  std::vector<WORD> colours(expected.size());
  DWORD got = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, chars.data(), static_cast<DWORD>(chars.size()),
                                          COORD{0, 0}, &got));
  ASSERT_TRUE(ReadConsoleOutputAttribute(screen, colours.data(), static_cast<DWORD>(colours.size()),
                                         COORD{0, 0}, &got));
  EXPECT_EQ(std::wstring(chars.begin(), chars.end()), expected);
  const WORD kRed = FOREGROUND_RED | FOREGROUND_INTENSITY | BACKGROUND_BLUE;
  for (size_t i = 0; i < expected.size(); ++i) {
    // "12:00 " fills columns 0 to 5, so "[E]" takes 6 to 8.
    bool tag = i >= 6 && i < 9;
    EXPECT_EQ(colours[i], tag ? kRed : kBefore) << "column " << i;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  EXPECT_EQ(info.wAttributes, kBefore);
  EXPECT_EQ(info.dwCursorPosition.Y, 1) << "the line feed ends the line";
  CloseHandle(screen);
}

}  // namespace
}  // namespace feedbridge::platform
