// Faults and hostile input, end to end with the built executable: a server
// that is down, refuses the login or lacks the database, a table or the
// procedure; a target that cannot be written; values meant to break out of
// their statement. A connection that breaks in the middle of a run is
// connection_cut_test's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "db_util.h"

namespace feedbridge::test {
namespace {

// Each test gets a fresh database and its own bridge directory, puts the fault in place through
// the settings, the SQL helpers or an input file, then runs the executable once per case. It
// judges the run by its log after normalizeLog and by what is left in the tables or at the target
// path. Most logs are compared whole, so an extra line, such as a result line "1" after a failure,
// fails the test as well.
const char kDate[] = "2021-01-05";

// A pen group document with `count` records named "<prefix><n>".
std::string penGroupDocument(int count, const std::string& prefix) {
  // The prefix goes in unescaped, so it must hold no XML markup. The remainder keeps the cow
  // amount within 0 to 89 however large the count is: record 95 gets 5. A count of 0 gives a
  // document without records.
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML><Head/>\n";
  for (int i = 0; i < count; ++i) {
    doc += "<Record><FarmCode>F01</FarmCode><Group_Name>" + prefix + std::to_string(i) +
           "</Group_Name><RealCowAmount>" + std::to_string(i % 90) + "</RealCowAmount></Record>\n";
  }
  return doc + "</DataXML>";
}

class FaultTest : public ::testing::Test {
 protected:
  // Runs before every test, which is what lets single tests drop tables or the whole database.
  void SetUp() override { resetDatabase(true); }

  RunResult run(const std::vector<std::string>& words) { return bridge_.run(words); }

