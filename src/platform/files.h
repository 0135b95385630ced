#ifndef FEEDBRIDGE_PLATFORM_FILES_H_
#define FEEDBRIDGE_PLATFORM_FILES_H_

#include <string>
#include <string_view>

#include "platform/error.h"

namespace feedbridge::platform {

// The code of the error that a read of an empty file gives: a number that
// no database client or server uses.
inline constexpr unsigned kEndOfFile = 0x10000;

// Whether `e` is the end-of-file error of a read that found no bytes.
inline bool isEndOfFile(const Error& e) { return e.code() == kEndOfFile; }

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

  // Opens for reading and writing, creating the file with permission bits
  // 0666 (less the umask) when missing and truncating it when it exists.
  static Error openForWriting(const std::string& path, File* out);
  // Opens an existing file for reading only.
  static Error openForReading(const std::string& path, File* out);

  // Writes all bytes with one write call (continuing only after a partial
  // write). Fails with "write <path>: <reason>".
  Error write(std::string_view bytes);
  // Reads the whole rest of the file into *out. Fails with "EOF" (code
  // kEndOfFile) when the file holds no bytes at all, or "read <path>:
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

}  // namespace feedbridge::platform

#endif  // FEEDBRIDGE_PLATFORM_FILES_H_
