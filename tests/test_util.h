#ifndef FEEDBRIDGE_TESTS_TEST_UTIL_H_
#define FEEDBRIDGE_TESTS_TEST_UTIL_H_

#include <set>
#include <string>

namespace feedbridge::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // The directory's path, ending in "/".
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Reads a whole file; an unreadable file gives the empty text.
std::string readFile(const std::string& path);
// Writes a whole file, replacing it.
void writeFile(const std::string& path, const std::string& bytes);
// The names of the entries of a directory (none when it cannot be read).
std::set<std::string> namesIn(const std::string& dir);
// The number of lines of a run's output that are exactly "1": what a caller
// takes for the result line.
int resultLines(const std::string& out);

}  // namespace feedbridge::test

#endif  // FEEDBRIDGE_TESTS_TEST_UTIL_H_
