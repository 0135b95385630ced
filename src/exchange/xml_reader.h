#ifndef FEEDBRIDGE_EXCHANGE_XML_READER_H_
#define FEEDBRIDGE_EXCHANGE_XML_READER_H_

// The document reader: parses an exchange document from a run of bytes in one
// pass, by the well-formedness rules of XML 1.0 with the particulars of the
// exchange format. Reading ends with the root's end tag; nothing after it is
// examined (the zero bytes behind a document in the imports' read buffer
// included).

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "exchange/documents.h"
#include "platform/error.h"

namespace feedbridge::exchange {

namespace internal {

// What the reader fills, with the document's record layout hidden behind it.
class DocumentBinding {
 public:
  // The root element was accepted with this name.
  virtual void setRootName(std::string_view space, std::string_view local) = 0;
  // The head field with this element name, or nullptr when there is none.
  virtual std::string* headField(std::string_view local) = 0;
  // A "Record" element starts: append a record with every field empty.
  // `consumed` of `total` input bytes have been read so far.
  virtual void beginRecord(std::size_t consumed, std::size_t total) = 0;
  // The field of the last record with this element name, or nullptr.
  virtual std::string* recordField(std::string_view local) = 0;
  // The last record's element was not completed: remove the record.
  virtual void dropRecord() = 0;

 protected:
  ~DocumentBinding() = default;
};

// Finds a field by element name among the exchanged fields of Record, trying
// the field after the previous match first (files list them in order).
template <typename Record>
class FieldFinder {
 public:
  std::string Record::*find(std::string_view local) {
    constexpr auto kAll = fields<Record>();
    if (next_ < kAll.size() && kAll[next_].exchanged && kAll[next_].name == local)
      return kAll[next_++].member;
    for (std::size_t i = 0; i < kAll.size(); ++i) {
      if (kAll[i].exchanged && kAll[i].name == local) {
        next_ = i + 1;
        return kAll[i].member;
      }
    }
    return nullptr;
  }

 private:
  std::size_t next_ = 0;
};

template <typename Document>
class BindingFor final : public DocumentBinding {
 public:
  using Record = typename Document::RecordType;
  explicit BindingFor(Document* doc) : doc_(doc) {}

  void setRootName(std::string_view space, std::string_view local) override {
    doc_->XMLName.space.assign(space);
    doc_->XMLName.local.assign(local);
  }
  std::string* headField(std::string_view local) override {
    auto member = head_.find(local);
    return member == nullptr ? nullptr : &(doc_->Head.*member);
  }
  void beginRecord(std::size_t consumed, std::size_t total) override {
    auto& records = doc_->Record;
    if (records.size() == records.capacity() && consumed > 0) {
      // Grow towards the record count that the bytes read so far predict for
      // the whole input (at most 64 times the present count at once, at least
      // twice), so a large document is not moved again and again and the
      // list's peak stays near its final size.
      const std::size_t n = records.size();
      const double predicted = static_cast<double>(n + 1) * static_cast<double>(total) /
                               static_cast<double>(consumed) * 1.05;
      const double capped = std::min(predicted, static_cast<double>(n * 64 + 64));
      records.reserve(std::max(n * 2, static_cast<std::size_t>(capped)));
    }
    records.emplace_back();
  }
  std::string* recordField(std::string_view local) override {
    auto member = record_.find(local);
    return member == nullptr ? nullptr : &(doc_->Record.back().*member);
  }
  void dropRecord() override { doc_->Record.pop_back(); }

 private:
  Document* doc_;
  FieldFinder<XMLHead> head_;
  FieldFinder<Record> record_;
};

// Parses `bytes` into `binding`; see readDocument.
Error readExchange(std::string_view bytes, DocumentBinding* binding);

}  // namespace internal

// Reads `bytes` as an exchange document of type Document (any of the six;
// the imports use Senddatarecipe, Senddatafeed and Feedgdailycost) into
// *doc, which is normally empty. Returns no error when the root element was
// read to its end tag. Otherwise returns the error that stopped the reader,
// and *doc keeps what was read before it: the root name once the root was
// accepted, head fields whose elements were complete, and every record whose
// end tag was read; the record that was open is not kept. Error texts:
// "XML syntax error on line N: ..." for a breach of well-formedness,
// "expected element type <DataXML> but have <X>" for another root,
// "xml: unsupported version ..." and "xml: encoding ... declared but ..." for
// the declaration, "EOF" for an input that ends before any element.
template <typename Document>
Error readDocument(std::string_view bytes, Document* doc) {
  internal::BindingFor<Document> binding(doc);
  return internal::readExchange(bytes, &binding);
}

}  // namespace feedbridge::exchange

#endif  // FEEDBRIDGE_EXCHANGE_XML_READER_H_
