#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/system_text_win.h"
#include "test_util.h"

namespace feedbridge::platform {
namespace {

// Runs with its own working directory, PATH and PATHEXT and restores the
// process's afterwards.
class FindExecutableWinTest : public testing::Test {
 protected:
  void SetUp() override {
    savedDir_ = std::filesystem::current_path();
    savePath_ = saveVariable(L"PATH");
    savePathext_ = saveVariable(L"PATHEXT");
    std::filesystem::current_path(std::filesystem::u8path(dir_.path()));
    root_ = toUtf8(std::filesystem::current_path().wstring());
    if (root_.back() != '\\') root_ += '\\';
    setVariable(L"PATHEXT", nullptr);
    setVariable(L"PATH", nullptr);
  }

  void TearDown() override {
    std::filesystem::current_path(savedDir_);
    setVariable(L"PATH", savePath_.first ? savePath_.second.c_str() : nullptr);
    setVariable(L"PATHEXT", savePathext_.first ? savePathext_.second.c_str() : nullptr);
  }

  static std::pair<bool, std::wstring> saveVariable(const wchar_t* name) {
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(name, buf, 32768);
    if (n == 0 || n >= 32768) return {false, L""};
    return {true, std::wstring(buf, n)};
  }

  static void setVariable(const wchar_t* name, const wchar_t* value) {
    SetEnvironmentVariableW(name, value);
  }

  // Creates an empty file (and its directories) below the scratch directory.
  void place(const std::string& relative) {
    std::filesystem::path path = std::filesystem::u8path(root_ + relative);
    std::filesystem::create_directories(path.parent_path());
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << relative;
    CloseHandle(h);
  }

  std::string find(const std::string& word) {
    std::string path = "(none)";
    Error err = findExecutable(word, &path);
    return err.ok() ? path : "error: " + err.text();
  }

  test::ScopedTempDir dir_;
  std::string root_;  // the working directory as the system names it, ending in "\"

 private:
  std::filesystem::path savedDir_;
  std::pair<bool, std::wstring> savePath_;
  std::pair<bool, std::wstring> savePathext_;
};

TEST_F(FindExecutableWinTest, UsualExtensionsWithoutPathext) {
  place("tool.cmd");
  place("tool.txt");
  EXPECT_EQ(find("tool"), root_ + "tool.cmd");
  place("tool.bat");
  EXPECT_EQ(find("tool"), root_ + "tool.bat");
  place("tool.exe");
  EXPECT_EQ(find("tool"), root_ + "tool.exe");
  place("tool.com");
  EXPECT_EQ(find("tool"), root_ + "tool.com");
}

TEST_F(FindExecutableWinTest, PathextInItsOrderAndLetterCase) {
  place("tool.exe");
  place("tool.fbx");
  setVariable(L"PATHEXT", L"FBX;;.EXE");
  EXPECT_EQ(find("tool"), root_ + "tool.fbx");
  setVariable(L"PATHEXT", L".EXE;.FBX");
  EXPECT_EQ(find("tool"), root_ + "tool.exe");
}

TEST_F(FindExecutableWinTest, ANameWithAnExtensionIsTakenAsWritten) {
  place("tool.txt");
  place("plain");
  EXPECT_EQ(find("tool.txt"), root_ + "tool.txt");
  // Without an extension a name is only tried with the executable ones.
  EXPECT_EQ(find("plain"), "error: exec: \"plain\": executable file not found in PATH");
  // A directory is never the program.
  std::filesystem::create_directories(std::filesystem::u8path(root_ + "dir.exe"));
  EXPECT_EQ(find("dir.exe"), "error: exec: \"dir.exe\": executable file not found in PATH");
}

TEST_F(FindExecutableWinTest, WorkingDirectoryThenEachPathEntry) {
  place("a\\tool.exe");
  place("b;c\\tool.exe");
  place("d\\other.exe");
  setVariable(L"PATH", toUtf16(root_ + "none;\"" + root_ + "b;c\";" + root_ + "a").c_str());
  EXPECT_EQ(find("tool"), root_ + "b;c\\tool.exe");
  place("tool.exe");
  EXPECT_EQ(find("tool"), root_ + "tool.exe");
  EXPECT_EQ(find("other"), "error: exec: \"other\": executable file not found in PATH");
}

TEST_F(FindExecutableWinTest, SeparatorOrDriveColonNamesTheFileDirectly) {
  place("bin\\tool.exe");
  place("tool.exe");
  setVariable(L"PATH", toUtf16(root_).c_str());
  EXPECT_EQ(find(".\\bin\\tool"), root_ + "bin\\tool.exe");
  EXPECT_EQ(find("bin/x/../tool.exe"), root_ + "bin\\tool.exe");
  EXPECT_EQ(find(root_ + "bin\\tool"), root_ + "bin\\tool.exe");
  const std::string drive = root_.substr(0, 2);  // "C:"
  EXPECT_EQ(find(drive + "tool"), root_ + "tool.exe");
  EXPECT_EQ(find(".\\bin\\none"), "error: exec: \".\\bin\\none\": file does not exist");
}

TEST_F(FindExecutableWinTest, UnicodeNames) {
  place("\xE9\xA5\xB2\xE6\x96\x99\\br\xC3\xBC" "cke.exe");  // 饲料\brücke.exe
  EXPECT_EQ(find("\xE9\xA5\xB2\xE6\x96\x99\\br\xC3\xBC" "cke"),
            root_ + "\xE9\xA5\xB2\xE6\x96\x99\\br\xC3\xBC" "cke.exe");
}

TEST(CommandLineWinTest, TheProcessesOwnWordsComeFromTheWideCommandLine) {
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

  std::vector<std::string> restore = saved;
  std::vector<char*> argv;
  for (std::string& w : restore) argv.push_back(w.data());
  setCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace
}  // namespace feedbridge::platform
