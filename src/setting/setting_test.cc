/*
 * Exercises the settings code in three stages: mapping parsed ini text into a Database record,
 * loading files from disk in several encodings, and running Setup against directories built for
 * the test. The mapping tests work on local records and need no files. The tests on
 * SettingPathTest change state that the whole process shares (working directory, PATH, command
 * line, DatabaseSetting and CurrentPath), so the fixture saves or clears it around each test. How
 * the executable's directory is found differs between Windows and POSIX, hence the separate blocks
 * of path tests.
 */
#include "setting/setting.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "test_util.h"

namespace feedbridge::setting {
namespace {

#ifdef _WIN32
// Stands in for the POSIX call. The third argument is ignored because _putenv_s overwrites in any
// case; the callers here pass 1, which asks for just that.
int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
// On Windows, setting a variable to an empty value removes it.
int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

// Parses settings text held in memory. It uses EXPECT because ASSERT cannot be used in a function
// that returns a value, so after a parse error the test is marked failed but still runs on.
IniFile load(const std::string& bytes) {
  IniFile file;
  Error err = loadIni(bytes, &file);
  EXPECT_TRUE(err.ok()) << err.text();
  return file;
}

// Sends each spelling through the ini reader and mapTo instead of calling parseTruthValue
// directly, so the rule for unreadable text is covered too: the field then keeps what it had.
TEST(SettingMapTest, TruthValues) {
  static const struct {
    const char* text;
    bool readable;
    bool value;
  } kCases[] = {
      {"1", true, true},      {"t", true, true},       {"T", true, true},
      {"y", true, true},      {"true", true, true},    {"TRUE", true, true},
      {"True", true, true},   {"yes", true, true},     {"YES", true, true},
      {"Yes", true, true},    {"on", true, true},      {"ON", true, true},
      {"On", true, true},     {"0", true, false},      {"f", true, false},
      {"F", true, false},     {"n", true, false},      {"false", true, false},
      {"FALSE", true, false}, {"False", true, false},  {"no", true, false},
      {"NO", true, false},    {"No", true, false},     {"off", true, false},
      {"OFF", true, false},   {"Off", true, false},    {"Y", false, false},
      {"N", false, false},    {"YeS", false, false},   {"2", false, false},
      {"", false, false},     {"true1", false, false},
  };
  for (const auto& c : kCases) {
    IniFile file = load(std::string("[database]\nShowSqllog = ") + c.text + "\n");
    // Both starting values are needed to tell "read as false" from "not read". "0" over true must
    // give false, while "Y" over true must leave true; starting from false alone, the two would
    // look the same.
    for (bool before : {false, true}) {
      Database record;
      record.ShowSqllog = before;
      ASSERT_TRUE(mapTo(file, "database", &record).ok());
      EXPECT_EQ(record.ShowSqllog, c.readable ? c.value : before)
          << "'" << c.text << "' over " << before;
    }
  }
}

// Type and Name arrive here as the file gives them; it is Setup, not mapTo, that replaces them
// with fixed values. The backquotes around the password are removed and its # stays part of the
// value.
TEST(SettingMapTest, FillsEveryFieldFromItsKey) {
  IniFile file = load(
      "[database]\nType = t\nUser = u\nPassword = `p#w`\nHost = h\nName = n\n"
      "ShowSqllog = on\nShowGetSqllog = yes\nCacheApiSql = 1\nTablePrefix = tp\n"
      "FarmCode = F01\n");
  Database record;
  ASSERT_TRUE(mapTo(file, "database", &record).ok());
  EXPECT_EQ(record.Type, "t");
  EXPECT_EQ(record.User, "u");
  EXPECT_EQ(record.Password, "p#w");
  EXPECT_EQ(record.Host, "h");
  EXPECT_EQ(record.Name, "n");
  EXPECT_TRUE(record.ShowSqllog);
  EXPECT_TRUE(record.ShowGetSqllog);
  EXPECT_TRUE(record.CacheApiSql);
  EXPECT_EQ(record.TablePrefix, "tp");
  EXPECT_EQ(record.FarmCode, "F01");
}

// A value that is missing or empty is no error: mapTo still returns ok. The field starts as
// "kept", so an empty text stored by mistake would show.
TEST(SettingMapTest, LeavesFieldsWithoutUsableValues) {
  static const struct {
    const char* rule;
    const char* bytes;
  } kCases[] = {
      {"no such section", "[other]\nUser = x\n"},
      {"section in other case", "[Database]\nUser = x\n"},
      {"key in other case", "[database]\nuser = x\n"},
      {"empty value", "[database]\nUser =\n"},
      {"value emptied by a comment", "[database]\nUser = ;x\n"},
      {"default section is not searched", "User = x\n[database]\n"},
  };
  for (const auto& c : kCases) {
    Database record;
    record.User = "kept";
    ASSERT_TRUE(mapTo(load(c.bytes), "database", &record).ok()) << c.rule;
    EXPECT_EQ(record.User, "kept") << c.rule;
  }
}

// A reference may name a key of its own section or one above the first section header. %(Host)s-1
// becomes h-1, and %(on)s becomes yes before it is read as a truth value. The default section thus
// serves references, although mapTo does not look there for the keys themselves.
TEST(SettingMapTest, ReplacesReferencesInTextAndTruthValues) {
  Database record;
  ASSERT_TRUE(
      mapTo(load("on = yes\n[database]\nHost = h\nFarmCode = %(Host)s-1\nShowSqllog = %(on)s\n"),
            "database", &record)
          .ok());
  EXPECT_EQ(record.FarmCode, "h-1");
  EXPECT_TRUE(record.ShowSqllog);
}

TEST(SettingMapTest, RunawayReferenceFailsNamingTheKey) {
  Database record;
  record.FarmCode = "kept";
  // x refers to itself twice, so each replacement doubles the references left and the text grows
  // until the size bound stops it. FarmCode is last in the declared key order, so User is mapped
  // before it even though the file lists it later.
  Error err = mapTo(load("x = %(x)s%(x)s\n[database]\nHost = h\nFarmCode = %(x)s\nUser = u\n"),
                    "database", &record);
  EXPECT_EQ(
      "the value of key \"FarmCode\" in section \"database\" grows beyond 64 MiB as its "
      "references are replaced",
      err.text());
  EXPECT_EQ(record.FarmCode, "kept");
  EXPECT_EQ(record.Host, "h");
  EXPECT_EQ(record.User, "u");
}

TEST(SettingLoadTest, FileErrors) {
#ifdef _WIN32
  GTEST_SKIP() << "the reasons are the system's own; platform/files_win_test.cc checks them";
#else
  test::ScopedTempDir dir;
  test::writeFile(dir.path() + "empty.ini", "");
  // A directory can be opened for reading on POSIX and fails only at the read, which is how the
  // case below gets the "BOM: " prefix that a failed open lacks.
  ASSERT_EQ(mkdir((dir.path() + "folder.ini").c_str(), 0755), 0);
  static const struct {
    const char* name;
    const char* before;  // the error text is before + path + after;
    const char* after;   // nullptr when loading succeeds
  } kCases[] = {
      {"missing.ini", "open ", ": no such file or directory"},
      {"folder.ini", "BOM: read ", ": is a directory"},
      {"empty.ini", "", nullptr},
  };
  for (const auto& c : kCases) {
    std::string path = dir.path() + c.name;
    IniFile file;
    Error err = loadSettingsFile(path, &file);
    if (c.after == nullptr) {
      EXPECT_TRUE(err.ok()) << c.name << ": " << err.text();
    } else {
      EXPECT_EQ(err.text(), c.before + path + c.after) << c.name;
    }
  }
#endif
}

// A file saved as UTF-16, in either byte order, with or without a byte
// order mark, is told from UTF-8 (also from UTF-8 behind a stray two-byte
// mark, which is read as before) and reads decoded, characters beyond
// U+FFFF included.
TEST(SettingLoadTest, Utf16IsToldAndDecoded) {
  // The two characters take different paths through the decoder. U+725B is one unit, while U+1F404
  // is the surrogate pair D83D DC04, put together as 0x10000 + (0x3D << 10) + 4.
  const std::u16string text = u"[database]\r\nFarmCode = F\u725B\U0001F404\r\n";
  // The mark is taken by value and doubles as the output buffer. Bytes are split off by shifting,
  // so the result does not depend on the byte order of the machine running the test.
  auto encode = [&text](bool little, std::string mark) {
    for (char16_t u : text) {
      char lo = static_cast<char>(u & 0xFF);
      char hi = static_cast<char>(u >> 8);
      mark += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return mark;
  };
  static const struct {
    const char* name;
    bool little;
    const char* mark;
  } kCases[] = {
      {"LE with mark", true, "\xFF\xFE"},
      {"BE with mark", false, "\xFE\xFF"},
      {"LE without mark", true, ""},
      {"BE without mark", false, ""},
  };
  test::ScopedTempDir dir;
  for (const auto& c : kCases) {
    const std::string bytes = encode(c.little, c.mark);
    EXPECT_TRUE(savedAsUtf16(bytes)) << c.name;
    test::writeFile(dir.path() + "app.ini", bytes);
    IniFile file;
    bool utf16 = false;
    ASSERT_TRUE(loadSettingsFile(dir.path() + "app.ini", &file, &utf16).ok()) << c.name;
    EXPECT_TRUE(utf16) << c.name;
    std::optional<std::string> value;
    ASSERT_TRUE(file.value("database", "FarmCode", &value).ok()) << c.name;
    EXPECT_EQ("F\xE7\x89\x9B\xF0\x9F\x90\x84", value.value_or("(missing)")) << c.name;
  }
  // These must stay UTF-8: without a mark, a zero byte is looked for in the first two bytes, and
  // behind a two-byte mark anywhere in the rest. The literals pass as C strings, so a zero byte
  // written into one would cut it short there.
  for (const char* utf8 :
       {"", "[database]\n", "\xFF\xFE[database]\n", "\xEF\xBB\xBFx = \xE7\x89\x9B\n"}) {
    EXPECT_FALSE(savedAsUtf16(utf8)) << utf8;
  }
}

// Runs with a program name and working directory of its own and restores
// the process's afterwards.
class SettingPathTest : public testing::Test {
 protected:
  void SetUp() override {
    savedWords_ = platform::commandLine();
    savedDir_ = std::filesystem::current_path();
    const char* path = getenv("PATH");
    // An unset PATH is remembered apart from an empty one, so that TearDown can remove the
    // variable again instead of setting it to nothing.
    hadPath_ = path != nullptr;
    if (hadPath_) savedPath_ = path;
    std::filesystem::current_path(dir_.path());
    // The temporary directory may be reached through a link; compare with
    // the directory as the system names it.
    root_ = std::filesystem::current_path().generic_string() + "/";
    // mapTo leaves fields without a usable value alone, so settings left by an earlier test would
    // otherwise show through here.
    DatabaseSetting = Database();
    CurrentPath.clear();
  }

  void TearDown() override {
    // The working directory moves back first; members are destroyed after TearDown, so the process
    // has left the scratch directory by the time dir_ goes.
    std::filesystem::current_path(savedDir_);
    if (hadPath_) {
      setenv("PATH", savedPath_.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    setProgram(savedWords_);
    DatabaseSetting = Database();
    CurrentPath.clear();
  }

  // Takes the words by value because argv needs writable characters. The pointers are valid only
  // until this function returns, and no null pointer closes the list.
  static void setProgram(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    platform::setCommandLine(static_cast<int>(argv.size()), argv.data());
  }

  // Creates a file (and its directories) below the scratch directory.
  void place(const std::string& relative, const std::string& bytes = "") {
    std::filesystem::create_directories(
        std::filesystem::path(dir_.path() + relative).parent_path());
    test::writeFile(dir_.path() + relative, bytes);
  }

  test::ScopedTempDir dir_;
  std::string root_;

 private:
  std::vector<std::string> savedWords_;
  std::filesystem::path savedDir_;
  bool hadPath_ = false;
  std::string savedPath_;
};

#ifdef _WIN32
// A launcher may start the program with any first word; the folder is the
// one of the running file, even when that word names another program.
TEST_F(SettingPathTest, CurrentPathIsTheRunningProgramsFolderWhateverTheFirstWord) {
  // A decoy in the working directory: a lookup by the first word would find it and give root_. The
  // check below relies on the test binary being named unit_tests.exe.
  place("feedbridge.exe");
  setProgram({"feedbridge", "-a", "check"});
  std::string path;
  Error err = GetCurrentPath(&path);
  ASSERT_TRUE(err.ok()) << err.text();
  EXPECT_NE(path, root_);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(path + "unit_tests.exe")))
      << path;
}
#else
// POSIX: the folder of the path the program was started by, found as the
// shell finds it.
TEST_F(SettingPathTest, CurrentPathOfBareNameFoundAlongPath) {
  place("bin/fbtool");
  std::filesystem::create_directories(root_ + "empty");
  // The first PATH entry exists but holds no fbtool, so the search has to go on to the second.
  setenv("PATH", (root_ + "empty:" + root_ + "bin").c_str(), 1);
  setProgram({"fbtool", "-a", "getdata"});
  std::string path;
  Error err = GetCurrentPath(&path);
  ASSERT_TRUE(err.ok()) << err.text();
  EXPECT_EQ(path, root_ + "bin/");
}

TEST_F(SettingPathTest, WorkingDirectoryComesBeforePath) {
  place("fbtool");
  place("bin/fbtool");
  setenv("PATH", (root_ + "bin").c_str(), 1);
  setProgram({"fbtool"});
  std::string path;
  ASSERT_TRUE(GetCurrentPath(&path).ok());
  EXPECT_EQ(path, root_);
}

TEST_F(SettingPathTest, DirectoryOfTheProgramNameIsSkipped) {
  // The working directory is tried first, but what bears the name there is a directory, so the
  // search moves on to PATH.
  std::filesystem::create_directories(root_ + "fbtool");
  place("bin/fbtool");
  setenv("PATH", (root_ + "bin").c_str(), 1);
  setProgram({"fbtool"});
  std::string path;
  ASSERT_TRUE(GetCurrentPath(&path).ok());
  EXPECT_EQ(path, root_ + "bin/");
}

TEST_F(SettingPathTest, CurrentPathOfRelativePath) {
  place("tools/bin/fbtool");
  setProgram({"./tools/x/../bin/fbtool"});
  // The path given passes through x/.., so x has to exist for the system to resolve it; the
  // expected result has the dots removed and is absolute.
  std::filesystem::create_directories(root_ + "tools/x");
  std::string path;
  Error err = GetCurrentPath(&path);
  ASSERT_TRUE(err.ok()) << err.text();
  EXPECT_EQ(path, root_ + "tools/bin/");
}

TEST_F(SettingPathTest, UnknownProgramIsAnError) {
  setenv("PATH", root_.c_str(), 1);
  setProgram({"no-such-fbtool"});
  std::string path = "unchanged";
  EXPECT_FALSE(GetCurrentPath(&path).ok());
  // The output is assigned only after the executable was found, so a failure leaves the caller's
  // text as it was.
  EXPECT_EQ(path, "unchanged");
}

// A link is not followed: app.ini lies beside the link it was started by.
TEST_F(SettingPathTest, CurrentPathOfALinkIsTheLinksFolder) {
  place("bin/fbtool");
  std::filesystem::create_directories(root_ + "farm");
  std::filesystem::create_symlink(root_ + "bin/fbtool", root_ + "farm/fbtool");
  setProgram({root_ + "farm/fbtool"});
  std::string path;
  ASSERT_TRUE(GetCurrentPath(&path).ok());
  EXPECT_EQ(path, root_ + "farm/");
}
#endif

TEST_F(SettingPathTest, SetupReadsAppIniFromTheGivenDirectory) {
  // Combines a UTF-8 byte order mark, CRLF line ends and both kinds of quotes in one file. Type
  // and Name are given other values on purpose, to show that Setup overrides them.
  place("conf/app.ini",
        "\xEF\xBB\xBF[database]\r\nType = sqlite\r\nHost = 192.168.1.20\r\nUser = feeder\r\n"
        "Password = `s#cret`\r\nName = other\r\nShowSqllog = yes\r\nFarmCode = 'F01'\r\n");
  ASSERT_TRUE(setting::Setup(root_ + "conf/").ok());
  EXPECT_EQ(CurrentPath, root_ + "conf/");
  EXPECT_EQ(DatabaseSetting.Type, "mysql");
  EXPECT_EQ(DatabaseSetting.Host, "192.168.1.20:3326");
  EXPECT_EQ(DatabaseSetting.User, "feeder");
  EXPECT_EQ(DatabaseSetting.Password, "s#cret");
  EXPECT_EQ(DatabaseSetting.Name, "feedhall2");
  EXPECT_TRUE(DatabaseSetting.ShowSqllog);
  EXPECT_EQ(DatabaseSetting.FarmCode, "F01");
}

TEST_F(SettingPathTest, SetupAppendsThePortToHost) {
  static const struct {
    const char* file;
    const char* host;
  } kCases[] = {
      {"[database]\nHost = 192.168.1.20:3306\n", "192.168.1.20:3306:3326"},
      {"[database]\nHost: 10.0.0.5\n", "10.0.0.5:3326"},
      {"[database]\nUser = u\n", ":3326"},
      {"", ":3326"},
  };
  for (const auto& c : kCases) {
    place("app.ini", c.file);
    DatabaseSetting = Database();
    ASSERT_TRUE(setting::Setup(root_).ok()) << c.file;
    EXPECT_EQ(DatabaseSetting.Host, c.host) << c.file;
  }
}

TEST_F(SettingPathTest, SetupKeepsBlanksOfTheGivenDirectory) {
  // Setup joins directory and file name as plain text, so root_ plus two blanks plus app.ini names
  // this file. Blanks are trimmed only to decide whether a directory was given.
  place("  app.ini", "[database]\nFarmCode = blank\n");
  ASSERT_TRUE(setting::Setup(root_ + "  ").ok());
  EXPECT_EQ(CurrentPath, root_ + "  ");
  EXPECT_EQ(DatabaseSetting.FarmCode, "blank");
}

#ifndef _WIN32
TEST_F(SettingPathTest, SetupFindsTheExecutableDirectory) {
  place("bin/fbtool");
  place("bin/app.ini", "[database]\nFarmCode = beside\n");
  place("app.ini", "[database]\nFarmCode = working\n");
  setProgram({root_ + "bin/fbtool"});
  // A directory of blanks counts as none given, so the executable's folder is used. The app.ini in
  // the working directory is there to be picked up if that choice went wrong.
  ASSERT_TRUE(setting::Setup("   ").ok());
  EXPECT_EQ(CurrentPath, root_ + "bin/");
  EXPECT_EQ(DatabaseSetting.FarmCode, "beside");
}

TEST_F(SettingPathTest, SetupFallsBackToTheWorkingDirectory) {
  place("app.ini", "[database]\nFarmCode = working\n");
  // With nothing on PATH and no such file here, GetCurrentPath fails. Setup does not pass that
  // failure on: CurrentPath becomes empty and the relative name app.ini opens in the working
  // directory.
  setenv("PATH", "", 1);
  setProgram({"no-such-fbtool"});
  ASSERT_TRUE(setting::Setup("").ok());
  EXPECT_EQ(CurrentPath, "");
  EXPECT_EQ(DatabaseSetting.FarmCode, "working");
}
#endif

// The caller ends the run with a fatal line of kSetupFailure and this text,
// whose line end (the line's own) ends the fatal line.
TEST_F(SettingPathTest, SetupFailsOnABadLine) {
  // The second line has neither = nor :, so parsing fails and Setup returns before anything is
  // mapped into DatabaseSetting.
  place("app.ini", "[database]\ndatabase\nHost = h\n");
  EXPECT_EQ(setting::Setup(root_).text(), "key-value delimiter not found: database\n");
}

}  // namespace
}  // namespace feedbridge::setting
