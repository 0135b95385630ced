#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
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

Error openWith(const std::string& path, int flags, File* out, int* fd) {
  int f;
  do {
    f = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (f < 0 && errno == EINTR);
  if (f < 0) return pathError("open", path, errno);
  *fd = f;
  (void)out;
  return Error();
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
  Error e = openWith(path, O_RDWR | O_CREAT | O_TRUNC, out, &fd);
  if (!e.ok()) return e;
  out->close();
  out->path_ = path;
  out->fd_ = fd;
  return Error();
}

Error File::openForReading(const std::string& path, File* out) {
  int fd = -1;
  Error e = openWith(path, O_RDONLY, out, &fd);
  if (!e.ok()) return e;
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
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

Error PendingFile::open(const std::string& path, PendingFile* out) {
  ignoreFileSizeSignal();
  out->discard();
  out->path_ = path;
  out->target_ = path;

  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    return openWith(path, O_WRONLY | O_CREAT | O_TRUNC, nullptr, &out->fd_);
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
  std::string name = dir + "." + base.substr(0, 200) + ".XXXXXX";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return pathError("open", path, errno);
  out->fd_ = fd;
  out->temp_ = buf.data();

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
  int err = closeFile(fd_);
  fd_ = -1;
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
  syncDirectoryOf(target_);
  return Error();
}

}  // namespace feedbridge::platform
