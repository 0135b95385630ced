#ifndef FEEDBRIDGE_APP_ARGUMENTS_H_
#define FEEDBRIDGE_APP_ARGUMENTS_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace feedbridge::app {

// The argument map of the command line. Every word is a key (lower-cased),
// and its value is the next word, lower-cased and trimmed of blanks (U+0020
// only); the last word's value is empty. A later entry replaces an earlier
// one with the same key.
class ArgumentMap {
 public:
  // `words` are the words after the program name.
  explicit ArgumentMap(const std::vector<std::string>& words);

  // The value of `key`, or the empty text when the map has no such key.
  std::string get(std::string_view key) const;
  // The same value before lower-casing (still trimmed), for the exchange
  // file path where letter case names a different file.
  std::string getKeepingCase(std::string_view key) const;

 private:
  std::map<std::string, std::string, std::less<>> values_;
  std::map<std::string, std::string, std::less<>> rawValues_;
};

// Accepts a calendar date written YYYY-MM-DD or YYYY/MM/DD (leap years
// counted, nothing before or after); fails when neither form accepts it. The
// error's text reaches no one: the caller logs a fixed line of its own.
Error validateDate(std::string_view text);

// Fills an empty strDate with today's local date (YYYY-MM-DD); otherwise
// checks it with validateDate, failing as it does, and leaves it as written.
Error checkDate();

}  // namespace feedbridge::app

#endif  // FEEDBRIDGE_APP_ARGUMENTS_H_
