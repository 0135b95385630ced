#include <windows.h>

#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/system_text_win.h"

namespace feedbridge::platform {

namespace {

Error pathError(const char* op, const std::string& path, DWORD code) {
  return Error(std::string(op) + " " + path + ": " + systemMessage(code), Error::Origin::kSystem,
               code);
}

// Both kinds of open let other programs read and write the file while the
// bridge holds it, as the farm's other tools expect of an exchange file.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE toHandle(void* h) { return static_cast<HANDLE>(h); }

// Writes all bytes, in chunks that a DWORD can count.
Error writeAll(HANDLE h, const std::string& path, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr)) return pathError("write", path, GetLastError());
    if (written == 0) return pathError("write", path, ERROR_WRITE_FAULT);
    p += written;
    left -= written;
  }
  return Error();
}

// Whether the process `pid` may still be running: only one that the system
// says is gone, or has ended, counts as gone.
bool mayBeRunning(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

// Removes the temporary files of earlier writers to the same file whose
// writer is gone (a killed export): files in `dir` named `prefix`, a process
// id, "-", a number and ".tmp", whose process has ended. A writer keeps its
// file open for no one else until it has its final name, so the removal of
// a file still open fails as well. Whatever cannot be looked at stays.
void removeAbandoned(const std::string& dir, const std::string& prefix) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(toUtf16(dir + prefix + "*.tmp").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> names;
  do {
    std::string name = toUtf8(found.cFileName);
    if (name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0) {
      names.push_back(std::move(name));
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  const DWORD self = GetCurrentProcessId();
  for (const std::string& name : names) {
    // "<pid>-<n>" between the prefix and ".tmp", digits only.
    std::string_view id(name);
    id = id.substr(prefix.size(), id.size() - prefix.size() - 4);
    size_t dash = id.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == id.size() || dash > 10 ||
        id.find_first_not_of("0123456789-") != std::string_view::npos ||
        id.find('-', dash + 1) != std::string_view::npos) {
      continue;
    }
    unsigned long long pid = std::stoull(std::string(id.substr(0, dash)));
    if (pid > 0xFFFFFFFFull) continue;
    if (static_cast<DWORD>(pid) != self && mayBeRunning(static_cast<DWORD>(pid))) continue;
    DeleteFileW(toUtf16(dir + name).c_str());
  }
}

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
  // file keeps its attributes and its content (OPEN_ALWAYS, no truncation).
  // A named pipe without a server fails at once; opening one never waits.
  std::wstring wide = toUtf16(path);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return pathError("open", path, GetLastError());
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
  // A pipe or a device (CON, COM1) gives its bytes when someone writes
  // them, perhaps never: only a file on a disk is read.
  const DWORD type = GetFileType(h);
  if (type != FILE_TYPE_DISK) {
    CloseHandle(h);
    return Error(
        "open " + path + ": " +
        (type == FILE_TYPE_PIPE ? "is a named pipe, not a file" : "is a device, not a file"));
  }
  out->close();
  out->path_ = path;
  out->handle_ = h;
  return Error();
}

Error File::write(std::string_view bytes) {
  if (handle_ == nullptr) return Error("write " + path_ + ": file already closed");
  return writeAll(toHandle(handle_), path_, bytes);
}

Error File::readAll(std::string* out) {
  out->clear();
  if (handle_ == nullptr) return Error("read " + path_ + ": file already closed");
  LARGE_INTEGER size;
  if (GetFileSizeEx(toHandle(handle_), &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 40)) {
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
  if (out->empty()) return Error("EOF", Error::Origin::kBridge, Error::kEndOfFile);
  return Error();
}

void File::close() {
  if (handle_ != nullptr) {
    CloseHandle(toHandle(handle_));
    handle_ = nullptr;
  }
}

bool File::isOpen() const { return handle_ != nullptr; }

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
  if (handle_ != nullptr) {
    CloseHandle(toHandle(handle_));
    handle_ = nullptr;
  }
  if (!temp_.empty()) {
    DeleteFileW(toUtf16(temp_).c_str());
    temp_.clear();
  }
}

Error PendingFile::open(const std::string& path, PendingFile* out) {
  out->discard();
  out->path_ = path;
  out->target_ = path;
  std::wstring wide = toUtf16(path);

  // Only a file on a disk can be replaced by renaming; a device such as NUL
  // is written directly.
  HANDLE probe = CreateFileW(wide.c_str(), 0, kShare | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    const bool onDisk = GetFileType(probe) == FILE_TYPE_DISK;
    CloseHandle(probe);
    if (!onDisk) {
      HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) return pathError("open", path, GetLastError());
      out->handle_ = h;
      return Error();
    }
  }

  // A name beside the file that no one takes for the file itself; another
  // run may be writing beside the same file, so a taken name is skipped.
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') slash = 1;
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // The process id in the name tells the next export to this path whether
  // the file's writer is gone (see removeAbandoned).
  const std::string prefix = "." + base.substr(0, 180) + ".";
  const std::string own = dir + prefix + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0;; ++attempt) {
    std::string temp = own + std::to_string(attempt) + ".tmp";
    HANDLE h = CreateFileW(toUtf16(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      out->handle_ = h;
      out->temp_ = std::move(temp);
      removeAbandoned(dir, prefix);
      return Error();
    }
    DWORD code = GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt >= 100) {
      return pathError("open", path, code);
    }
  }
}

Error PendingFile::write(std::string_view bytes) {
  if (handle_ == nullptr) return Error("write " + path_ + ": file already closed");
  return writeAll(toHandle(handle_), path_, bytes);
}

Error PendingFile::commit() {
  if (handle_ == nullptr) return Error("write " + path_ + ": file already closed");
  HANDLE h = toHandle(handle_);
  if (!temp_.empty() && !FlushFileBuffers(h)) {
    Error e = pathError("write", path_, GetLastError());
    discard();
    return e;
  }
  handle_ = nullptr;
  if (!CloseHandle(h)) {
    Error e = pathError("write", path_, GetLastError());
    discard();
    return e;
  }
  if (temp_.empty()) return Error();
  // Write-through: the call returns once the rename is on the disk.
  if (!MoveFileExW(toUtf16(temp_).c_str(), toUtf16(target_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Error e = pathError("rename", path_, GetLastError());
    discard();
    return e;
  }
  temp_.clear();
  return Error();
}

}  // namespace feedbridge::platform
