#include "exports/records.h"

#include <gtest/gtest.h>

namespace feedbridge::exports {
namespace {

TEST(RecordMapperTest, ExactLabelThenCaseInsensitiveElseDropped) {
  exchange::DataXML doc;
  RecordMapper<exchange::XMLRecord> mapper;
  // "id" has no field; "feedcode" and "BARNAME" reach their fields by case.
  mapper.begin({"FarmCode", "id", "feedcode", "BARNAME", "FDate"});
  std::vector<std::string> first{"F01", "7", "F001", "Pen X", "2021-01-05 10:00:00"};
  std::vector<std::string> second{"F01", "8", "", "Pen Y", ""};
  mapper.fill(first, &doc.Record.emplace_back());
  mapper.fill(second, &doc.Record.emplace_back());

  ASSERT_EQ(2u, doc.Record.size());
  const exchange::XMLRecord& r = doc.Record[0];
  EXPECT_EQ("F001", r.FeedCode);
  EXPECT_EQ("F01", r.FarmCode);
  EXPECT_EQ("Pen X", r.BarName);
  EXPECT_EQ("2021-01-05 10:00:00", r.FDate);
  EXPECT_EQ("", r.FeedName);  // no column for it
  EXPECT_EQ("Pen Y", doc.Record[1].BarName);
  EXPECT_EQ("", doc.Record[1].FeedCode);
  // No field of the record holds the dropped id.
  for (const auto& field : exchange::fields<exchange::XMLRecord>()) {
    EXPECT_NE("7", r.*field.member) << field.name;
  }
}

}  // namespace
}  // namespace feedbridge::exports
