// Runs of the built executable: start-up paths, the dispatcher and getstate.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <sstream>

#include "app/version.h"
#include "db_util.h"

namespace feedbridge::test {
namespace {

const char kUsage[] =
    "[E]  参数输入错误：例 ： feedbridge.exe -a getData -p d:\\202101011getData.txt -d "
    "2021-01-01\n";
const char kBadDate[] = "[E]  日期格式错误 例 ： 2021-01-01\n";

class FrontendTest : public ::testing::Test {
 protected:
  void SetUp() override { resetDatabase(false); }
  BridgeDir bridge_;
};

TEST_F(FrontendTest, NoWordsLogsUsageOnlyAndAHelpWordListsTheActions) {
  // Before the settings are read: help works where app.ini is missing.
  unlink((bridge_.path() + "app.ini").c_str());
  RunResult r = bridge_.run({});
  EXPECT_EQ(kUsage, normalizeLog(r.out));
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  // The names that an unknown action's error lists are the ones the help
  // text explains, one line each, in the same order.
  const std::vector<std::string> actions = {"getdata",        "getdatamix",   "getdataresi",
                                            "senddatarecipe", "senddatafeed", "feedgdailycost",
                                            "getstate",       "check"};
  for (const char* word : {"-h", "--help", "/?"}) {
    r = bridge_.run({word});
    EXPECT_EQ("", r.err) << word;
    EXPECT_EQ(0, r.status) << word;
    const std::string log = normalizeLog(r.out);
    ASSERT_EQ(0u, log.rfind(kUsage, 0)) << word << "\n" << log;
    std::istringstream rest(log.substr(sizeof(kUsage) - 1));
    std::string line;
    std::getline(rest, line);
    EXPECT_EQ(0u, line.rfind("actions (-a)", 0)) << line;
    for (const std::string& action : actions) {
      ASSERT_TRUE(std::getline(rest, line)) << word << ": no line for " << action;
      std::smatch m;
      EXPECT_TRUE(std::regex_match(line, m, std::regex(R"(  ([a-z]+) +([a-z].*\.))")) &&
                  m[1] == action)
          << word << ": " << line;
    }
    ASSERT_TRUE(std::getline(rest, line));
    EXPECT_EQ("feedbridge --version shows the version.", line);
    EXPECT_FALSE(std::getline(rest, line)) << line;
  }
}

TEST_F(FrontendTest, VersionNeedsNoSettings) {
  // Neither a missing nor a broken app.ini stands in the way.
  for (bool broken : {false, true}) {
    if (broken) {
      bridge_.writeIni("this line breaks the settings file\n");
    } else {
      unlink((bridge_.path() + "app.ini").c_str());
    }
    RunResult r = bridge_.run({"--version"});
    EXPECT_EQ(std::string("feedbridge ") + app::kVersion + "\n", r.out) << broken;
    EXPECT_EQ("", r.err) << broken;
    EXPECT_EQ(0, r.status) << broken;
  }
}

TEST_F(FrontendTest, LogLineLayoutIsExact) {
  RunResult r = bridge_.run({"-d", "2021-13-01"});
  // 23-character time, a blank, the tag wrapped in ESC[1;31m and ESC[0m.
  ASSERT_GE(r.out.size(), 24u);
  EXPECT_EQ(' ', r.out[23]);
  EXPECT_EQ("\x1b[1;31m[E]\x1b[0m  日期格式错误 例 ： 2021-01-01\n", r.out.substr(24));
}

// Which dates are refused is CheckDateTest's; here, that a refused one
// from the command line, as given, stops the run before the settings.
TEST_F(FrontendTest, BadDatesStopBeforeTheSettings) {
  bridge_.writeIni("this line breaks the settings file\n");
  for (const char* date : {"2021-02-29", "2021-01-05\t", "0000-02-29"}) {
    RunResult r = bridge_.run({"-a", "getstate", "-d", date});
    EXPECT_EQ(kBadDate, normalizeLog(r.out)) << date;
    EXPECT_EQ("", r.err) << date;
    EXPECT_EQ(0, r.status) << date;
  }
}

TEST_F(FrontendTest, UnknownOrMissingActionFails) {
  static const struct {
    std::vector<std::string> words;
    const char* action;  // as the message quotes it
  } kCases[] = {
      {{"hello"}, ""},
      {{"-a", "getdat"}, "getdat"},
      {{"-a", ""}, ""},
      {{"-a"}, ""},
      {{"-d", "2020-02-29", "-a", "GETSTATEX"}, "getstatex"},
      {{"-a", " getstate x"}, "getstate x"},
      // No line of its own, such as a result line, from the command line.
      {{"-a", "zz\n1\r\nqq\x1b"}, "zz\\n1\\r\\nqq\\x1b"},
  };
  for (const auto& c : kCases) {
    RunResult r = bridge_.run(c.words);
    std::string log = normalizeLog(r.out);
    EXPECT_EQ(0, r.status) << c.words[0];
    EXPECT_EQ("", r.err) << c.words[0];
    std::string error = std::string("unknown action \"") + c.action +
                        "\"; the actions are getdata, getdatamix, getdataresi, senddatarecipe, "
                        "senddatafeed, feedgdailycost, getstate";
    // The list ends with whatever actions follow getstate in the table.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(log, m, std::regex(R"(\[E\]  (.*)\n\[E\]  fail (.*)\n)"))) << log;
    EXPECT_EQ(m[1].str(), m[2].str()) << log;
    EXPECT_EQ(0u, m[1].str().rfind(error, 0)) << log;
  }
}

TEST_F(FrontendTest, UnknownActionStillReadsTheSettings) {
  unlink((bridge_.path() + "app.ini").c_str());
  RunResult r = bridge_.run({"-a", "getdat"});
  EXPECT_EQ("", r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find(" setting.Setup, fail to parse 'conf/app.ini': open "))
      << r.err;
}

TEST_F(FrontendTest, MissingSettingsFileIsFatal) {
  unlink((bridge_.path() + "app.ini").c_str());
  RunResult r = bridge_.run({"-a", "getstate"});
  EXPECT_EQ("", r.out);
  EXPECT_EQ(1, r.status);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      r.err, m,
      std::regex(
          R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} setting\.Setup, fail to parse 'conf/app\.ini': open (.*)app\.ini: no such file or directory\n)")))
      << r.err;
}

TEST_F(FrontendTest, BrokenSettingsLineIsFatal) {
  bridge_.writeIni("[database]\ndatabase\n");
  RunResult r = bridge_.run({"-a", "getstate"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos,
            r.err.find(" setting.Setup, fail to parse 'conf/app.ini': key-value delimiter not "
                       "found: database\n"))
      << r.err;
}

TEST_F(FrontendTest, RunawaySettingReferenceIsFatal) {
  bridge_.writeIni("x = %(x)s%(x)s\n" + BridgeDir::iniFor("FarmCode = F-%(x)s\n"));
  RunResult r = bridge_.run({"-a", "getdata", "-p", bridge_.path() + "out.xml"});
  EXPECT_EQ("", r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} setting\.Setup, fail to parse )"
                        R"('conf/app\.ini': the value of key "FarmCode" in section "database" )"
                        R"(grows beyond 64 MiB as its references are replaced\n)")))
      << r.err;
  EXPECT_NE(0, access((bridge_.path() + "out.xml").c_str(), F_OK));
}

