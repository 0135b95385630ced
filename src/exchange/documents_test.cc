#include "exchange/documents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feedbridge::exchange {
namespace {

template <typename Record>
std::vector<std::string> namesOf() {
  std::vector<std::string> names;
  for (const auto& field : fields<Record>()) names.emplace_back(field.name);
  return names;
}

template <typename Record>
std::size_t exchangedCount() {
  std::size_t n = 0;
  for (const auto& field : fields<Record>()) n += field.exchanged ? 1 : 0;
  return n;
}

TEST(DocumentsTest, FieldCountsMatchTheLayouts) {
  EXPECT_EQ(fields<XMLHead>().size(), 6u);
  EXPECT_EQ(fields<XMLRecord>().size(), 23u);
  EXPECT_EQ(fields<XMLRecordMix>().size(), 24u);
  EXPECT_EQ(fields<XMLRecordResi>().size(), 13u);
  EXPECT_EQ(fields<Vdl_senddatarecipe>().size(), 24u);
  EXPECT_EQ(fields<Vdl_senddatafeed>().size(), 12u);
  EXPECT_EQ(fields<Vdl_feedgdailycost>().size(), 28u);
  EXPECT_EQ(exchangedCount<Vdl_senddatarecipe>(), 22u);
  EXPECT_EQ(exchangedCount<Vdl_senddatafeed>(), 10u);
  EXPECT_EQ(exchangedCount<Vdl_feedgdailycost>(), 26u);
  EXPECT_EQ(exchangedCount<XMLRecord>(), 23u);
}

TEST(DocumentsTest, DeclaredOrder) {
  EXPECT_EQ(namesOf<XMLHead>(), (std::vector<std::string>{"SystemCode", "MappingID", "Type",
                                                          "FarmCode", "DataNum", "Version"}));
  auto pen = namesOf<XMLRecord>();
  EXPECT_EQ(pen.front(), "FeedCode");
  EXPECT_EQ(pen[1], "FeedName");
  EXPECT_EQ(pen[2], "FarmCode");
  EXPECT_EQ(pen.back(), "UserTrueName");
  auto cost = namesOf<Vdl_feedgdailycost>();
  EXPECT_EQ(cost[0], "GDailyCostListID");
  EXPECT_EQ(cost[1], "getDate");
  EXPECT_EQ(cost[2], "getTime");
  EXPECT_EQ(cost[13], "FeedRecipe_Verson");
  EXPECT_EQ(cost.back(), "CreateDate");
  EXPECT_FALSE(fields<Vdl_feedgdailycost>()[1].exchanged);
  EXPECT_FALSE(fields<Vdl_feedgdailycost>()[2].exchanged);
  EXPECT_TRUE(fields<Vdl_feedgdailycost>()[3].exchanged);
}

TEST(DocumentsTest, MembersMatchNames) {
  XMLRecordMix mix;
  mix.OutFeedTime = "x";
  const auto& field = fields<XMLRecordMix>()[13];
  EXPECT_EQ(field.name, "OutFeedTime");
  EXPECT_EQ(mix.*field.member, "x");
}

TEST(DocumentsTest, ColumnToFieldRule) {
  static const struct {
    const char* label;
    int index;
  } kCases[] = {
      {"FeedCode", 0},
      {"FarmCode", 2},
      {"farmcode", 2},
      {"FARMCODE", 2},
      {"barrecipeplanweight", 15},
      {"id", -1},
      {"", -1},
      {"FarmCod", -1},
      {"FarmCodes", -1},
      {"UserTrueName", 22},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(fieldIndexForColumn<XMLRecord>(c.label), c.index) << c.label;
  }
  // Internal fields are never reached by a column.
  EXPECT_EQ(fieldIndexForColumn<Vdl_feedgdailycost>("getDate"), -1);
  EXPECT_EQ(fieldIndexForColumn<Vdl_feedgdailycost>("GETTIME"), -1);
  EXPECT_EQ(fieldIndexForColumn<Vdl_feedgdailycost>("feedrecipe_verson"), 13);
}

TEST(DocumentsTest, CaseFolding) {
  EXPECT_TRUE(equalFoldToAscii("farmcode", "FarmCode"));
  EXPECT_TRUE(
      equalFoldToAscii("\xE2\x84\xAA"
                       "ey",
                       "Key"));  // Kelvin sign
  EXPECT_TRUE(
      equalFoldToAscii("\xC5\xBF"
                       "tatus",
                       "Status"));  // long s
  EXPECT_FALSE(equalFoldToAscii("\xC3\xA9", "e"));
  EXPECT_FALSE(equalFoldToAscii("Farm", "FarmCode"));
  EXPECT_FALSE(equalFoldToAscii("FarmCodeX", "FarmCode"));
}

}  // namespace
}  // namespace feedbridge::exchange
