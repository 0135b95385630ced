/*
 * Checks which source setCommandLine takes its words from on Windows: the wide command line for
 * the process's own words, argv for others. The recorded words are shared by the whole process, so
 * the test puts the earlier ones back at its end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/system_text_win.h"

namespace feedbridge::platform {
namespace {

TEST(CommandLineWinTest, TheProcessesOwnWordsComeFromTheWideCommandLine) {
  // A copy, not a reference: commandLine() returns the stored vector itself, which the next call
  // replaces.
  const std::vector<std::string> saved = commandLine();
  setCommandLine(__argc, __argv);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(commandLine().size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) EXPECT_EQ(commandLine()[i], toUtf8(wide[i])) << i;
  LocalFree(wide);

  // Words that are not the process's own are kept as given.
  std::string program = "fb\xC3\xBC";
  std::string word = "-a";
  char* words[] = {program.data(), word.data()};
  setCommandLine(2, words);
  EXPECT_EQ(commandLine(), (std::vector<std::string>{"fb\xC3\xBC", "-a"}));

  // argv needs writable char pointers; they point into these strings, which must outlive the call.
  std::vector<std::string> restore = saved;
  std::vector<char*> argv;
  for (std::string& w : restore) argv.push_back(w.data());
  setCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace
}  // namespace feedbridge::platform
