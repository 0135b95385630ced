/*
 * Checks the two ways of ignoring case: lowerCase, which maps letters of many scripts through one
 * table, and equalsIgnoringAsciiCase, which folds A to Z alone. Each test runs a table of literal
 * inputs and prints the failing case. The expected results hold on every system, so no case may
 * depend on the locale.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace feedbridge::platform {
namespace {

// Three bytes in UTF-8, so each invalid byte makes the output two bytes longer.
const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

// The last five cases fix how invalid input is counted: one U+FFFD for each byte that begins no
// valid sequence, not one for the whole sequence. The surrogate ED A0 80 gives three, since ED is
// refused for its second byte and A0 and 80 cannot begin a character.
TEST(LowerCaseTest, OneTableOnEveryBuild) {
  static const struct {
    // Only a label for the failure message.
    const char* script;
    std::string text;
    std::string lower;
  } kCases[] = {
      {"ASCII", "-A GETDATA -P D:\\Out\\Feed.XML", "-a getdata -p d:\\out\\feed.xml"},
      {"ASCII without letters", "2021-01-05 [\\@^`{~]", "2021-01-05 [\\@^`{~]"},
      {"Latin-1", "ÀÉÎÕÖØÜÝÞ ß ÿ", "àéîõöøüýþ ß ÿ"},
      {"Y with diaeresis lowers out of Latin-1", "Ÿ", "ÿ"},
      {"Latin Extended-A pairs", "ĀĂĄĆŁŃŒŠŽ", "āăąćłńœšž"},
      {"title case and capital DŽ", "ǅ Ǆ ǈ", "ǆ ǆ ǉ"},
      {"Greek, sigma without context", "ΑΒΓΔ ΣΟΦΊΑ Ω", "αβγδ σοφία ω"},
      {"Cyrillic", "ЖУРНАЛ Ё Ѣ", "журнал ё ѣ"},
      {"Armenian and Georgian", "ԱԲ ႠႡ", "աբ ⴀⴁ"},
      {"I with dot above: plain i, no combining dot", "GETDATARESİ", "getdataresi"},
      {"Kelvin sign", "\xE2\x84\xAA", "k"},
      {"Angstrom sign", "\xE2\x84\xAB", "å"},
      {"capital sharp s", "\xE1\xBA\x9E", "ß"},
      {"Roman numerals and circled letters", "Ⅻ Ⓐ", "ⅻ ⓐ"},
      {"fullwidth", "ＡＢＣ", "ａｂｃ"},
      {"Deseret, beyond U+FFFF", "\xF0\x90\x90\x80\xF0\x90\x90\xA7",
       "\xF0\x90\x90\xA8\xF0\x90\x91\x8F"},
      {"Adlam, beyond U+FFFF", "\xF0\x9E\xA4\x80\xF0\x9E\xA4\xA1",
       "\xF0\x9E\xA4\xA2\xF0\x9E\xA5\x83"},
      {"Osage, beyond U+FFFF", "\xF0\x90\x92\xB0", "\xF0\x90\x93\x98"},
      {"letters without case", "参数输入错误 ß ı ʼn", "参数输入错误 ß ı ʼn"},
      {"already lower", "straße ǆ ω", "straße ǆ ω"},
      {"invalid byte",
       "A\xFF"
       "É",
       "a" + kBad + "é"},
      {"truncated sequence", "É\xC3", "é" + kBad},
      {"overlong form", "É\xC0\x80", "é" + kBad + kBad},
      {"surrogate", "É\xED\xA0\x80", "é" + kBad + kBad + kBad},
      {"beyond U+10FFFF", "É\xF4\x90\x80\x80", "é" + kBad + kBad + kBad + kBad},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.lower, lowerCase(c.text)) << c.script << ": " << c.text;
}

// Setting bit 0x20 in both bytes would be too loose a comparison: it makes "@" (0x40) equal to "`"
// (0x60), and the second byte of É (0x89) equal to that of é (0xA9).
TEST(AsciiCaseTest, OnlyAsciiLettersFold) {
  static const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } kCases[] = {
      {"UTF-8", "utf-8", true},
      {"Insert", "INSERT", true},
      {"", "", true},
      {"VALUES", "VALUE", false},
      // Bytes 0x20 apart that are not letters stay apart.
      {"@[\\]^", "`{|}~", false},
      {"\xC3\x89", "\xC3\xA9", false},  // É and é
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.equal, equalsIgnoringAsciiCase(c.a, c.b)) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace feedbridge::platform
