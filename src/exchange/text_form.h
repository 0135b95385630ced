#ifndef FEEDBRIDGE_EXCHANGE_TEXT_FORM_H_
#define FEEDBRIDGE_EXCHANGE_TEXT_FORM_H_

#include <cstddef>
#include <string>
#include <string_view>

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
// With a `limit`, a text form longer than `limit` bytes is cut to at most
// that many (at a character boundary) and kTextFormCut follows; records past
// the cut are never written out, so a document of any size gives a text of
// bounded length.
inline constexpr std::string_view kTextFormCut = "...(cut)";
template <typename Document>
std::string textForm(const Document& doc, std::size_t limit = std::string::npos) {
  std::string out = "{{";
  out += doc.XMLName.space;
  out += ' ';
  out += doc.XMLName.local;
  out += "} ";
  internal::appendCompound(doc.Head, &out);
  out += " [";
  bool first = true;
  for (const auto& record : doc.Record) {
    if (out.size() > limit) break;
    if (!first) out.push_back(' ');
    first = false;
    internal::appendCompound(record, &out);
  }
  out += "]}";
  if (out.size() <= limit) return out;
  std::size_t cut = limit;
  // Not inside a UTF-8 sequence: back up over its continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  out.resize(cut);
  out += kTextFormCut;
  return out;
}

}  // namespace feedbridge::exchange

#endif  // FEEDBRIDGE_EXCHANGE_TEXT_FORM_H_
