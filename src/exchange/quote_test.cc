/*
 * Checks which characters quotedText() shows as they are, the form of escape it gives the others,
 * and how isPrintable() sorts them.
 */
#include "exchange/quote.h"

#include <gtest/gtest.h>

namespace feedbridge::exchange::internal {
namespace {

TEST(QuoteTest, Table) {
  // The texts are std::string so that the one built with length 4 keeps its NUL; a C string would
  // end there.
  static const struct {
    std::string text;
    std::string quoted;
  } kCases[] = {
      {"1.1", R"("1.1")"},
      {"GBK", R"("GBK")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string("\t\n\0\x7f", 4), R"("\t\n\x00\x7f")"},
      {"\xff\xc3", R"("\xff\xc3")"},
      {"é中", "\"é中\""},
      {"\u00a0\u00ad\ufffe\U000e0001", R"("\u00a0\u00ad\ufffe\U000e0001")"},
      {"\U0001F404", "\"\U0001F404\""},
      {"\xF3\x90\x85\x9B", R"("\U000d015b")"},  // unassigned
  };
  for (const auto& c : kCases) EXPECT_EQ(quotedText(c.text), c.quoted) << c.quoted;
}

TEST(QuoteTest, Printable) {
  EXPECT_TRUE(isPrintable(' '));
  EXPECT_FALSE(isPrintable('\x7f'));
  EXPECT_FALSE(isPrintable(0xAD));
  EXPECT_TRUE(isPrintable(0x4E2D));
  // U+3000 is the ideographic space; among the blanks only the ASCII one counts as printable.
  EXPECT_FALSE(isPrintable(0x3000));
  EXPECT_FALSE(isPrintable(0xE000));
  EXPECT_TRUE(isPrintable(0x20000));
}

}  // namespace
}  // namespace feedbridge::exchange::internal
