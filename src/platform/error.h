#ifndef FEEDBRIDGE_PLATFORM_ERROR_H_
#define FEEDBRIDGE_PLATFORM_ERROR_H_

#include <string>
#include <utility>

namespace feedbridge {

// The outcome of a fallible operation: either no error, or a failure with the
// text that reaches the log and, where the failure has one, a numeric code
// (a database client's or server's error number) for callers that must tell
// failures apart without reading the text. Success costs nothing; callers
// test ok().
class Error {
 public:
  // No error.
  Error() = default;
  // A failure with the given text and code (0: none).
  explicit Error(std::string text, unsigned code = 0)
      : failed_(true), code_(code), text_(std::move(text)) {}

  bool ok() const { return !failed_; }
  const std::string& text() const { return text_; }
  // The failure's numeric code; 0 for no error or a failure without one.
  unsigned code() const { return code_; }

 private:
  bool failed_ = false;
  unsigned code_ = 0;
  std::string text_;
};

}  // namespace feedbridge

#endif  // FEEDBRIDGE_PLATFORM_ERROR_H_
