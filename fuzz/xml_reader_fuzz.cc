// Fuzz target for the document reader. For any input:
//  - reading it as each document type never crashes, and what the reader
//    leaves is consistent (the internal fields stay empty; success means the
//    root was accepted; the text form can be made);
//  - a document whose values are cut from the input, once written, reads
//    back to the same values (with U+FFFD for what the writer replaced).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/documents.h"
#include "exchange/text_form.h"
#include "exchange/utf8.h"
#include "exchange/xml_reader.h"
#include "exchange/xml_writer.h"

namespace feedbridge::exchange {
namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

template <typename Record>
void checkInternalFieldsEmpty(const Record& record) {
  for (const auto& field : fields<Record>()) {
    if (!field.exchanged) check((record.*field.member).empty(), "internal field filled");
  }
}

template <typename Document>
void readAs(std::string_view bytes) {
  Document doc;
  const Error error = readDocument(bytes, &doc);
  if (error.ok()) check(doc.XMLName.local == "DataXML", "success without the root");
  check(doc.XMLName.local.empty() || doc.XMLName.local == "DataXML", "root name");
  if (doc.XMLName.local.empty()) check(doc.Record.empty(), "records without a root");
  for (const auto& record : doc.Record) checkInternalFieldsEmpty(record);
  check(!textForm(doc).empty(), "text form");
  if (!error.ok()) check(!error.text().empty(), "error without text");
}

// Cuts the input into values at each 0xFE byte and fills the head and then
// the records, field by field, in declared order.
template <typename Document>
void roundTrip(std::string_view bytes) {
  using Record = typename Document::RecordType;
  Document doc;
  std::size_t start = 0;
  std::size_t field = 0;
  std::size_t headFields = fields<XMLHead>().size();
  auto nextValue = [&]() -> std::string_view {
    std::size_t cut = bytes.find('\xFE', start);
    if (cut == std::string_view::npos) cut = bytes.size();
    std::string_view value = bytes.substr(start, cut - start);
    start = cut + 1;
    return value;
  };
  while (start <= bytes.size() && doc.Record.size() < 8) {
    if (field < headFields) {
      doc.Head.*fields<XMLHead>()[field].member = nextValue();
    } else {
      const std::size_t i = (field - headFields) % fields<Record>().size();
      if (i == 0) doc.Record.emplace_back();
      if (fields<Record>()[i].exchanged)
        doc.Record.back().*fields<Record>()[i].member = nextValue();
    }
    ++field;
  }
  std::string file(kDeclaration);
  appendBody(doc, &file);
  check(file.size() == kDeclaration.size() + bodySize(doc), "body size");

  Document back;
  const Error error = readDocument(file, &back);
  check(error.ok(), "written document does not read");
  check(back.Record.size() == doc.Record.size(), "record count");
  for (const auto& f : fields<XMLHead>()) {
    check(back.Head.*f.member == internal::replaceInvalid(doc.Head.*f.member), "head value");
  }
  for (std::size_t r = 0; r < doc.Record.size(); ++r) {
    for (const auto& f : fields<Record>()) {
      const std::string want = f.exchanged ? internal::replaceInvalid(doc.Record[r].*f.member) : "";
      check(back.Record[r].*f.member == want, "record value");
    }
  }
}

}  // namespace
}  // namespace feedbridge::exchange

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace feedbridge::exchange;  // NOLINT(google-build-using-namespace)
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readAs<Feedgdailycost>(bytes);
  readAs<Senddatarecipe>(bytes);
  readAs<Senddatafeed>(bytes);
  readAs<DataXMLMix>(bytes);
  if (size > 0 && (data[0] & 1) != 0) {
    roundTrip<Feedgdailycost>(bytes.substr(1));
  } else if (size > 0) {
    roundTrip<DataXMLMix>(bytes.substr(1));
  }
  return 0;
}
