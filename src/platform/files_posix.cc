#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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
  return Error(std::string(op) + " " + path + ": " + reason(err));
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
  if (out->empty()) return Error("EOF", kEndOfFile);
  return Error();
}

void File::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool File::isOpen() const { return fd_ >= 0; }

}  // namespace feedbridge::platform
