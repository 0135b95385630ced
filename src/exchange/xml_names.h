#ifndef FEEDBRIDGE_EXCHANGE_XML_NAMES_H_
#define FEEDBRIDGE_EXCHANGE_XML_NAMES_H_

#include <string_view>

namespace feedbridge::exchange::internal {

// True when `name` is an XML name: valid UTF-8, a letter, '_' or ':' first,
// then letters, digits, '-', '.', '_', ':', combining characters and
// extenders, by the character classes of XML 1.0. The empty text is no name.
bool isXmlName(std::string_view name);

}  // namespace feedbridge::exchange::internal

#endif  // FEEDBRIDGE_EXCHANGE_XML_NAMES_H_
