// Property: a document written by the writer reads back to the same head and
// records, except that characters the writer replaced by U+FFFD come back as
// U+FFFD.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "exchange/utf8.h"
#include "exchange/xml_reader.h"
#include "exchange/xml_writer.h"

namespace feedbridge::exchange {
namespace {

// Pieces that values are made of: plain text, everything the writer escapes,
// non-ASCII text, and bytes and characters that it replaces.
const std::string kPieces[] = {
    "a",
    "Z",
    "0",
    " ",
    "  ",
    "-",
    ".",
    "&",
    "<",
    ">",
    "\"",
    "'",
    "\t",
    "\n",
    "\r",
    "\r\n",
    "]]>",
    "&amp;",
    "中",
    "é",
    "\xF0\x9F\x90\x84",
    "\xEF\xBF\xBD",
    std::string(1, '\0'),
    "\x01",
    "\x1F",
    "\x7F",
    "\xEF\xBF\xBE",
    "\xEF\xBF\xBF",
    "\xFF",
    "\x80",
    "\xC3",
    "\xE2\x82",
    "\xED\xA0\x80",
    "\xC0\x80",
    "\xF4\x90\x80\x80",
    "\xD6\xD0",
};

// Joins zero to six pieces, so empty values occur too. Neighbouring pieces can combine into
// something neither is alone: "\xC3" followed by "\x80" is a valid two-byte character, while each
// by itself is replaced.
std::string randomValue(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(0, 6);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::string value;
  for (int n = length(rng); n > 0; --n) value += kPieces[piece(rng)];
  return value;
}

template <typename Record>
void fillRandom(Record* record, std::mt19937& rng) {
  for (const auto& field : fields<Record>()) {
    // Internal fields stay empty because the writer leaves them out; expectSame() relies on this
    // and expects them empty after reading.
    if (field.exchanged) (*record).*field.member = randomValue(rng);
  }
}

template <typename Record>
void expectSame(const Record& written, const Record& read, const std::string& context) {
  for (const auto& field : fields<Record>()) {
    // The written value is still raw, so it is compared in its replaced form: "a\x01" must come
    // back as "a" followed by U+FFFD.
    const std::string want = field.exchanged ? internal::replaceInvalid(written.*field.member) : "";
    EXPECT_EQ(read.*field.member, want) << context << " field " << field.name;
  }
}

template <typename Document>
class RoundTripTest : public ::testing::Test {};

using DocumentTypes = ::testing::Types<DataXML, DataXMLMix, DataXMLResi, Senddatarecipe,
                                       Senddatafeed, Feedgdailycost>;
TYPED_TEST_SUITE(RoundTripTest, DocumentTypes);

TYPED_TEST(RoundTripTest, RandomDocumentsReadBackAsWritten) {
  // The fixed seed repeats the same documents on each run of a build, so a failing document number
  // can be reproduced.
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> count(0, 4);
  for (int i = 0; i < 200; ++i) {
    TypeParam doc;
    fillRandom(&doc.Head, rng);
    for (int n = count(rng); n > 0; --n) {
      doc.Record.emplace_back();
      fillRandom(&doc.Record.back(), rng);
    }
    std::string file(kDeclaration);
    appendBody(doc, &file);
    const std::string context = "document " + std::to_string(i) + ": " + file;

    TypeParam back;
    const Error error = readDocument(file, &back);
    ASSERT_TRUE(error.ok()) << context << "\n" << error.text();
    // doc.XMLName was left empty, so the root is compared with the name that is always written,
    // not with the one in doc.
    EXPECT_EQ(back.XMLName.local, "DataXML");
    expectSame(doc.Head, back.Head, context);
    // This has to stop the test on a mismatch: the loop below indexes back.Record up to the size
    // of doc.Record and would run past the end if fewer records were read.
    ASSERT_EQ(back.Record.size(), doc.Record.size()) << context;
    for (std::size_t r = 0; r < doc.Record.size(); ++r) {
      expectSame(doc.Record[r], back.Record[r], context);
    }
  }
}

}  // namespace
}  // namespace feedbridge::exchange
