#ifndef FEEDBRIDGE_EXCHANGE_TEXT_FORM_H_
#define FEEDBRIDGE_EXCHANGE_TEXT_FORM_H_

#include <string>

#include "exchange/documents.h"

namespace feedbridge::exchange {

namespace internal {

template <typename Record>
void appendCompound(const Record& record, std::string* out) {
  out->push_back('{');
  bool first = true;
  for (const Field<Record>& field : fields<Record>()) {
    if (!first) out->push_back(' ');
    first = false;
    out->append(record.*field.member);
  }
  out->push_back('}');
}

}  // namespace internal

// The text form of a document, as the pen group import logs it after a parse
// failure: texts as they are (an empty text gives nothing), a compound value
// as "{" with its members separated by single blanks and "}", a list as "["
// with its elements separated by single blanks and "]". The document shows
// its root name (namespace and local name), its head and its records, each
// record with all its fields (the internal getDate and getTime included). A
// document whose root was never accepted reads "{{ } {     } []}".
template <typename Document>
std::string textForm(const Document& doc) {
  std::string out = "{{";
  out += doc.XMLName.space;
  out += ' ';
  out += doc.XMLName.local;
  out += "} ";
  internal::appendCompound(doc.Head, &out);
  out += " [";
  bool first = true;
  for (const auto& record : doc.Record) {
    if (!first) out.push_back(' ');
    first = false;
    internal::appendCompound(record, &out);
  }
  out += "]}";
  return out;
}

}  // namespace feedbridge::exchange

#endif  // FEEDBRIDGE_EXCHANGE_TEXT_FORM_H_
