#include "exports/records.h"

#include <gtest/gtest.h>

namespace feedbridge::exports {
namespace {

db::QueryResult resultOf(std::vector<std::string> columns, std::vector<std::string> values) {
  db::QueryResult r;
  r.columns = std::move(columns);
  r.values = std::move(values);
  return r;
}

TEST(AppendRecordsTest, ExactLabelThenCaseInsensitiveElseDropped) {
  // "id" has no field; "feedcode" and "BARNAME" reach their fields by case.
  db::QueryResult rows = resultOf({"FarmCode", "id", "feedcode", "BARNAME", "FDate"},
                                  {"F01", "7", "F001", "Pen X", "2021-01-05 10:00:00",  //
                                   "F01", "8", "", "Pen Y", ""});
  exchange::DataXML doc;
  appendRecords(rows, &doc);

  ASSERT_EQ(2u, doc.Record.size());
  const exchange::XMLRecord& first = doc.Record[0];
  EXPECT_EQ("F001", first.FeedCode);
  EXPECT_EQ("F01", first.FarmCode);
  EXPECT_EQ("Pen X", first.BarName);
  EXPECT_EQ("2021-01-05 10:00:00", first.FDate);
  EXPECT_EQ("", first.FeedName);  // no column for it
  EXPECT_EQ("Pen Y", doc.Record[1].BarName);
  EXPECT_EQ("", doc.Record[1].FeedCode);
  // No field of the record holds the dropped id.
  for (const auto& field : exchange::fields<exchange::XMLRecord>()) {
    EXPECT_NE("7", first.*field.member) << field.name;
  }
  EXPECT_TRUE(rows.columns.empty());
  EXPECT_TRUE(rows.values.empty());
}

}  // namespace
}  // namespace feedbridge::exports
