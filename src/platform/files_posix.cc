#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/files.h"
#include "platform/write_all.h"

namespace feedbridge::platform {

namespace {

// The system's reason in the lower-case form that the log lines carry
// ("no such file or directory").
std::string reason(int err) {
  std::string text = strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

Error pathError(const char* op, const std::string& path, int err) {
  return Error(std::string(op) + " " + path + ": " + reason(err), Error::Origin::kSystem,
               static_cast<unsigned>(err));
}

// Opens without ever waiting: a named pipe opened for writing that no one
// reads fails at once (ENXIO), one opened for reading is refused below
// rather than read. The file then works as any other, waiting for its
// reads and writes.
Error openWith(const std::string& path, int flags, int* fd) {
  int f;
  do {
    f = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (f < 0 && errno == EINTR);
  if (f < 0) return pathError("open", path, errno);
  int status = fcntl(f, F_GETFL);
  if (status != -1) (void)fcntl(f, F_SETFL, status & ~O_NONBLOCK);
  *fd = f;
  return Error();
}

// What a file to read is when it is not a file: a pipe or a device gives
// its bytes when someone writes them, perhaps never. Empty for a regular
// file or a directory (whose read fails with the system's own reason).
const char* notAFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "";
}

// A write into a pipe whose reader has gone raises SIGPIPE, which ends the
// process before it can say a word. Ignored, the write fails with EPIPE and
// is reported like any other failed write.
void ignoreBrokenPipeSignal() {
  static const bool ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)ignored;
}

// A write beyond the process's file size limit raises SIGXFSZ, which ends
// the process before it can say a word. Ignored, the write fails with EFBIG
// and is reported like any other failed write.
void ignoreFileSizeSignal() {
  static const bool ignored = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
}

// Closes fd; an interrupted close has released the descriptor all the same.
int closeFile(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

// Removes the temporary files of earlier writers to the same file whose
// writer is gone (a killed export): files in `dir` named `prefix` and six
// letters or digits, as mkostemp makes them, that no one holds the lock on.
// A writer holds it from before its file can be taken for abandoned until
// the file has its final name (see PendingFile::open and commit), so a file
// still being written is never touched. Whatever cannot be looked at stays.
void removeAbandoned(const std::string& dir, const std::string& prefix) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(d)) {
    std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    bool made = true;
    for (char c : name.substr(prefix.size())) {
      made = made && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
    if (made) names.emplace_back(name);
  }
  closedir(d);
  for (const std::string& name : names) {
    const std::string path = dir + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held;
    struct stat named;
    // Removed only while this lock is held, and only when the name still
    // names the file locked: a writer that gets the lock afterwards sees
    // its file gone and makes another.
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      (void)::unlink(path.c_str());
    }
    ::close(fd);
  }
}

// Flushes the directory that holds `file`, so that a rename in it survives
// a power cut. Some file systems cannot sync a directory: the file's own
// bytes are on the disk by then, so a failure here is let pass.
void syncDirectoryOf(const std::string& file) {
  size_t slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  ::close(fd);
}

}  // namespace

File::~File() { close(); }

File::File(File&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Error File::openForWriting(const std::string& path, File* out) {
  int fd = -1;
  Error e = openWith(path, O_WRONLY | O_CREAT, &fd);
  if (!e.ok()) return e;
  out->close();
  out->path_ = path;
  out->fd_ = fd;
  return Error();
}

Error File::openForReading(const std::string& path, File* out) {
  int fd = -1;
  Error e = openWith(path, O_RDONLY, &fd);
  if (!e.ok()) return e;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return pathError("open", path, err);
  }
  if (*notAFile(st.st_mode) != '\0') {
    ::close(fd);
    return Error("open " + path + ": " + notAFile(st.st_mode));
  }
  out->close();
  out->path_ = path;
  out->fd_ = fd;
  return Error();
}

Error File::write(std::string_view bytes) {
  if (fd_ < 0) return Error("write " + path_ + ": file already closed");
  const int err = writeAll(fd_, bytes);
  return err == 0 ? Error() : pathError("write", path_, err);
}

Error File::readAll(std::string* out) {
  out->clear();
  if (fd_ < 0) return Error("read " + path_ + ": file already closed");
  struct stat st;
  if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    out->reserve(static_cast<size_t>(st.st_size));
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return pathError("read", path_, errno);
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  if (out->empty()) return Error("EOF", Error::Origin::kBridge, Error::kEndOfFile);
  return Error();
}

void File::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool File::isOpen() const { return fd_ >= 0; }

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
  // Removed before it is closed, which gives up its lock.
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

Error PendingFile::open(const std::string& path, PendingFile* out) {
  ignoreFileSizeSignal();
  ignoreBrokenPipeSignal();
  out->discard();
  out->path_ = path;
  out->target_ = path;

  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    return openWith(path, O_WRONLY | O_CREAT | O_TRUNC, &out->fd_);
  }
  if (exists) {
    // Through a link, the file it names is replaced, not the link.
    if (char* real = realpath(path.c_str(), nullptr)) {
      out->target_ = real;
      free(real);
    }
  }

  // A hidden name beside the file, which no one takes for the file itself.
  const std::string& target = out->target_;
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string prefix = "." + base.substr(0, 200) + ".";
  const std::string name = dir + prefix + "XXXXXX";
  // The file is locked for as long as it is written, so that the next
  // export to this path can tell it from the file of a killed one. A file
  // that such an export removed in the moment before the lock was taken
  // has no name any more: another one is made.
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return pathError("open", path, errno);
    int locked;
    do {
      locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat made;
    if (locked == 0 && attempt < 100 && fstat(fd, &made) == 0 && made.st_nlink == 0) {
      ::close(fd);
      fd = -1;
      continue;
    }
    out->fd_ = fd;
    out->temp_ = buf.data();
  }
  removeAbandoned(dir, prefix);

  // The file keeps the owner and permission bits that the path had; a new
  // one gets those of a file opened for writing. Where the file system
  // cannot take them, the content still counts.
  auto bestEffort = [](int) {};
  if (exists) {
    bestEffort(fchown(fd, st.st_uid, st.st_gid));
    bestEffort(fchmod(fd, st.st_mode & 07777));
  } else {
    mode_t mask = umask(0);
    umask(mask);
    bestEffort(fchmod(fd, 0666 & ~mask));
  }
  return Error();
}

Error PendingFile::write(std::string_view bytes) {
  if (fd_ < 0) return Error("write " + path_ + ": file already closed");
  const int err = writeAll(fd_, bytes);
  return err == 0 ? Error() : pathError("write", path_, err);
}

Error PendingFile::commit() {
  if (fd_ < 0) return Error("write " + path_ + ": file already closed");
  if (temp_.empty()) {
    int err = closeFile(fd_);
    fd_ = -1;
    return err == 0 ? Error() : pathError("write", path_, err);
  }
  if (fsync(fd_) != 0) {
    Error e = pathError("write", path_, errno);
    discard();
    return e;
  }
  // The lock stays held through a second descriptor until the file has its
  // final name; without one, the rename follows the close at once.
  const int lock = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  int err = closeFile(fd_);
  fd_ = lock;
  if (err != 0) {
    discard();
    return pathError("write", path_, err);
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    Error e = pathError("rename", path_, errno);
    discard();
    return e;
  }
  temp_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  syncDirectoryOf(target_);
  return Error();
}

}  // namespace feedbridge::platform
