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

// The value of an environment variable in UTF-8; empty when it is not set.
std::string environmentVariable(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return std::string();
  std::wstring value(n, L'\0');
  DWORD got = GetEnvironmentVariableW(name, value.data(), n);
  if (got == 0 || got >= n) return std::string();
  value.resize(got);
  return toUtf8(value);
}

// True when path names an existing file that is not a directory.
bool isFile(const std::string& path) {
  std::wstring wide = toUtf16(path);
  if (wide.empty()) return false;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The extensions that make a file executable: PATHEXT, lower-cased and each
// starting with ".", or the system's usual four when PATHEXT is not set.
std::vector<std::string> executableExtensions() {
  std::vector<std::string> extensions;
  std::string list = environmentVariable(L"PATHEXT");
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string ext = list.substr(start, end - start);
    if (!ext.empty()) {
      for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      if (ext[0] != '.') ext.insert(ext.begin(), '.');
      extensions.push_back(std::move(ext));
    }
    start = end + 1;
  }
  if (extensions.empty()) extensions = {".com", ".exe", ".bat", ".cmd"};
  return extensions;
}

bool hasExtension(const std::string& file) {
  size_t dot = file.rfind('.');
  size_t separator = file.find_last_of(":\\/");
  return dot != std::string::npos && (separator == std::string::npos || dot > separator);
}

// Looks for `file` as written (when it has an extension) and then with each
// executable extension appended.
bool findWithExtensions(const std::string& file, const std::vector<std::string>& extensions,
                        std::string* found) {
  if (hasExtension(file) && isFile(file)) {
    *found = file;
    return true;
  }
  for (const std::string& ext : extensions) {
    if (isFile(file + ext)) {
      *found = file + ext;
      return true;
    }
  }
  return false;
}

// PATH entries are separated by ";"; a quoted part may hold ";" and the
// quotes themselves are dropped.
std::vector<std::string> searchPath() {
  std::vector<std::string> dirs;
  std::string list = environmentVariable(L"PATH");
  if (list.empty()) return dirs;
  std::string dir;
  bool quoted = false;
  for (char c : list) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      dirs.push_back(std::move(dir));
      dir.clear();
    } else {
      dir.push_back(c);
    }
  }
  dirs.push_back(std::move(dir));
  return dirs;
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;  // an empty entry means the working directory
  char last = dir.back();
  if (last == '\\' || last == '/' || last == ':') return dir + name;
  return dir + "\\" + name;
}

Error makeAbsolute(const std::string& path, std::string* out) {
  std::wstring wide = toUtf16(path);
  if (wide.empty()) return Error("GetFullPathNameW " + path + ": invalid file name");
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return Error("GetFullPathNameW " + path + ": failed");
  std::wstring full(n, L'\0');
  DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return Error("GetFullPathNameW " + path + ": failed");
  full.resize(got);
  *out = toUtf8(full);
  return Error();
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

Error findExecutable(const std::string& word, std::string* path) {
  if (word.empty()) return Error("exec: no command");
  std::vector<std::string> extensions = executableExtensions();
  std::string found;
  if (word.find_first_of(":\\/") != std::string::npos) {
    if (!findWithExtensions(word, extensions, &found)) {
      return Error("exec: \"" + word + "\": file does not exist");
    }
    return makeAbsolute(found, path);
  }
  if (findWithExtensions(word, extensions, &found)) return makeAbsolute(found, path);
  for (const std::string& dir : searchPath()) {
    if (findWithExtensions(joinPath(dir, word), extensions, &found)) {
      return makeAbsolute(found, path);
    }
  }
  return Error("exec: \"" + word + "\": executable file not found in PATH");
}

}  // namespace feedbridge::platform
