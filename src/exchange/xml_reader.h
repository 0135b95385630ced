#ifndef FEEDBRIDGE_EXCHANGE_XML_READER_H_
#define FEEDBRIDGE_EXCHANGE_XML_READER_H_

// The document reader: parses an exchange document from a run of bytes in one
// pass, by the well-formedness rules of XML 1.0 with the particulars of the
// exchange format. Reading ends with the root's end tag; nothing after it is
// examined.

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "exchange/documents.h"
#include "platform/error.h"
#include "platform/memory.h"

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
  virtual void beginRecord() = 0;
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

// Fills a document: its root name, its head, and its records, which go
// into `records` (the document's own list unless another is given).
template <typename Document>
class BindingFor : public DocumentBinding {
 public:
  using Record = typename Document::RecordType;
  explicit BindingFor(Document* doc) : BindingFor(doc, &doc->Record) {}
  BindingFor(Document* doc, std::vector<Record>* records) : doc_(doc), records_(records) {}

  void setRootName(std::string_view space, std::string_view local) override {
    doc_->XMLName.space.assign(space);
    doc_->XMLName.local.assign(local);
  }
  std::string* headField(std::string_view local) override {
    auto member = head_.find(local);
    return member == nullptr ? nullptr : &(doc_->Head.*member);
  }
  void beginRecord() override {
    beforeRecord();
    records_->emplace_back();
  }
  std::string* recordField(std::string_view local) override {
    auto member = record_.find(local);
    return member == nullptr ? nullptr : &(records_->back().*member);
  }
  void dropRecord() override { records_->pop_back(); }

 protected:
  ~BindingFor() = default;
  // Called when a record begins, before it is added.
  virtual void beforeRecord() {}

 private:
  Document* doc_;
  std::vector<Record>* records_;
  FieldFinder<XMLHead> head_;
  FieldFinder<Record> record_;
};

// Fills the whole document.
template <typename Document>
class DocumentFiller final : public BindingFor<Document> {
 public:
  using BindingFor<Document>::BindingFor;
};

// Like DocumentFiller, but hands the records on in runs instead of keeping
// them in the document: whenever a record begins while `run` records are
// held (every one of them complete), they go to `onRecords` and are dropped.
template <typename Document, typename OnRecords>
class RunBinding final : public BindingFor<Document> {
 public:
  using Record = typename Document::RecordType;
  RunBinding(Document* doc, std::size_t run, OnRecords& onRecords)
      : BindingFor<Document>(doc, &records_), run_(run), onRecords_(onRecords) {}

  void beforeRecord() override {
    if (records_.size() >= run_) handOn();
  }

  // Hands on the records held.
  void handOn() {
    if (!records_.empty()) onRecords_(records_);
    records_.clear();
  }

 private:
  // The base is given its address before it is built and only keeps it
  // until the first record.
  std::vector<Record> records_;
  std::size_t run_;
  OnRecords& onRecords_;
};

// Makes room in *records for the records that `bytes` can hold, on large
// pages where the system has them, so that the records of a large document
// are neither moved again and again while the list grows nor paid for one
// small page fault at a time (BM_Read in bench/exchange_bench.cc measures
// the difference). Every record opens with "<Record" and takes at least the
// 17 bytes of "<Record></Record>", which bounds the room; when the bound
// cannot be had, the list simply grows as it is filled.
template <typename Record>
void makeRoomForRecords(std::string_view bytes, std::vector<Record>* records) {
  constexpr std::string_view kOpen = "<Record";
  std::size_t count = 0;
  for (std::size_t at = bytes.find(kOpen); at != std::string_view::npos;
       at = bytes.find(kOpen, at + kOpen.size())) {
    ++count;
  }
  count = std::min(count, bytes.size() / 17);
  if (count < 2) return;
  const std::size_t had = records->size();
  try {
    records->reserve(had + count);
  } catch (const std::bad_alloc&) {
    return;
  }
  platform::preferLargePages(records->data() + had, (records->capacity() - had) * sizeof(Record));
}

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
  internal::makeRoomForRecords(bytes, &doc->Record);
  internal::DocumentFiller<Document> binding(doc);
  return internal::readExchange(bytes, &binding);
}

// Reads `bytes` as readDocument() does, but keeps no record in *doc: the
// records go to `onRecords` (called with a std::vector<Record>& it may empty)
// in runs of at most `run`, in document order, as they are read; the last
// run when the root's end tag is read. A record goes on only once the next
// one begins or the document ends, so every record handed on is complete;
// on an error the records read since the last run are not handed on. A
// document is thus read in the memory of one run, not of all its records.
template <typename Document, typename OnRecords>
Error readDocumentInRuns(std::string_view bytes, Document* doc, std::size_t run,
                         OnRecords&& onRecords) {
  internal::RunBinding<Document, std::remove_reference_t<OnRecords>> binding(
      doc, std::max<std::size_t>(run, 1), onRecords);
  Error e = internal::readExchange(bytes, &binding);
  if (e.ok()) binding.handOn();
  return e;
}

}  // namespace feedbridge::exchange

#endif  // FEEDBRIDGE_EXCHANGE_XML_READER_H_
