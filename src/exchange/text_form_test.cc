#include "exchange/text_form.h"

#include <gtest/gtest.h>

namespace feedbridge::exchange {
namespace {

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
  EXPECT_EQ(textForm(feeds), "{{ } {     } [{   C        }]}");
}

}  // namespace
}  // namespace feedbridge::exchange
