/*
 * Feeds small settings files to the reader as byte strings and checks the values, the order of
 * sections and keys, and the exact error texts that come back. Value tables go through
 * expectValue, which loads a fresh IniFile and looks up one key, so no case sees what another one
 * loaded. Error tables compare the text that loading or the look-up returns. Loading keeps
 * references as written and the look-up replaces them, so a broken line fails in loadIni, while a
 * value that grows too large loads well and fails only in value().
 */
#include "setting/ini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace feedbridge::setting {
namespace {

// One value looked up after loading a file. `want` is nullptr when the key
// must not be there.
struct ValueCase {
  // Printed with a failed check, since the cases of a table share the same source lines.
  const char* rule;
  std::string bytes;
  const char* section;
  const char* key;
  // An empty string differs from nullptr here: the key must be there, with nothing as its value.
  const char* want;
};

// The ASSERT macros return from this function only, so after a failed case the calling loop still
// goes on to the next one.
void expectValue(const ValueCase& c) {
  IniFile file;
  Error err = loadIni(c.bytes, &file);
  ASSERT_TRUE(err.ok()) << c.rule << ": " << err.text();
  // Starts out filled so that a look-up of a missing key has to reset it; a fresh optional would
  // be empty anyway and prove nothing.
  std::optional<std::string> got = "unchanged";
  err = file.value(c.section, c.key, &got);
  EXPECT_TRUE(err.ok()) << c.rule << ": " << err.text();
  if (c.want == nullptr) {
    // The streamed part is evaluated only when the check fails, and then got holds a value, so
    // reading it is valid.
    EXPECT_FALSE(got) << c.rule << ": got " << *got;
  } else {
    // Stops here on an empty optional, which the next line would otherwise dereference.
    ASSERT_TRUE(got) << c.rule;
    EXPECT_EQ(*got, c.want) << c.rule;
  }
}

// Some inputs appear twice with different look-ups, and the pair is what proves the rule. For the
// repeated section, finding Host shows that the second [database] did not replace the first, and
// finding User shows that its keys were still taken in. Likewise "[ database ]" must be missing
// under the trimmed name and present under the exact one.
TEST(IniReadTest, ReadingRules) {
  // Cases that depend on the order of steps: "\"ab#cd\"" gives "\"ab" because the comment is cut
  // before surrounding quotes are looked for. "a \", "b\", "c" gives "a bc": the blank before the
  // first backslash stays, while the following lines are trimmed. The value of three quotes has no
  // line feed on purpose: at exactly three bytes it is too short to open a triple-quoted value,
  // and with a line feed it would open one. The half byte order mark lacks its third byte, so its
  // two bytes become part of the key name.
  static const ValueCase kCases[] = {
      {"UTF-8 byte order mark and CR LF", "\xEF\xBB\xBF[database]\r\nHost = 1.2.3.4\r\n",
       "database", "Host", "1.2.3.4"},
      {"byte order mark FE FF", "\xFE\xFF[database]\nHost = a\n", "database", "Host", "a"},
      {"byte order mark FF FE", "\xFF\xFE[database]\nHost = a\n", "database", "Host", "a"},
      {"half a UTF-8 mark is text", "\xEF\xBBHost = a\n", "DEFAULT", "\xEF\xBBHost", "a"},
      {"last line without line feed", "[database]\nHost = a", "database", "Host", "a"},
      {"blank lines and leading white space", "\n \t\r\n  [database]\n\t Host = a\n", "database",
       "Host", "a"},
      {"comment lines", "[database]\n# Host = x\n  ; Host = y\n", "database", "Host", nullptr},
      {"section name keeps inner blanks", "[ database ]\nHost = a\n", "database", "Host", nullptr},
      {"section with inner blanks", "[ database ]\nHost = a\n", " database ", "Host", "a"},
      {"section name is case-sensitive", "[Database]\nHost = a\n", "database", "Host", nullptr},
      {"key name is case-sensitive", "[database]\nhost = a\nHOST = b\n", "database", "Host",
       nullptr},
      {"text after the last ] ignored", "[data]base] tail\nHost = a\n", "data]base", "Host", "a"},
      {"repeated section continues", "[database]\nHost = a\n[x]\n[database]\nUser = u\n",
       "database", "Host", "a"},
      {"repeated section adds keys", "[database]\nHost = a\n[x]\n[database]\nUser = u\n",
       "database", "User", "u"},
      {"keys before any section", "Host = a\n[database]\n", "DEFAULT", "Host", "a"},
      {"default keys stay out of sections", "Host = a\n[database]\n", "database", "Host", nullptr},
      {"[DEFAULT] continues the default section", "x = 1\n[DEFAULT]\ny = 2\n", "DEFAULT", "y", "2"},
      {"colon delimiter", "[database]\nHost: 10.0.0.5\n", "database", "Host", "10.0.0.5"},
      {"first = separates", "FarmCode = ab=cd\n", "DEFAULT", "FarmCode", "ab=cd"},
      {"first : separates", "Host = 1.2.3.4:3306\n", "DEFAULT", "Host", "1.2.3.4:3306"},
      {"colon before equals", "a:b = c\n", "DEFAULT", "a", "b = c"},
      {"double-quoted name", "\" Host \" = a\n", "DEFAULT", "Host", "a"},
      {"backtick name holding =", "`a=b` = c\n", "DEFAULT", "a=b", "c"},
      {"triple-quoted name", "\"\"\"a\"b\"\"\" : c\n", "DEFAULT", "a\"b", "c"},
      {"nothing after the delimiter", "Host =\n", "DEFAULT", "Host", ""},
      {"only blanks after the delimiter", "Host = \t\r\n", "DEFAULT", "Host", ""},
      {"plain value trimmed", "Host =  a b \t\r\n", "DEFAULT", "Host", "a b"},
      {"Unicode blanks trimmed",
       "Host =\xC2\xA0"
       "a\xE3\x80\x80\n",
       "DEFAULT", "Host", "a"},
      {"backtick value", "FarmCode = `ab#cd`\n", "DEFAULT", "FarmCode", "ab#cd"},
      {"backtick value untrimmed", "k = ` a ; b ` # note\n", "DEFAULT", "k", " a ; b "},
      {"backtick value to the last backtick", "k = `a`b` c\n", "DEFAULT", "k", "a`b"},
      {"triple-quoted value", "k = \"\"\"ab#cd\"\"\"\n", "DEFAULT", "k", "ab#cd"},
      {"three quotes alone are plain", "k = \"\"\"", "DEFAULT", "k", "\"\"\""},
      {"backtick value over lines", "k = `one\r\n two\nthree` tail\nz = 1\n", "DEFAULT", "k",
       "one\r\n two\nthree"},
      {"triple-quoted value over lines", "k = \"\"\"one\ntwo\"\"\"\n", "DEFAULT", "k", "one\ntwo"},
      {"reading goes on after a multi-line value", "k = `one\ntwo`\nz = 1\n", "DEFAULT", "z", "1"},
      {"continuation lines", "k = a \\\n  b\\\n c \nz = 1\n", "DEFAULT", "k", "a bc"},
      {"continuation ends at an empty line", "k = a\\\n\nz = 1\n", "DEFAULT", "k", "a"},
      {"continuation keeps comments", "k = a # b\\\n;c\n", "DEFAULT", "k", "a # b;c"},
      {"continuation at the end of the file", "k = a\\", "DEFAULT", "k", "a"},
      {"# starts a comment", "FarmCode = ab#cd\n", "DEFAULT", "FarmCode", "ab"},
      {"; starts a comment", "FarmCode = ab;cd\n", "DEFAULT", "FarmCode", "ab"},
      {"double quotes do not protect #", "FarmCode = \"ab#cd\"\n", "DEFAULT", "FarmCode", "\"ab"},
      {"single quotes do not protect ;", "FarmCode = 'ab;cd'\n", "DEFAULT", "FarmCode", "'ab"},
      {"comment leaves nothing", "k = # note\n", "DEFAULT", "k", ""},
      {"single quotes stripped", "FarmCode = 'F01'\n", "DEFAULT", "FarmCode", "F01"},
      {"double quotes stripped", "FarmCode = \"F01\"\n", "DEFAULT", "FarmCode", "F01"},
      {"quotes stripped after the comment", "FarmCode = 'F01' # farm\n", "DEFAULT", "FarmCode",
       "F01"},
      {"three quotes kept", "FarmCode = 'F'01'\n", "DEFAULT", "FarmCode", "'F'01'"},
      {"mixed quotes kept", "FarmCode = 'F01\"\n", "DEFAULT", "FarmCode", "'F01\""},
      {"last key wins", "[database]\nHost = a\nHost = b\n", "database", "Host", "b"},
  };
  for (const ValueCase& c : kCases) expectValue(c);
}

// The default section comes from the IniFile constructor, not from a line read, so it is there
// even when the input holds nothing.
TEST(IniReadTest, EmptyFileHasOnlyTheDefaultSection) {
  IniFile file;
  ASSERT_TRUE(loadIni("", &file).ok());
  ASSERT_EQ(file.sections().size(), 1u);
  EXPECT_EQ(file.sections()[0].name(), "DEFAULT");
  EXPECT_TRUE(file.sections()[0].keys().empty());
}

TEST(IniReadTest, KeepsOrderOfSectionsAndKeys) {
  IniFile file;
  // The second [b] goes back to the section at index 1. There z = 4 overwrites the value in the
  // first place, and x is appended after y, which gives z=4, y=2, x=3. The default section takes
  // index 0 although no key is written in it.
  ASSERT_TRUE(loadIni("[b]\nz = 1\ny = 2\n[a]\n[b]\nx = 3\nz = 4\n", &file).ok());
  ASSERT_EQ(file.sections().size(), 3u);
  EXPECT_EQ(file.sections()[1].name(), "b");
  EXPECT_EQ(file.sections()[2].name(), "a");
  const auto& keys = file.sections()[1].keys();
  ASSERT_EQ(keys.size(), 3u);
  // Name and value are joined so that one comparison covers both.
  EXPECT_EQ(keys[0].name + "=" + keys[0].value, "z=4");
  EXPECT_EQ(keys[1].name + "=" + keys[1].value, "y=2");
  EXPECT_EQ(keys[2].name + "=" + keys[2].value, "x=3");
}

// The texts are compared whole, line ends included, because an error quotes the line as it stands
// in the file from its first non-blank character.
TEST(IniReadTest, ErrorTexts) {
  // In "\"Ho=st\" 1" the "=" inside the quotes does not count, since the delimiter is searched for
  // after the closing quote. For a value left open, the second quoted text is whatever follows the
  // last line feed: "more\n" ends with one, so it is empty, while "last" has none and is shown.
  // The lines in between are not quoted.
  static const struct {
    const char* rule;
    std::string bytes;
    const char* want;
  } kCases[] = {
      {"section without ]", "[database\r\n", "unclosed section: [database\r\n"},
      {"section quoted from its first non-blank", "x = 1\n \t[database\n",
       "unclosed section: [database\n"},
      {"empty section name", "[] tail\n", "error creating new section: empty section name"},
      {"line without delimiter", "database\n", "key-value delimiter not found: database\n"},
      {"last line without delimiter", "[database]\n  Host 10.0.0.5",
       "key-value delimiter not found: Host 10.0.0.5"},
      {"no delimiter after a quoted name", "\"Ho=st\" 1\n",
       "key-value delimiter not found: \"Ho=st\" 1\n"},
      {"double-quoted name left open", "  \"Host = 1\n", "missing closing key quote: \"Host = 1\n"},
      {"backtick name left open", "`Host = 1\r\n", "missing closing key quote: `Host = 1\r\n"},
      {"triple-quoted name left open", "\"\"\"Host\" = 1\n",
       "missing closing key quote: \"\"\"Host\" = 1\n"},
      {"line starting with =", "= 1\n", "error creating new key: empty key name"},
      {"empty quoted name", "` ` = 1\n", "error creating new key: empty key name"},
      {"backtick value left open", "k = `abc\nmore\n",
       "missing closing key quote from '`abc\n' to ''"},
      {"triple-quoted value left open", "k = \"\"\"abc\nlast",
       "missing closing key quote from '\"\"\"abc\n' to 'last'"},
      {"open value on the last line", "k = `abc", "missing closing key quote from '`abc' to ''"},
  };
  for (const auto& c : kCases) {
    IniFile file;
    Error err = loadIni(c.bytes, &file);
    EXPECT_FALSE(err.ok()) << c.rule;
    EXPECT_EQ(err.text(), c.want) << c.rule;
  }
}

// Every error that quotes a line masks the password: a line of the Password
// key (its name quoted or not, in any letter case, its value over several
// lines) or of a key that its value refers to, also one read before the
// Password line, and a line that holds a copy of a password value read
// before it.
TEST(IniReadTest, ErrorTextsMaskThePassword) {
  // Three mechanisms are covered. A line that starts with the key name is masked from there on, so
  // an unclosed name quote hides the "=" as well. A value already read is replaced wherever a
  // later quoted line holds it, even when it was joined from continued lines. Keys that the
  // password refers to are found before reading starts: in the case with secret, the open backtick
  // swallows the rest of the file, so the Password line is not reached as a key. The cases with
  // Passwort and host guard against masking too much.
  static const struct {
    const char* rule;
    std::string bytes;
    const char* want;
  } kCases[] = {
      {"line without delimiter", "Password Zq7-secret-Wv2\n",
       "key-value delimiter not found: Password ******\n"},
      {"last line without delimiter", "[database]\n  Password\tZq7-secret-Wv2  ",
       "key-value delimiter not found: Password\t******  "},
      {"name in another case", "password Zq7-secret-Wv2\r\n",
       "key-value delimiter not found: password ******\r\n"},
      {"no delimiter after a quoted name", "\"Password\" Zq7-secret-Wv2\n",
       "key-value delimiter not found: \"Password\" ******\n"},
      {"name quote left open", "`Password = Zq7-secret-Wv2\n",
       "missing closing key quote: `Password ******\n"},
      {"triple-quoted name left open", "\"\"\"Password = Zq7-secret-Wv2\n",
       "missing closing key quote: \"\"\"Password ******\n"},
      {"backtick value left open", "Password = `Zq7-secret\nWv2",
       "missing closing key quote from '`******\n' to '******'"},
      {"triple-quoted value left open", "\"Password\" : \"\"\"Zq7-secret\nmore\nWv2",
       "missing closing key quote from '\"\"\"******\n' to '******'"},
      {"password read before, in another line", "Password = Zq7-secret-Wv2\nHost Zq7-secret-Wv2\n",
       "key-value delimiter not found: Host ******\n"},
      {"continued password read before", "Password = Zq7-\\\n  secret-Wv2\n[Zq7-secret-Wv2\n",
       "unclosed section: [******\n"},
      {"password read before, in another value left open",
       "Password = `Zq7-secret-Wv2`\nk = `a Zq7-secret-Wv2\nb",
       "missing closing key quote from '`a ******\n' to 'b'"},
      {"other key", "Passwort Zq7\n", "key-value delimiter not found: Passwort Zq7\n"},
      {"default key that the password refers to",
       "[DEFAULT]\nsecret = `Zq7-secret\n[database]\nPassword = %(secret)s\n",
       "missing closing key quote from '`******\n' to ''"},
      {"key that the password refers to through another",
       "[DEFAULT]\ninner = \"\"\"Zq7-secret\nWv2\n[database]\nPassword = x%(pw)s\n"
       "pw = %(inner)s\n",
       "missing closing key quote from '\"\"\"******\n' to ''"},
      {"reference on a later line of the password",
       "[DEFAULT]\ninner Zq7-secret\n[database]\nPassword = `a\n%(inner)s`\n",
       "key-value delimiter not found: inner ******\n"},
      {"key that the password does not refer to",
       "[DEFAULT]\nhost = `db1\n[database]\nPassword = %(secret)s\n",
       "missing closing key quote from '`db1\n' to ''"},
  };
  for (const auto& c : kCases) {
    IniFile file;
    Error err = loadIni(c.bytes, &file);
    EXPECT_EQ(err.text(), c.want) << c.rule;
  }
}

TEST(IniReadTest, KeyNamesOfThePasswordAreMasked) {
  // The three-letter secret is masked too, as the minimum length applies only to copies in other
  // lines. A bare "Password" has nothing after it to hide and comes back unchanged.
  static const struct {
    const char* name;
    const char* shown;
  } kCases[] = {
      {"Password Zq7-secret", "Password ******"},
      {"PASSWORD\tZq7", "PASSWORD\t******"},
      {"Password", "Password"},
      {"Pass word", "Pass word"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.shown, maskSecretKeyLine(c.name)) << c.name;
}

TEST(IniReferenceTest, ReplacedWhenTheValueIsTaken) {
  // Where a name is looked up decides several cases. A key's own section comes first, then the
  // default one, and a key that names itself skips to the default one: "%(k)s/x" with a default k
  // of "base" gives "base/x". An unknown name ends the replacing, so the known %(a)s after it
  // stays as well, whereas "%()s" is passed over and the search goes on. In "%(a%(b)s" the name is
  // "a%(b", which the file defines as a key.
  static const ValueCase kCases[] = {
      {"two references", "[database]\nHost = h\nFarmCode = f\nk = %(Host)s-%(FarmCode)s\n",
       "database", "k", "h-f"},
      {"key written later in the file", "[s]\nk = <%(a)s>\na = 1\n", "s", "k", "<1>"},
      {"from the default section", "Host = dh\n[s]\nk = %(Host)s\n", "s", "k", "dh"},
      {"own section before default", "Host = dh\n[s]\nHost = sh\nk = %(Host)s\n", "s", "k", "sh"},
      {"own key taken from default", "k = base\n[s]\nk = %(k)s/x\n", "s", "k", "base/x"},
      {"every occurrence replaced", "[s]\na = 1\nk = %(a)s+%(a)s\n", "s", "k", "1+1"},
      {"replacement brings a reference", "[s]\na = %(b)s\nb = 2\nk = <%(a)s>\n", "s", "k", "<2>"},
      {"unknown key stops replacing", "[s]\na = 1\nk = x%(nope)s%(a)s\n", "s", "k",
       "x%(nope)s%(a)s"},
      {"empty name is no reference", "[s]\na = 1\nk = %()s%(a)s\n", "s", "k", "%()s1"},
      {"name runs to the first )", "[s]\nk = %(a%(b)s\na%(b = 1\n", "s", "k", "1"},
      {"without the s", "[s]\na = 1\nk = %(a)\n", "s", "k", "%(a)"},
      // 99 rounds: an odd number of swaps between a and b ends on b.
      {"loop stops after 99 rounds", "[s]\na = %(b)s\nb = %(a)s\nk = %(a)s\n", "s", "k", "%(b)s"},
  };
  for (const ValueCase& c : kCases) expectValue(c);
}

// In the default section the fallback for a self-reference finds the same key again. The text
// starts with one x and gains one in each of 99 rounds, which makes 100, and the last reference is
// left in place without an error.
TEST(IniReferenceTest, SelfReferenceInDefaultGrowsForAtMost99Rounds) {
  IniFile file;
  ASSERT_TRUE(loadIni("a = x%(a)s\n", &file).ok());
  std::optional<std::string> got;
  ASSERT_TRUE(file.value("DEFAULT", "a", &got).ok());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, std::string(100, 'x') + "%(a)s");
}

// Values of several MiB that references bring in are taken whole.
TEST(IniReferenceTest, LargeValuesAreResolvedWhole) {
  // Both references are replaced in one round, giving two times 3 MiB plus three bytes, far below
  // the 64 MiB limit.
  const std::string big(3 << 20, 'b');
  IniFile file;
  ASSERT_TRUE(loadIni("Big = " + big + "\n[database]\nFarmCode = <%(Big)s|%(Big)s>\n", &file).ok());
  std::optional<std::string> got;
  Error err = file.value("database", "FarmCode", &got);
  ASSERT_TRUE(err.ok()) << err.text();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "<" + big + "|" + big + ">");
}

