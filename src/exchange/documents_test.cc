/*
 * Checks that a column label finds its field by exact name or by letter case alone, and which
 * non-ASCII characters the folding behind that rule accepts.
 */
#include "exchange/documents.h"

#include <gtest/gtest.h>

namespace feedbridge::exchange {
namespace {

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
  // The index counts the internal fields too: getDate and getTime take places 1 and 2, which puts
  // this field at 13.
  EXPECT_EQ(fieldIndexForColumn<Vdl_feedgdailycost>("feedrecipe_verson"), 13);
}

TEST(DocumentsTest, CaseFolding) {
  EXPECT_TRUE(equalFoldToAscii("farmcode", "FarmCode"));
  // The literal is split because 'e' is a hex digit and would be read into the \xAA escape.
  EXPECT_TRUE(
      equalFoldToAscii("\xE2\x84\xAA"
                       "ey",
                       "Key"));  // Kelvin sign
  EXPECT_TRUE(
      equalFoldToAscii("\xC5\xBF"
                       "tatus",
                       "Status"));  // long s
  EXPECT_FALSE(equalFoldToAscii("\xC3\xA9", "e"));
  // Here the label runs out before the name does; in the next case a character is left over.
  EXPECT_FALSE(equalFoldToAscii("Farm", "FarmCode"));
  EXPECT_FALSE(equalFoldToAscii("FarmCodeX", "FarmCode"));
}

}  // namespace
}  // namespace feedbridge::exchange
