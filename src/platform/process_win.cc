#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/system_text_win.h"

namespace feedbridge::platform {

namespace {

// The longest path the system's wide functions take, in UTF-16 units.
constexpr size_t kMaxPathChars = 32768;

// Drops the prefix that marks a path beyond MAX_PATH ("\\?\C:\..." or
// "\\?\UNC\server\share\..."): the bridge keeps paths in their usual form.
std::wstring withoutLongPathPrefix(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

std::vector<std::string> commandLineWords(int argc, char** argv) {
  std::vector<std::string> words(argv, argv + argc);
  // Only the C runtime's own words stand for the process's command line;
  // main() gets a copy of them, so they are compared by content.
  if (argc != __argc || argv == nullptr || __argv == nullptr) return words;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr || __argv[i] == nullptr || std::strcmp(argv[i], __argv[i]) != 0) {
      return words;
    }
  }
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return words;
  words.clear();
  for (int i = 0; i < count; ++i) words.push_back(toUtf8(wide[i]));
  LocalFree(wide);
  return words;
}

Error executablePath(std::string* path) {
  // The module's own file name: the first word of the command line is
  // whatever the starting program chose to pass. The buffer grows until the
  // name fits; a cut name fills the buffer exactly.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return Error("GetModuleFileNameW: " + systemMessage(GetLastError()));
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    if (name.size() >= kMaxPathChars) return Error("GetModuleFileNameW: the name is too long");
    name.resize(name.size() * 2);
  }
  *path = toUtf8(withoutLongPathPrefix(name));
  return Error();
}

}  // namespace feedbridge::platform
