#ifndef FEEDBRIDGE_EXCHANGE_XML_WRITER_H_
#define FEEDBRIDGE_EXCHANGE_XML_WRITER_H_

// The document writer: the body of an exchange file. The body starts with two
// blanks and the root start tag; every line is indented by two blanks plus
// four per level of nesting; each field element stands on one line, written
// also when empty; lines are separated by LF, with none before the first line
// or after the root's end tag. The caller puts kDeclaration in front.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "exchange/documents.h"
#include "platform/memory.h"

namespace feedbridge::exchange {

// The declaration line that precedes the body in an exchange file: 39 bytes,
// ending with a line feed.
inline constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The size of `value` once escaped for character data.
std::size_t escapedSize(std::string_view value);

// Writes `value` escaped for character data at dst, which must have room for
// escapedSize(value) bytes; returns the end of what was written. Written
// unchanged except: & < > " ' tab LF CR as "&amp;" "&lt;" "&gt;" "&#34;"
// "&#39;" "&#x9;" "&#xA;" "&#xD;"; characters XML does not allow (other
// controls, U+FFFE, U+FFFF) and every byte that does not begin a valid UTF-8
// sequence as U+FFFD. A valid U+FFFD is kept as it is.
char* writeEscaped(std::string_view value, char* dst);

// Appends `value` escaped (as writeEscaped) to *out.
void appendEscaped(std::string_view value, std::string* out);

namespace internal {

// Counts the bytes of a body.
class BodySizer {
 public:
  void text(std::string_view s) { size_ += s.size(); }
  void value(std::string_view v) { size_ += escapedSize(v); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

// Writes a body into memory sized by BodySizer.
class BodyWriter {
 public:
  explicit BodyWriter(char* dst) : cursor_(dst) {}
  void text(std::string_view s) {
    std::memcpy(cursor_, s.data(), s.size());
    cursor_ += s.size();
  }
  void value(std::string_view v) { cursor_ = writeEscaped(v, cursor_); }

 private:
  char* cursor_;
};

// One "Head" or "Record" element with all its exchanged fields, preceded by
// the line feed that ends the line before it.
template <typename Out, typename Record>
void emitElement(Out& out, std::string_view tag, const Record& record) {
  out.text("\n      <");
  out.text(tag);
  out.text(">");
  for (const Field<Record>& field : fields<Record>()) {
    if (!field.exchanged) continue;
    out.text("\n          <");
    out.text(field.name);
    out.text(">");
    out.value(record.*field.member);
    out.text("</");
    out.text(field.name);
    out.text(">");
  }
  out.text("\n      </");
  out.text(tag);
  out.text(">");
}

// Appends to a string, for one element at a time.
class StringAppender {
 public:
  explicit StringAppender(std::string* out) : out_(out) {}
  void text(std::string_view s) { out_->append(s); }
  void value(std::string_view v) { appendEscaped(v, out_); }

 private:
  std::string* out_;
};

}  // namespace internal

// The body is kBodyStart, the "Head" element, one "Record" element per
// record, then kBodyEnd.
inline constexpr std::string_view kBodyStart = "  <DataXML>";
inline constexpr std::string_view kBodyEnd = "\n  </DataXML>";

namespace internal {

template <typename Out, typename Document>
void emitBody(Out& out, const Document& doc) {
  out.text(kBodyStart);
  emitElement(out, "Head", doc.Head);
  for (const auto& record : doc.Record) emitElement(out, "Record", record);
  out.text(kBodyEnd);
}

}  // namespace internal

// Appends the "Head" element to *out as the body holds it, for a writer
// that puts the body together piece by piece.
inline void appendHead(const XMLHead& head, std::string* out) {
  internal::StringAppender appender(out);
  internal::emitElement(appender, "Head", head);
}

// Appends one "Record" element to *out as the body holds it.
template <typename Record>
void appendRecord(const Record& record, std::string* out) {
  internal::StringAppender appender(out);
  internal::emitElement(appender, "Record", record);
}

// The exact size of the body of `doc`.
template <typename Document>
std::size_t bodySize(const Document& doc) {
  internal::BodySizer sizer;
  internal::emitBody(sizer, doc);
  return sizer.size();
}

// Appends the body of `doc` to *out, growing it once by exactly the body's
// size; an export appends it after kDeclaration to build the file in one
// buffer. The new room is asked for on large pages before anything touches
// it; resize() then zero-fills it and the writer overwrites it, which
// measured cheaper than appending piece by piece to reserved room (BM_Write
// in bench/exchange_bench.cc times the writer). Never fails.
template <typename Document>
void appendBody(const Document& doc, std::string* out) {
  const std::size_t start = out->size();
  const std::size_t size = bodySize(doc);
  out->reserve(start + size);
  platform::preferLargePages(out->data() + start, out->capacity() - start);
  out->resize(start + size);
  internal::BodyWriter writer(out->data() + start);
  internal::emitBody(writer, doc);
}

// The body of `doc` (without the declaration line). Never fails.
template <typename Document>
std::string writeBody(const Document& doc) {
  std::string body;
  appendBody(doc, &body);
  return body;
}

}  // namespace feedbridge::exchange

#endif  // FEEDBRIDGE_EXCHANGE_XML_WRITER_H_
