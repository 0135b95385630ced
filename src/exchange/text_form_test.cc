/*
 * Checks the exact text textForm() gives for empty, partly filled and cut documents; the blanks
 * matter, since an empty field shows only through its separator.
 */
#include "exchange/text_form.h"

#include <gtest/gtest.h>

namespace feedbridge::exchange {
namespace {

// The six empty head fields leave five separators, hence the five blanks in the second pair of
// braces.
TEST(TextFormTest, EmptyDocument) { EXPECT_EQ(textForm(Feedgdailycost{}), "{{ } {     } []}"); }

TEST(TextFormTest, AllValuesInDeclaredOrder) {
  Feedgdailycost doc;
  doc.XMLName = {"urn:x", "DataXML"};
  doc.Head.SystemCode = "S";
  doc.Head.Version = "3";
  Vdl_feedgdailycost first;
  first.GDailyCostListID = "1";
  first.FarmCode = "F";
  first.CreateDate = "2021-01-05 06:00:00";
  doc.Record.push_back(first);
  doc.Record.emplace_back();
  // 28 values per record: GDailyCostListID, the empty getDate and getTime,
  // FarmCode, 23 more, CreateDate.
  EXPECT_EQ(textForm(doc), "{{urn:x DataXML} {S     3} [{1   F" + std::string(23, ' ') +
                               " 2021-01-05 06:00:00} {" + std::string(27, ' ') + "}]}");
}

TEST(TextFormTest, OtherImportDocuments) {
  Senddatafeed feeds;
  feeds.Record.emplace_back();
  feeds.Record.back().FeedCode = "C";
  // FeedCode is the fourth of twelve fields, so three blanks stand before the value and eight
  // after it.
  EXPECT_EQ(textForm(feeds), "{{ } {     } [{   C        }]}");
}

TEST(TextFormTest, LimitCutsAtACharacterBoundaryAndMarksTheCut) {
  Feedgdailycost doc;
  // "{{ } {" takes six bytes and "ab" two, so the three-byte character fills offsets 8 to 10.
  // Limit 9 falls on its second byte and backs up to 8, while limit 11 falls just after it and
  // keeps it whole.
  doc.Head.SystemCode = "ab\xe7\x89\x9b";  // "ab" and a three-byte character
  doc.Record.resize(1000);
  const std::string full = textForm(doc);
  const struct {
    std::size_t limit;
    std::string expected;
  } kCases[] = {
      {full.size(), full},
      {full.size() - 1, full.substr(0, full.size() - 1) + "...(cut)"},
      {8, "{{ } {ab...(cut)"},
      {9, "{{ } {ab...(cut)"},  // inside the character: cut before it
      {11, "{{ } {ab\xe7\x89\x9b...(cut)"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.expected, textForm(doc, c.limit)) << c.limit;
}

}  // namespace
}  // namespace feedbridge::exchange
