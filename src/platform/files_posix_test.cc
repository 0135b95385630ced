#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/files.h"
#include "test_util.h"

namespace feedbridge::platform {
namespace {

mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(PendingFileTest, ContentReachesThePathOnlyOnCommit) {
  test::ScopedTempDir dir;
  const std::string path = dir.path() + "out.xml";
  test::writeFile(path, "before");
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  {
    PendingFile file;
    ASSERT_TRUE(PendingFile::open(path, &file).ok());
    ASSERT_TRUE(file.write("after, ").ok());
    ASSERT_TRUE(file.write("whole").ok());
    EXPECT_EQ("before", test::readFile(path));
    ASSERT_TRUE(file.commit().ok());
  }
  EXPECT_EQ("after, whole", test::readFile(path));
  EXPECT_EQ(0640u, modeOf(path));
  EXPECT_EQ(std::set<std::string>{"out.xml"}, test::namesIn(dir.path()));
}

TEST(PendingFileTest, UncommittedFileLeavesNothing) {
  test::ScopedTempDir dir;
  const std::string path = dir.path() + "out.xml";
  test::writeFile(path, "");
  {
    PendingFile file;
    ASSERT_TRUE(PendingFile::open(path, &file).ok());
    ASSERT_TRUE(file.write("part of a document").ok());
  }
  EXPECT_EQ("", test::readFile(path));
  EXPECT_EQ(std::set<std::string>{"out.xml"}, test::namesIn(dir.path()));
}

// Through a link the file it names is replaced, and the link stays.
TEST(PendingFileTest, LinkKeepsPointingAtTheReplacedFile) {
  test::ScopedTempDir dir;
  ASSERT_EQ(0, mkdir((dir.path() + "real").c_str(), 0755));
  const std::string real = dir.path() + "real/out.xml";
  const std::string link = dir.path() + "out.xml";
  test::writeFile(real, "");
  ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
  PendingFile file;
  ASSERT_TRUE(PendingFile::open(link, &file).ok());
  ASSERT_TRUE(file.write("document").ok());
  ASSERT_TRUE(file.commit().ok());
  struct stat st;
  ASSERT_EQ(0, lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ("document", test::readFile(real));
  EXPECT_EQ(std::set<std::string>{"out.xml"}, test::namesIn(dir.path() + "real"));
}

}  // namespace
}  // namespace feedbridge::platform