// A path that the action cannot use fails the run before any statement
// (the SQL log would show one), and opening it never waits: imports read
// files only, not a named pipe, a device or a socket; an export to a named
// pipe that no one reads fails at once.
TEST_F(FrontendTest, PathChecks) {
  BridgeDir bridge("FarmCode = F01\nShowSqllog = true\n");
  const std::string dir = bridge.path();
  ASSERT_EQ(0, mkfifo((dir + "pipe").c_str(), 0644));
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_LE(0, s);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock = dir + "sock";
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  static const struct {
    std::vector<std::string> words;
    std::string error;  // the path check's error, its line the run's only one
  } kCases[] = {
      {{"-a", "getdata", "-p", "/nonexistent-dir/out.xml"},
       "open /nonexistent-dir/out.xml: no such file or directory"},
      {{"-a", "senddatafeed"}, "输入的路径不存在"},
      {{"-a", "feedgdailycost", "-p", dir + "Missing.XML"},
       "open " + dir + "Missing.XML: no such file or directory"},
      {{"-a", "senddatafeed", "-p", dir + "pipe"},
       "open " + dir + "pipe: is a named pipe, not a file"},
      {{"-a", "feedgdailycost", "-p", "/dev/zero"}, "open /dev/zero: is a device, not a file"},
      {{"-a", "senddatarecipe", "-p", sock}, "open " + sock + ": no such device or address"},
      {{"-a", "getdatamix", "-p", dir + "pipe"}, "open " + dir + "pipe: no such device or address"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"-d", "2021-01-05"});
    RunResult r = bridge.run(words);
    // An open error follows the message of a path that cannot be used.
    const std::string line =
        c.error.starts_with("open ") ? "输入的保存路径不存在，请核对 " + c.error : c.error;
    EXPECT_EQ("[E]  " + line + "\n", normalizeLog(r.out)) << c.words[1];
  }
  ::close(s);
}

