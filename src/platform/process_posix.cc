#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace feedbridge::platform {

namespace {

// True when path names an existing regular file.
bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Error workingDirectory(std::string* dir) {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      *dir = buf.data();
      return Error();
    }
    if (errno != ERANGE) return Error(std::string("getwd: ") + strerror(errno));
    buf.resize(buf.size() * 2);
  }
}

// Removes "." and empty segments and resolves ".." by the text alone (links
// are not followed), for an absolute path.
std::string cleanAbsolute(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string clean;
  for (const std::string& part : parts) clean += "/" + part;
  return clean.empty() ? "/" : clean;
}

Error makeAbsolute(const std::string& path, std::string* out) {
  if (!path.empty() && path[0] == '/') {
    *out = cleanAbsolute(path);
    return Error();
  }
  std::string cwd;
  Error err = workingDirectory(&cwd);
  if (!err.ok()) return err;
  *out = cleanAbsolute(cwd + "/" + path);
  return Error();
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;  // an empty PATH entry means the working directory
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Locates the executable named by `word` the way the shell's command
// search does and stores its absolute path in *path.
Error findExecutable(const std::string& word, std::string* path) {
  if (word.empty()) return Error("exec: no command");
  if (word.find('/') != std::string::npos) {
    if (!isRegularFile(word)) return Error("exec: \"" + word + "\": no such executable file");
    return makeAbsolute(word, path);
  }

  std::vector<std::string> places = {""};  // the working directory first
  if (const char* search = ::getenv("PATH")) {
    std::string list = search;
    size_t start = 0;
    for (;;) {
      size_t end = list.find(':', start);
      places.push_back(list.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  for (const std::string& dir : places) {
    std::string candidate = joinPath(dir, word);
    if (isRegularFile(candidate)) return makeAbsolute(candidate, path);
  }
  return Error("exec: \"" + word + "\": executable file not found in PATH");
}

}  // namespace

// POSIX hands the words over as the caller wrote them; they are UTF-8 where
// the locale is.
std::vector<std::string> commandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

Error executablePath(std::string* path) {
  const std::vector<std::string>& words = commandLine();
  if (words.empty()) return Error("the command line holds no program name");
  return findExecutable(words[0], path);
}

}  // namespace feedbridge::platform
