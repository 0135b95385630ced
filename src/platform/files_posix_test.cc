#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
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

// The hidden files beside `path`'s file in `dir`: temporary files.
std::set<std::string> hiddenIn(const std::string& dir) {
  std::set<std::string> hidden;
  for (const std::string& name : test::namesIn(dir)) {
    if (name[0] == '.') hidden.insert(name);
  }
  return hidden;
}

// A killed writer's temporary file is removed by the next writer to the same
// path; that of a writer still at work, and hidden files of other names,
// stay.
TEST(PendingFileTest, NextWriterRemovesWhatAKilledOneLeft) {
  test::ScopedTempDir dir;
  const std::string path = dir.path() + "out.xml";
  test::writeFile(path, "before");
  pid_t child = fork();
  ASSERT_LE(0, child);
  if (child == 0) {
    PendingFile file;
    if (PendingFile::open(path, &file).ok() && file.write("part of a document").ok()) {
      raise(SIGKILL);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  const std::set<std::string> left = hiddenIn(dir.path());
  ASSERT_EQ(1u, left.size());
  // Other hidden files that only look alike.
  test::writeFile(dir.path() + ".out.xml.abc12", "x");
  test::writeFile(dir.path() + ".out.xml.abc1234", "x");
  test::writeFile(dir.path() + ".other.xml.abc123", "x");

  PendingFile running;
  ASSERT_TRUE(PendingFile::open(path, &running).ok());
  std::set<std::string> withRunning = hiddenIn(dir.path());
  EXPECT_FALSE(withRunning.contains(*left.begin()));
  EXPECT_EQ(4u, withRunning.size());

  PendingFile next;
  ASSERT_TRUE(PendingFile::open(path, &next).ok());
  ASSERT_TRUE(running.write("first").ok());
  ASSERT_TRUE(running.commit().ok());
  EXPECT_EQ("first", test::readFile(path));
  ASSERT_TRUE(next.write("second").ok());
  ASSERT_TRUE(next.commit().ok());
  EXPECT_EQ("second", test::readFile(path));
  EXPECT_EQ((std::set<std::string>{".out.xml.abc12", ".out.xml.abc1234", ".other.xml.abc123"}),
            hiddenIn(dir.path()));
}

// A file held by another writer is never removed, whatever its age.
TEST(PendingFileTest, HeldTemporaryFileStays) {
  test::ScopedTempDir dir;
  const std::string path = dir.path() + "out.xml";
  const std::string held = dir.path() + ".out.xml.Held00";
  test::writeFile(held, "being written");
  int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_LE(0, fd);
  ASSERT_EQ(0, flock(fd, LOCK_EX));
  PendingFile file;
  ASSERT_TRUE(PendingFile::open(path, &file).ok());
  ASSERT_TRUE(file.write("doc").ok());
  ASSERT_TRUE(file.commit().ok());
  ::close(fd);
  EXPECT_EQ("being written", test::readFile(held));
  EXPECT_EQ("doc", test::readFile(path));
}

// Nothing that is not a file is read, and opening never waits: a named
// pipe without a writer, a device that never ends, a socket.
TEST(FileTest, OnlyFilesAreReadAndNothingWaits) {
  test::ScopedTempDir dir;
  const std::string fifo = dir.path() + "pipe";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  const std::string sock = dir.path() + "sock";
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_LE(0, s);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  static const struct {
    std::string path;
    const char* reason;
  } kCases[] = {
      {fifo, "is a named pipe, not a file"},
      {"/dev/zero", "is a device, not a file"},
      {sock, "no such device or address"},
  };
  for (const auto& c : kCases) {
    File file;
    Error e = File::openForReading(c.path, &file);
    EXPECT_EQ("open " + c.path + ": " + c.reason, e.text()) << c.path;
    EXPECT_FALSE(file.isOpen()) << c.path;
  }
  ::close(s);

  // A pipe that no one reads cannot be written.
  File out;
  EXPECT_EQ("open " + fifo + ": no such device or address",
            File::openForWriting(fifo, &out).text());
  PendingFile pending;
  EXPECT_EQ("open " + fifo + ": no such device or address",
            PendingFile::open(fifo, &pending).text());
}

// Opening for writing creates a missing file and leaves an existing one as
// it is.
TEST(FileTest, OpenForWritingKeepsWhatIsThere) {
  test::ScopedTempDir dir;
  const std::string old = dir.path() + "old.xml";
  test::writeFile(old, "yesterday");
  const std::string fresh = dir.path() + "new.xml";
  for (const std::string& path : {old, fresh}) {
    File file;
    ASSERT_TRUE(File::openForWriting(path, &file).ok()) << path;
  }
  EXPECT_EQ("yesterday", test::readFile(old));
  EXPECT_EQ("", test::readFile(fresh));
}

}  // namespace
}  // namespace feedbridge::platform
