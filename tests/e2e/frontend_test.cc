// Runs of the built executable: start-up paths, the dispatcher and getstate.
#include <gtest/gtest.h>
#include <unistd.h>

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

TEST_F(FrontendTest, BadDatesStopBeforeTheSettings) {
  bridge_.writeIni("this line breaks the settings file\n");
  for (const char* date : {"2021-1-5", "2021-02-29", "2021-13-01", "2021-01/05", "20210105",
                           "2021-01-05\t", "2021-00-10", "2021-04-31"}) {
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
    ASSERT_TRUE(std::regex_match(log, m, std::regex(R"(\[E\]  (.*)\n\[E\]  fail (.*)\n)")))
        << log;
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

TEST_F(FrontendTest, ExportPathChecks) {
  RunResult r =
      bridge_.run({"-a", "getdata", "-p", "/nonexistent-dir/out.xml", "-d", "2021-01-05"});
  EXPECT_EQ(
      "[E]  输入的保存路径不存在，请核对 open /nonexistent-dir/out.xml: no such file or "
      "directory\n",
      normalizeLog(r.out));

  r = bridge_.run({"-a", "senddatafeed", "-d", "2021-01-05"});
  EXPECT_EQ("[E]  输入的路径不存在\n", normalizeLog(r.out));

  r = bridge_.run({"-a", "feedgdailycost", "-p", bridge_.path() + "Missing.XML"});
  EXPECT_EQ("[E]  输入的保存路径不存在，请核对 open " + bridge_.path() +
                "Missing.XML: no such file or directory\n",
            normalizeLog(r.out));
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