// An app.ini saved as UTF-16, as Windows editors offer it ("Unicode"): every
// action ends with a fatal line that says so and how to mend it; the check
// reads the file all the same and reports it among its findings.
TEST_F(FrontendTest, SettingsSavedAsUtf16) {
  const std::string ini = BridgeDir::iniFor("FarmCode = F01\n");
  auto utf16 = [&ini](bool little, const std::string& mark) {
    std::string bytes = mark;
    for (char c : ini) {
      bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
  };
  static const struct {
    const char* name;
    bool little;
    const char* mark;
  } kCases[] = {
      {"little-endian with a byte order mark", true, "\xFF\xFE"},
      {"big-endian with a byte order mark", false, "\xFE\xFF"},
      {"little-endian without a mark", true, ""},
      {"big-endian without a mark", false, ""},
  };
  for (const auto& c : kCases) {
    bridge_.writeIni(utf16(c.little, c.mark));
    RunResult r = bridge_.run({"-a", "getdata", "-p", bridge_.path() + "out.xml"});
    EXPECT_EQ(1, r.status) << c.name;
    EXPECT_EQ("", r.out) << c.name;
    EXPECT_TRUE(r.err.ends_with(
        " setting.Setup, fail to parse 'conf/app.ini': the file is saved as UTF-16 "
        "(\"Unicode\"), which the bridge does not read: save it again with the encoding UTF-8\n"))
        << c.name << ": " << r.err;

    r = bridge_.run({"-a", "check"});
    const std::string log = normalizeLog(r.out);
    EXPECT_EQ(0, r.status) << c.name;
    EXPECT_NE(std::string::npos, log.find("\nFarmCode: F01\n")) << c.name << "\n" << log;
    EXPECT_NE(std::string::npos, log.find("\nserver: reached, login accepted\n")) << c.name << "\n"
                                                                                  << log;
    EXPECT_NE(std::string::npos, log.find("[E]  app.ini is saved as UTF-16")) << c.name << "\n"
                                                                              << log;
    EXPECT_EQ(0, resultLines(log)) << c.name << "\n" << log;
  }
}

// A FarmCode that is not UTF-8 (an app.ini saved in a code page) would reach
// every exported file garbled: the exports fail before anything is written,
// naming the key and the mend.
TEST_F(FrontendTest, FarmCodeThatIsNotUtf8FailsTheExports) {
  bridge_.writeIni(
      BridgeDir::iniFor("FarmCode = \xC4\xC1"
                        "01\n"));
  const std::string error =
      "FarmCode in app.ini is not valid UTF-8, and every export writes it into its file: save "
      "app.ini again with the encoding UTF-8";
  for (const char* action : {"getdata", "getdatamix", "getdataresi"}) {
    const std::string out = bridge_.path() + action + ".xml";
    RunResult r = bridge_.run({"-a", action, "-p", out, "-d", "2021-01-05"});
    EXPECT_EQ("[E]  " + error + "\n[E]  fail " + error + "\n", normalizeLog(r.out)) << action;
    EXPECT_NE(0, access(out.c_str(), F_OK)) << action;
  }
}

TEST_F(FrontendTest, ExportWithoutPathUsesTheExecutableDirectory) {
  writeFile(bridge_.path() + "getdataresi2021/01/05", "");  // a directory that is not there
  RunResult r = bridge_.run({"-A", "GETDATARESI", "-D", "2021-01-05"});
  EXPECT_EQ(0, access((bridge_.path() + "getdataresi2021-01-05").c_str(), F_OK)) << r.out;
}

TEST_F(FrontendTest, LaterArgumentWins) {
  RunResult r = bridge_.run({"-a", "getdata", "-a", "getstate"});
  EXPECT_EQ("1\n", r.out);
  EXPECT_EQ("vdlFeedName", sqlValue("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                    "TABLE_SCHEMA='feedhall2' AND TABLE_NAME='feed' AND "
                                    "COLUMN_NAME='vdlFeedName'"));
}

int mappingColumnCount() {
  return std::stoi(sqlValue(
      "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='feedhall2' AND "
      "COLUMN_NAME IN ('vdlFeedName','vdlFeedpName','feedtempletCode','vdlFeedtempletName')"));
}

TEST_F(FrontendTest, GetstateReportsAServerItCannotReach) {
  for (std::string ini : {std::string("[database]\nHost = 127.0.0.77\nUser = x\nPassword = y\n"),
                          BridgeDir::iniFor("").replace(BridgeDir::iniFor("").find("Password"), 8,
                                                        "Password = `wrong`\n#")}) {
    bridge_.writeIni(ini);
    RunResult r = bridge_.run({"-a", "getstate"});
    std::string log = normalizeLog(r.out);
    EXPECT_EQ(0u, log.rfind("[E]  fail ", 0)) << log;
    EXPECT_EQ(std::string::npos, log.find("\n1\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("wrong")) << "password leaked: " << log;
    EXPECT_EQ(0, mappingColumnCount());
  }
}

}  // namespace
}  // namespace feedbridge::test
