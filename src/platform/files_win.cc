#include <windows.h>

#include <utility>

#include "platform/files.h"
#include "platform/system_text_win.h"

namespace feedbridge::platform {

namespace {

Error pathError(const char* op, const std::string& path, DWORD code) {
  return Error(std::string(op) + " " + path + ": " + systemMessage(code));
}

// Both kinds of open let other programs read and write the file while the
// bridge holds it, as the farm's other tools expect of an exchange file.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE toHandle(void* h) { return static_cast<HANDLE>(h); }

}  // namespace

File::~File() { close(); }

File::File(File&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = nullptr;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Error File::openForWriting(const std::string& path, File* out) {
  // Permission bits 0666 mean an ordinary file that anyone may write: on
  // Windows that is a new file without the read-only attribute. An existing
  // file keeps its attributes and is emptied; OPEN_ALWAYS and truncating
  // afterwards also empties a hidden file, which CREATE_ALWAYS would refuse.
  std::wstring wide = toUtf16(path);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return pathError("open", path, GetLastError());
  if (!SetEndOfFile(h)) {
    DWORD code = GetLastError();
    CloseHandle(h);
    return pathError("open", path, code);
  }
  out->close();
  out->path_ = path;
  out->handle_ = h;
  return Error();
}

Error File::openForReading(const std::string& path, File* out) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a directory open as on POSIX systems, so
  // that a directory given as a file fails when it is read, not here.
  std::wstring wide = toUtf16(path);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return pathError("open", path, GetLastError());
  out->close();
  out->path_ = path;
  out->handle_ = h;
  return Error();
}

Error File::write(std::string_view bytes) {
  if (handle_ == nullptr) return Error("write " + path_ + ": file already closed");
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(toHandle(handle_), p, chunk, &written, nullptr)) {
      return pathError("write", path_, GetLastError());
    }
    if (written == 0) return pathError("write", path_, ERROR_WRITE_FAULT);
    p += written;
    left -= written;
  }
  return Error();
}

Error File::readAll(std::string* out) {
  out->clear();
  if (handle_ == nullptr) return Error("read " + path_ + ": file already closed");
  LARGE_INTEGER size;
  if (GetFileSizeEx(toHandle(handle_), &size) && size.QuadPart > 0 &&
      size.QuadPart < (1LL << 40)) {
    out->reserve(static_cast<size_t>(size.QuadPart));
  }
  char buf[1 << 16];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(toHandle(handle_), buf, sizeof buf, &n, nullptr)) {
      DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) break;
      return pathError("read", path_, code);
    }
    if (n == 0) break;
    out->append(buf, n);
  }
  if (out->empty()) return Error("EOF", kEndOfFile);
  return Error();
}

void File::close() {
  if (handle_ != nullptr) {
    CloseHandle(toHandle(handle_));
    handle_ = nullptr;
  }
}

bool File::isOpen() const { return handle_ != nullptr; }

}  // namespace feedbridge::platform
