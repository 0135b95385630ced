#ifndef FEEDBRIDGE_PLATFORM_ERROR_H_
#define FEEDBRIDGE_PLATFORM_ERROR_H_

#include <string>
#include <utility>

namespace feedbridge {

// The outcome of a fallible operation: either no error, or a failure with the
// text that reaches the log. Success costs nothing; callers test ok().
class Error {
 public:
  // No error.
  Error() = default;
  // A failure with the given text.
  explicit Error(std::string text) : failed_(true), text_(std::move(text)) {}

  bool ok() const { return !failed_; }
  const std::string& text() const { return text_; }

 private:
  bool failed_ = false;
  std::string text_;
};

}  // namespace feedbridge

#endif  // FEEDBRIDGE_PLATFORM_ERROR_H_
