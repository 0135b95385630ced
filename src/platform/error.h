#ifndef FEEDBRIDGE_PLATFORM_ERROR_H_
#define FEEDBRIDGE_PLATFORM_ERROR_H_

#include <string>
#include <utility>

namespace feedbridge {

// The outcome of a fallible operation: either no error, or a failure with the
// text that reaches the log and, where the failure has one, a numeric code
// with the side it comes from, for callers that must tell failures apart
// without reading the text. Success costs nothing; callers test ok(). A
// result nobody looks at is a failure nobody hears of: one dropped on purpose
// says why at that line, as `(void)`.
class [[nodiscard]] Error {
 public:
  // Who gave a failure's code. The same number means different things to
  // each: 1153 from the server is not 1153 from the operating system.
  enum class Origin {
    kNone,    // no code
    kServer,  // the database server's error number
    kClient,  // the database client library's error number
    kSystem,  // the operating system's error number
    kBridge,  // one of this program's own codes below
  };
  // The failures this program tells apart itself (Origin::kBridge).
  enum BridgeCode : unsigned {
    kEndOfFile = 1,       // a file that holds no bytes at all
    kPacketTooLarge = 2,  // a statement larger than the server takes, not sent
  };

  // No error.
  Error() = default;
  // A failure with the given text and no code.
  explicit Error(std::string text) : failed_(true), text_(std::move(text)) {}
  // A failure with the given text and code.
  Error(std::string text, Origin origin, unsigned code)
      : failed_(true), origin_(origin), code_(code), text_(std::move(text)) {}

  bool ok() const { return !failed_; }
  const std::string& text() const { return text_; }
  // Who gave the code; kNone for no error or a failure without one.
  Origin origin() const { return origin_; }
  // The failure's numeric code; 0 for no error or a failure without one.
  unsigned code() const { return code_; }
  // Whether this is the failure `code` given by `origin`.
  bool is(Origin origin, unsigned code) const { return origin_ == origin && code_ == code; }

 private:
  bool failed_ = false;
  Origin origin_ = Origin::kNone;
  unsigned code_ = 0;
  std::string text_;
};

}  // namespace feedbridge

#endif  // FEEDBRIDGE_PLATFORM_ERROR_H_
