// What the log shows of values that reach it from outside: control
// characters escaped, so that no value can put a line of its own on the
// output, and the password of app.ini masked where it stands, and nowhere
// else.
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
// it among the statement's arguments: both show it escaped. A value that
// happens to equal the password is a record's value, not the password, and
// shows as it is. The run fails (the procedure is gone), so no line may read
// as the result.
TEST(LogValuesTest, ServerErrorsAndSqlLogShowValuesEscaped) {
  const std::string password = testDbPassword();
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
      {"a value equal to the password", password, password, password},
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
    EXPECT_EQ(std::string::npos, out.find(kSecretMask)) << c.name << "\n" << out;
    EXPECT_NE(std::string::npos, out.find("[E]  fail ")) << c.name << "\n" << out;
  }
}

// The mask stands where the password is, not wherever its text occurs: the
// server's texts around a refused login show as the server wrote them, the
// user name included, while every line of app.ini that holds the password,
// or a key it refers to, is masked.
TEST(LogValuesTest, MaskStandsWhereThePasswordIs) {
  static const struct {
    const char* name;
    std::string ini;     // after Host
    const char* shown;   // on standard output or standard error
    const char* hidden;  // never shown
  } kCases[] = {
      {"password equal to a word of the server's text", "User = farm\nPassword = password\n",
       "(using password: YES) 0\n", "******"},
      {"password equal to the user name", "User = farmer9\nPassword = farmer9\n",
       "Access denied for user 'farmer9'@", "******"},
      {"password cut at a comment", "User = farm\nPassword = pass#word99\n",
       "(using password: YES) 0\n", "******"},
      {"default key that the password refers to",
       "User = farm\nPassword = %(pw)s\n[DEFAULT]\npw = `Zq7-secret\n",
       "missing closing key quote from '`******\\n' to ''\n", "Zq7-secret"},
  };
  for (const auto& c : kCases) {
    BridgeDir bridge;
    bridge.writeIni("[database]\nHost = " + testDbHost() + "\n" + c.ini + "FarmCode = F01\n");
    RunResult r = bridge.run({"-a", "getdata", "-p", bridge.path() + "out.xml"});
    const std::string all = normalizeLog(r.out) + r.err;
    EXPECT_NE(std::string::npos, all.find(c.shown)) << c.name << "\n" << all;
    EXPECT_EQ(std::string::npos, all.find(c.hidden)) << c.name << "\n" << all;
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

// The check prints settings values and the server's texts: values too, so
// a User or FarmCode over several lines (backticks) puts no line of its own,
// such as a result line, on the output, not even inside the server's
// refusal that quotes the user.
TEST(LogValuesTest, CheckShowsSettingsAndServerTextsAsValues) {
  BridgeDir bridge;
  bridge.writeIni("[database]\nHost = " + testDbHost() +
                  "\nUser = `farm\n1\nx`\nPassword = wrong-4711\nFarmCode = `F01\r\n1`\n");
  RunResult r = bridge.run({"-a", "check"});
  const std::string out = normalizeLog(r.out);
  EXPECT_EQ(0, resultLines(out)) << out;
  EXPECT_NE(std::string::npos, out.find("\nUser: farm\\n1\\nx\n")) << out;
  EXPECT_NE(std::string::npos, out.find("\nFarmCode: F01\\r\\n1\n")) << out;
  EXPECT_NE(std::string::npos, out.find("Access denied for user 'farm\\n1\\nx'@")) << out;
  EXPECT_NE(std::string::npos, out.find("[E]  fail ")) << out;
}

}  // namespace
}  // namespace feedbridge::test
