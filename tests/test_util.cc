/*
 * Gives tests a scratch directory that lives as long as its object, and stateless helpers that
 * move whole files and inspect results. Failed reads and unopenable directories come back as empty
 * results, not errors.
 */
#include "test_util.h"

#include <stdlib.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>

namespace feedbridge::test {

ScopedTempDir::ScopedTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "feedbridge-XXXXXX").string();
#ifdef _WIN32
  // No mkdtemp here: _mktemp_s picks a name that is not taken yet.
  char* made = _mktemp_s(tmpl.data(), tmpl.size() + 1) == 0 && _mkdir(tmpl.c_str()) == 0
                   ? tmpl.data()
                   : nullptr;
#else
  // Overwrites the X's in place and returns a pointer into tmpl, so tmpl must live until path_ has
  // its copy.
  char* made = mkdtemp(tmpl.data());
#endif
  path_ = std::string(made ? made : tmpl.c_str()) + "/";
}

ScopedTempDir::~ScopedTempDir() {
  // With an error code, a failed removal does not throw out of the destructor, which would
  // terminate the run.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // An empty file sets failbit on s, but str() still gives the empty text.
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

int resultLines(const std::string& out) {
  int count = 0;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    // A last line without a newline counts too: "1\n11\n1" gives 2.
    if (end == std::string::npos) end = out.size();
    if (out.compare(start, end - start, "1") == 0) ++count;
    start = end + 1;
  }
  return count;
}

}  // namespace feedbridge::test
