#ifndef FEEDBRIDGE_PLATFORM_FILES_H_
#define FEEDBRIDGE_PLATFORM_FILES_H_

#include <string>
#include <string_view>

#include "platform/error.h"

namespace feedbridge::platform {

// The log message of a file that cannot be opened.
inline constexpr std::string_view kOpenFailed = "os.Open err";

// Whether `e` is the end-of-file error of a read that found no bytes.
inline bool isEndOfFile(const Error& e) { return e.is(Error::Origin::kBridge, Error::kEndOfFile); }

// An open file, closed when the object goes away. Error texts name the
// operation, the path and the system's reason ("open <path>: <reason>").
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens for writing, creating the file with permission bits 0666 (less
  // the umask) when missing; an existing file keeps its content. Never
  // waits: a named pipe that no one reads fails at once.
  static Error openForWriting(const std::string& path, File* out);
  // Opens an existing file for reading only. Never waits: a named pipe, a
  // device or a socket is refused ("open <path>: is a named pipe, not a
  // file"), since its bytes come when someone writes them, perhaps never.
  static Error openForReading(const std::string& path, File* out);

  // Writes all bytes with one write call (continuing only after a partial
  // write). Fails with "write <path>: <reason>".
  Error write(std::string_view bytes);
  // Reads the whole rest of the file into *out. Fails with "EOF" (code
  // Error::kEndOfFile) when the file holds no bytes at all, or "read <path>:
  // <reason>".
  Error readAll(std::string* out);
  // Closes the file; closing a closed file does nothing.
  void close();

  bool isOpen() const;

 private:
  std::string path_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// A file written beside its final path and put in place only when it is
// complete, so that a reader of the path sees the whole content or what was
// there before, never a part. The bytes go to a new temporary file in the
// same directory, which commit() flushes to the disk and renames over the
// path. Discarded (the temporary file removed) when the object goes away
// before a successful commit. A path that names no regular file (a device,
// a pipe) is written directly: nothing could be renamed over it; a pipe
// that no one reads fails at once.
//
// The temporary file is held (locked, or open for no one else) while it is
// written, and opening one removes those of earlier writers to the same
// path that are not held any more: the files a killed run left behind.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates the temporary file for `path` (permission bits 0666 less the
  // umask, or those of the file at the path). Fails with "open <path>:
  // <reason>".
  static Error open(const std::string& path, PendingFile* out);

  // Appends all bytes. Fails with "write <path>: <reason>"; a file size
  // limit gives the error "file too large" rather than ending the process.
  Error write(std::string_view bytes);

  // Flushes the bytes to the disk, closes the file and renames it over the
  // path. Fails with "write <path>: <reason>" (a failed flush or close
  // counts as a failed write) or "rename <path>: <reason>"; the path then
  // holds what it held before.
  Error commit();

 private:
  void discard();

  std::string path_;    // the path as given, named by the error texts
  std::string target_;  // the file that the rename replaces
  std::string temp_;    // the file being written; empty when writing to path_ directly
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_FILES_H_