// A value that grows on every round fails, naming its key, instead of
// coming back with references left in it.
TEST(IniReferenceTest, RunawayValuesFailNamingTheKey) {
  // Doubling reaches the size limit well before the round limit. "%(a)s%(a)s" is 10 bytes and
  // doubles each round: after 22 rounds it has 41943040 bytes, and round 23 would need 83886080,
  // more than the 67108864 allowed. The error names the key that was asked for, not the one that
  // grows, so FarmCode and k are expected rather than x or a.
  static const struct {
    const char* rule;
    std::string bytes;
    const char* section;
    const char* key;
  } kCases[] = {
      {"doubling itself in the default section", "a = %(a)s%(a)s\n", "DEFAULT", "a"},
      {"doubling through the default section", "x = %(x)s%(x)s\n[database]\nFarmCode = %(x)s\n",
       "database", "FarmCode"},
      {"two keys feeding each other", "[s]\na = %(b)s%(b)s\nb = %(a)s%(a)s\nk = -%(a)s-\n", "s",
       "k"},
      {"one large value repeated",
       "Big = " + std::string(1 << 20, 'b') + "\n[s]\nk = " +
           [] {
             // Needs no loop of references: 65 copies of 1 MiB pass 64 MiB in the first round.
             std::string refs;
             for (int i = 0; i < 65; ++i) refs += "%(Big)s,";
             return refs;
           }() +
           "\n",
       "s", "k"},
  };
  for (const auto& c : kCases) {
    IniFile file;
    // Loading must succeed, because references are not followed until the value is taken.
    ASSERT_TRUE(loadIni(c.bytes, &file).ok()) << c.rule;
    std::optional<std::string> got = "unchanged";
    Error err = file.value(c.section, c.key, &got);
    EXPECT_EQ("the value of key \"" + std::string(c.key) + "\" in section \"" + c.section +
                  "\" grows beyond 64 MiB as its references are replaced",
              err.text())
        << c.rule;
    // A failed look-up must clear the earlier content, so that no partly replaced value reaches
    // the caller.
    EXPECT_FALSE(got) << c.rule;
  }
}

}  // namespace
}  // namespace feedbridge::setting