  BridgeDir bridge_;
};

TEST_F(FaultTest, EveryActionReportsAServerThatIsDown) {
  bridge_.writeIni("[database]\nHost = 127.0.0.77\nUser = u\nPassword = `p#1`\nFarmCode = F01\n");
  // Paths are built by plain concatenation here, which relies on path() ending in a slash.
  std::string in = bridge_.path() + "in.xml";
  writeFile(in, penGroupDocument(1, "P"));
  struct {
    std::string action;
    std::string firstLine;  // the first log line, up to the connect error
    int times;              // how often that line appears
  } cases[] = {
      {"getdata", "[E]  err ", 2},
      {"getdatamix", "[E]  err ", 1},
      {"getdataresi", "[E]  select downloadedplan err ", 1},
      {"senddatafeed", "[E]  begin err ", 1},
      {"senddatarecipe", "[E]  begin err ", 1},
      {"feedgdailycost", "[E]  begin err ", 1},
      {"getstate", "[E]  fail ", 1},
  };
  for (const auto& c : cases) {
    std::string out = bridge_.path() + c.action + ".xml";
    // A prefix test, true for getdata, getdatamix and getdataresi. These get a target path of
    // their own; the other actions, getstate included, are given the input document.
    bool exports = c.action.rfind("getdata", 0) == 0;
    // Yesterday's file at the path stays as it was.
    if (exports) writeFile(out, "the file of an earlier run");
    RunResult r = run({"-a", c.action, "-p", exports ? out : in, "-d", kDate});
    std::string log = normalizeLog(r.out);
    EXPECT_EQ(0, r.status) << c.action;
    // rfind with position 0 matches at the start of the log only, so the connect error has to be
    // the first thing logged.
    EXPECT_EQ(0u, log.rfind(c.firstLine, 0)) << c.action << "\n" << log;
    EXPECT_NE(std::string::npos, log.find("127.0.0.77")) << log;
    EXPECT_EQ(std::string::npos, log.find("p#1")) << "password in the log: " << log;
    // Reported as failed: a "fail" line last, and no result line at all.
    EXPECT_NE(std::string::npos, ("\n" + log).find("\n[E]  fail ")) << c.action << "\n" << log;
    // The newline put in front lets the search find a result line even where it is the first line
    // of the log.
    EXPECT_EQ(std::string::npos, ("\n" + log).find("\n1\n")) << c.action << "\n" << log;
    if (exports) {
      EXPECT_EQ("the file of an earlier run", readFile(out)) << c.action;
      // The line is taken with its newline. For getdata, a first line of n bytes means that the
      // first 2n bytes of the log must be that line twice, with nothing in between.
      std::string line = log.substr(0, log.find('\n') + 1);
      EXPECT_EQ(c.times == 2 ? line + line : line,
                log.substr(0, line.size() * static_cast<size_t>(c.times)))
          << c.action;
    }
  }
}

TEST_F(FaultTest, RefusedLoginAndMissingDatabase) {
  std::string ini = BridgeDir::iniFor("FarmCode = F01\n");
  // Only the password changes, so the server is still reached and it is the login that fails.
  bridge_.writeIni(std::regex_replace(ini, std::regex("Password = `[^`]*`"), "Password = `nope`"));
  RunResult r = run({"-a", "getdataresi", "-p", bridge_.path() + "out.xml", "-d", kDate});
  // User and host in the server's message depend on the test setup, so any quoted names are
  // accepted.
  EXPECT_TRUE(std::regex_match(normalizeLog(r.out),
                               std::regex("\\[E\\]  select downloadedplan err Error 1045: Access "
                                          "denied for user '[^']+'@'[^']+' \\(using password: "
                                          "YES\\) 0\n\\[E\\]  fail Error 1045: [^\n]*\n")))
      << r.out;

  // The working login comes back first; otherwise the run would stop at error 1045 and never get
  // as far as the missing database.
  bridge_.writeIni(ini);
  sqlExec("DROP DATABASE feedhall2");
  writeFile(bridge_.path() + "in.xml", penGroupDocument(2, "P"));
  r = run({"-a", "feedgdailycost", "-p", bridge_.path() + "in.xml", "-d", kDate});
  std::string unknown = "Error 1049: Unknown database 'feedhall2'";
  EXPECT_EQ("[E]  begin err " + unknown + "\n[E]  fail " + unknown + "\n", normalizeLog(r.out));
  // Puts the dropped database back, so that nothing run later meets a server without it.
  resetDatabase(true);
}

TEST_F(FaultTest, DroppedStagingTableFailsTheImport) {
  sqlExec("DROP TABLE vdl_senddatafeed");
  writeFile(bridge_.path() + "in.xml",
            "<DataXML><Record><FeedCode>F9</FeedCode><FeedName>Oats</FeedName></Record></DataXML>");
  RunResult r = run({"-a", "senddatafeed", "-p", bridge_.path() + "in.xml", "-d", kDate});
  std::string missing = "Error 1146: Table 'feedhall2.vdl_senddatafeed' doesn't exist";
  // The same error comes from three statements in turn: the import goes on after a failed delete
  // and a failed insert, and still ends as failed.
  EXPECT_EQ("[E]  delete err " + missing + "\n[E]  insert err " + missing +
                "\n[E]  call vdl_synfeeddata err " + missing + "\n[E]  __error: " + missing +
                "\n[E]  fail " + missing + "\n",
            normalizeLog(r.out));
  EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM feed"));
}

TEST_F(FaultTest, ExportToATargetThatCannotBeWritten) {
  // A regular file, used below as if it were a directory; its content is checked at the end.
  writeFile(bridge_.path() + "file", "x");
  std::vector<std::pair<std::string, std::string>> cases = {
      {bridge_.path() + "file/out.xml", "not a directory"},
      {bridge_.path(), "is a directory"},
  };
  // Root writes into any directory, whatever its mode.
  if (geteuid() != 0) {
    std::string dir = bridge_.path() + "readonly/";
    // Mode 0555 leaves out the write bit for everyone, the owner included.
    mkdir(dir.c_str(), 0555);
    cases.emplace_back(dir + "out.xml", "permission denied");
  }
  for (const auto& [target, reason] : cases) {
    RunResult r = run({"-a", "getdata", "-p", target, "-d", kDate});
    const std::string error = "open " + target + ": " + reason;
    // This one line is the whole log: no separate "fail" line follows it.
    EXPECT_EQ("[E]  输入的保存路径不存在，请核对 " + error + "\n", normalizeLog(r.out)) << target;
  }
  // Holds for root too: the directory is not created then, so the path cannot exist.
  EXPECT_NE(0, access((bridge_.path() + "readonly/out.xml").c_str(), F_OK));
  EXPECT_EQ("x", readFile(bridge_.path() + "file"));
}

TEST_F(FaultTest, HostileValuesAreStagedAsPlainText) {
  // A row that the injected DELETE would remove, and the one that the pen count below starts from.
  sqlExec("INSERT INTO feedp (BNAME, softCowCount) VALUES ('Barn', 1)");
  const std::string hostile[] = {
      "'); DROP TABLE feed; --",
      "x\\'; DELETE FROM feedp; #",
      "a;b;c",
      "\"quoted\" and `ticked`",
      "back\\\\slash\\",
      "tab\tand\nline",
      "中文 Ünïcödé 🐄",
      std::string(50, 'w'),
  };
  std::string doc = "<DataXML>";
  for (const std::string& v : hostile) {
    // The ampersand has to be replaced first; after "<" it would turn "&lt;" into "&amp;lt;", and
    // the staged text would differ.
    std::string escaped = std::regex_replace(v, std::regex("&"), "&amp;");
    escaped = std::regex_replace(escaped, std::regex("<"), "&lt;");
    doc += "<Record><Group_Name>" + escaped + "</Group_Name><Remark>" + escaped +
           "</Remark><RealCowAmount>3</RealCowAmount></Record>";
  }
  // Too long for its column: the server refuses this one record.
  doc += "<Record><Group_Name>" + std::string(51, 'L') + "</Group_Name></Record></DataXML>";
  writeFile(bridge_.path() + "in.xml", doc);
  RunResult r = run({"-a", "feedgdailycost", "-p", bridge_.path() + "in.xml", "-d", kDate});
  // The name of 51 letters is refused while the one of 50 fits. One refused record is logged but
  // does not fail the run, which still ends with the result line.
  EXPECT_EQ("[E]  insert err Error 1406: Data too long for column 'Group_Name' at row 1\n1\n",
            normalizeLog(r.out));
  auto staged = sqlRows("SELECT Group_Name, Remark FROM vdl_feedgdailycost ORDER BY id");
  // Stops the test on a wrong count, since the loop below uses the row number as index into both
  // lists. Ordering by id gives the rows in document order.
  ASSERT_EQ(std::size(hostile), staged.size());
  for (size_t i = 0; i < staged.size(); ++i) {
    EXPECT_EQ(hostile[i], staged[i][0]);
    EXPECT_EQ(hostile[i], staged[i][1]);
  }
  // Only what the merges do: one new pen per staged name, the old pen kept.
  EXPECT_EQ(std::to_string(std::size(hostile) + 1), sqlValue("SELECT COUNT(*) FROM feedp"));
  EXPECT_EQ("1", sqlValue("SELECT COUNT(*) FROM feedp WHERE BNAME = 'Barn'"));
  EXPECT_EQ("1", sqlValue("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                          "TABLE_SCHEMA = 'feedhall2' AND TABLE_NAME = 'feed'"));
}

TEST_F(FaultTest, BytesXmlCannotCarryStopTheReader) {
  struct {
    // The literals are split after \x01 and \xff because "b" is a hex digit too and would
    // otherwise be read as part of the escape.
    std::string body;
    std::string error;
  } cases[] = {
      {"<Record><Group_Name>a\x01"
       "b</Group_Name></Record>",
       "XML syntax error on line 1: illegal character code U+0001"},
      {"<Record><Group_Name>a&#1;b</Group_Name></Record>",
       "XML syntax error on line 1: illegal character code U+0001"},
      {"<Record><Group_Name>a\xff"
       "b</Group_Name></Record>",
       "XML syntax error on line 1: invalid UTF-8"},
  };
  for (const auto& c : cases) {
    // Each case needs empty tables, or rows staged by an earlier one would show up in the count
    // below.
    resetDatabase(true);
    writeFile(bridge_.path() + "in.xml",
              "<DataXML><Record><Group_Name>ok</Group_Name></Record>" + c.body + "</DataXML>");
    RunResult r = run({"-a", "feedgdailycost", "-p", bridge_.path() + "in.xml", "-d", kDate});
    std::string log = normalizeLog(r.out);
    // Compares the start only; what the log prints after "DataXML} " is left open.
    EXPECT_EQ(0u, log.rfind("[E]  xml.Unmarshal err " + c.error + " {{ DataXML} ", 0)) << log;
    // The record before the bad bytes is not imported either.
    EXPECT_NE(std::string::npos, log.find("\n[E]  fail " + c.error + "\n")) << log;
    EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM vdl_feedgdailycost"));
  }
}

}  // namespace
}  // namespace feedbridge::test
