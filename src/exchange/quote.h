#ifndef FEEDBRIDGE_EXCHANGE_QUOTE_H_
#define FEEDBRIDGE_EXCHANGE_QUOTE_H_

#include <string>
#include <string_view>

namespace feedbridge::exchange::internal {

// Whether a character is shown as itself inside quotedText(): letters, marks,
// numbers, punctuation, symbols and the ASCII blank.
bool isPrintable(char32_t r);

// `text` in double quotes, the way the reader's declaration errors show a
// declared value: printable characters as they are; '"' and '\' after a
// backslash; \a \b \f \n \r \t \v; other characters as \xHH (below
// U+0020 and U+007F), \uHHHH or \UHHHHHHHH; each byte that begins no valid
// UTF-8 sequence as \xHH.
std::string quotedText(std::string_view text);

}  // namespace feedbridge::exchange::internal

#endif  // FEEDBRIDGE_EXCHANGE_QUOTE_H_
