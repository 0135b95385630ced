// What the log shows of values that reach it from outside: control
// characters escaped, so that no value can put a line of its own on the
// output, and the password of app.ini masked wherever it would show.
#include <gtest/gtest.h>

#include <string>

#include "db_util.h"
#include "platform/log.h"
#include "server_kind.h"

namespace feedbridge::test {
namespace {

// A feed list of one record whose DStatus, a number column, is `status`
// (written as the file holds it).
std::string feedListWithStatus(const std::string& status) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML>\n"
         "  <Head><SystemCode>Velora</SystemCode><Type>Feed</Type><FarmCode>F01</FarmCode>"
         "<DataNum>1</DataNum></Head>\n"
         "  <Record><FarmCode>F01</FarmCode><FeedCode>C1</FeedCode><FeedName>Hay</FeedName>"
         "<DStatus>" +
         status + "</DStatus></Record>\n</DataXML>\n";
}

// The server quotes the refused value in its error, and the SQL log lists
// it among the statement's arguments: both show it escaped and masked. The
// run fails (the procedure is gone), so no line may read as the result.
TEST(LogValuesTest, ServerErrorsAndSqlLogShowValuesEscapedAndMasked) {
  const std::string password = testDbPassword();
  if (password.size() < kMinMaskedSecretSize) GTEST_SKIP() << "the test login's password is short";
  static const struct {
    const char* name;
    std::string status;  // as written in the file
    std::string shown;   // the value as the log lines show it
    // MySQL writes control characters of a value into its error text as
    // \xHH itself; MariaDB sends them as they are and the log escapes them.
    std::string shownInMysqlError;
  } kCases[] = {
      {"line breaks", "x&#10;1&#10;", "x\\n1\\n", "x\\x0A1\\x0A"},
      {"carriage return and tab", "x&#13;1&#9;2", "x\\r1\\t2", "x\\x0D1\\x092"},
      {"the password", password, std::string(kSecretMask), std::string(kSecretMask)},
  };
  for (const auto& c : kCases) {
    resetDatabase(true);
    sqlExec("DROP PROCEDURE vdl_synfeeddata");
    BridgeDir bridge("FarmCode = F01\nShowSqllog = true\n");
    writeFile(bridge.path() + "feeds.xml", feedListWithStatus(c.status));
    RunResult r = bridge.run({"-a", "senddatafeed", "-p", bridge.path() + "feeds.xml"});
    const std::string out = normalizeLog(r.out);

    EXPECT_EQ(0, resultLines(out)) << c.name << "\n" << out;
    EXPECT_NE(std::string::npos,
              out.find("[E]  insert err Error 1366: Incorrect integer value: '" +
                       byServer(c.shown, c.shownInMysqlError) + "' for column " +
                       columnInMessage("vdl_senddatafeed", "DStatus") + " at row 1\n"))
        << c.name << "\n"
        << out;
    EXPECT_NE(std::string::npos, out.find(" " + c.shown + " ")) << c.name << ": SQL log\n" << out;
    EXPECT_EQ(std::string::npos, out.find(password)) << c.name << "\n" << out;
    EXPECT_NE(std::string::npos, out.find("[E]  fail ")) << c.name << "\n" << out;
  }
}

// Lines of app.ini that hold the password never show it: not in the fatal
// line of a line the reader refuses, nor in the check's line on a key name
// that a ":" inside the password cut off.
TEST(LogValuesTest, SettingsLinesNeverShowThePassword) {
  static const struct {
    const char* name;
    const char* passwordLine;
    const char* action;
    const char* shown;  // on standard output or standard error
  } kCases[] = {
      {"line without delimiter", "Password Zq7-secret-Wv2\n", "getdata",
       "setting.Setup, fail to parse 'conf/app.ini': key-value delimiter not found: "
       "Password ******\n"},
      {"quoted value left open", "Password = `Zq7-secret\nWv2\n", "getdata",
       "setting.Setup, fail to parse 'conf/app.ini': missing closing key quote from "
       "'`******\\n' to ''\n"},
      {"password cut into a key name", "Password Zq7-secret:Wv2\n", "check",
       "the key Password ****** is not one the bridge reads"},
  };
  for (const auto& c : kCases) {
    BridgeDir bridge;
    bridge.writeIni("[database]\nHost = " + testDbHost() + "\nUser = " + testDbUser() + "\n" +
                    c.passwordLine + "FarmCode = F01\n");
    RunResult r = bridge.run({"-a", c.action});
    const std::string all = r.out + r.err;
    EXPECT_NE(std::string::npos, all.find(c.shown)) << c.name << "\n" << all;
    EXPECT_EQ(std::string::npos, all.find("Zq7-secret")) << c.name << "\n" << all;
    EXPECT_EQ(std::string::npos, all.find("Wv2")) << c.name << "\n" << all;
  }
}

}  // namespace
}  // namespace feedbridge::test
