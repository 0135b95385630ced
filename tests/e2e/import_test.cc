// Runs of the three imports (senddatarecipe, senddatafeed, feedgdailycost)
// against the test server: the staged rows, the mixing system's tables, the
// log lines and the result line.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "db_util.h"
#include "imports/staging.h"
#include "server_kind.h"
#include "sql_log.h"

namespace feedbridge::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Passed to the bridge as -d. stageEarlierRows() and many expected rows spell the same date out as
// a literal, so a change here has to be made there too.
const char kDate[] = "2021-01-05";

// The recipe staging INSERT as its failure line carries it.
const char kRecipeInsertText[] =
    "INSERT INTO vdl_senddatarecipe (\n"
    "  getDate,getTime,FarmCode,RecipeCode,RecipeName,RecipeVersion,GroupTypeCode,GroupTypeName,"
    "RecipeType,FeedCode,FeedName,DryMatter,JiaobanTime,JiaobanOrder,BDWeight,BDTime,FeedWeight,"
    "FeedWeightRate,StartDate,LastAdjDate,FDate,DStatus,UserName,UserTrueName\n"
    " ) VALUES ( ?,NOW(),?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,? ) ";

// Yields the full path of an import fixture. The same path is printed in the "exchange file not
// imported" line, so tests that expect that line build it through this function as well.
std::string fixture(const std::string& name) {
  return std::string(FEEDBRIDGE_SOURCE_DIR) + "/tests/fixtures/imports/" + name;
}

// The local time now as YYYY-MM-DD HH:MM:SS, by the clock and zone that the
// bridge runs with.
std::string localNow() {
  // The result has fixed width and zero padding, from the year down to the second, so comparing
  // two such strings as text orders them by time. writtenDuringTheRun() depends on that. The 19
  // characters and the terminator fit easily into the 32 byte buffer.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Shared frame of the import tests. GoogleTest builds a new object for every test, so each one has
// its own BridgeDir and its own pair of run times. A test normally seeds rows with SQL, calls
// import(), compares the returned log as a whole and then reads the tables back.
class ImportTest : public ::testing::Test {
 protected:
  // Runs before each test, so triggers, dropped procedures and rows left by one test must not
  // reach the next. Tests that loop over cases which commit or create triggers call it again
  // themselves.
  void SetUp() override { resetDatabase(true); }

  // Runs `action` on a file (a fixture name, or a path starting with "/")
  // for the working date; returns the normalised standard output.
  std::string import(const std::string& action, const std::string& file) {
    // Files that a test writes itself are passed as bridge_.path() plus a name, and they are
    // recognised by the leading slash alone. Anything else is looked up among the fixtures.
    std::string path = file[0] == '/' ? file : fixture(file);
    // The two clock readings enclose the whole run, so a time that the bridge fills in itself must
    // lie between them. They have to stay directly around run() for the interval to remain narrow.
    startedAt_ = localNow();
    RunResult r = bridge_.run({"-a", action, "-p", path, "-d", kDate});
    endedAt_ = localNow();
    // A run that fails still writes its "fail" line to standard output, leaves standard error
    // empty and exits with 0. Both expectations therefore hold for failed imports too. A run ended
    // by an exception breaks them, and its test calls bridge_.run() directly.
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
    return normalizeLog(r.out);
  }

  // The only rows of the staging tables: one staged earlier for another date
  // and one for the working date, so a run shows what it deleted and kept.
  void stageEarlierRows() {
    // Clearing the tables first means that stagedKeys() shows exactly old4 and old5 until an
    // import runs. A successful import removes old5, which carries the working date, and must
    // leave old4. After a rollback both are there again.
    sqlExec(
        "DELETE FROM vdl_senddatarecipe; DELETE FROM vdl_senddatafeed;"
        "DELETE FROM vdl_feedgdailycost;"
        "INSERT INTO vdl_senddatarecipe (getDate,getTime,RecipeCode) VALUES "
        "('2021-01-04',NOW(),'old4'),('2021-01-05',NOW(),'old5');"
        "INSERT INTO vdl_senddatafeed (getDate,getTime,FeedCode) VALUES "
        "('2021-01-04',NOW(),'old4'),('2021-01-05',NOW(),'old5');"
        "INSERT INTO vdl_feedgdailycost (getDate,getTime,Group_Name) VALUES "
        "('2021-01-04',NOW(),'old4'),('2021-01-05',NOW(),'old5');");
  }

  // Whether `dateTime` is a local time of the last import() run, in the form
  // YYYY-MM-DD HH:MM:SS: what the run writes where a time is missing.
  bool writtenDuringTheRun(const std::string& dateTime) const {
    // The bounds are inclusive because the times have whole seconds: a run that starts and ends
    // within one second gives equal bounds. Text comparison suffices, since 09:59:59 sorts before
    // 10:00:00. The length check rejects a bare date or a value with fractions of a second.
    return dateTime.size() == 19 && startedAt_ <= dateTime && dateTime <= endedAt_;
  }

  // Tests append a file name directly to path(), without adding a separator. An ini written by a
  // test stays in force for its later runs, so loops that change the login write the ini for each
  // case.
  BridgeDir bridge_;
  // Both times are overwritten by every import() call, so they describe the latest run only. Check
  // filled-in times before importing again.
  std::string startedAt_;
  std::string endedAt_;
};

// The three imports and where each keeps its staged rows.
struct Action {
  // Given to the bridge after -a. Comparisons with literals wrap one side in std::string, because
  // comparing two const char pointers would compare addresses and not text.
  const char* name;
  const char* table;
  const char* key;  // a column that tells the staged rows apart
};
// The order is relied on: tests pick kActions[0] for recipes, kActions[1] for feeds and
// kActions[2] for pen groups. Append new entries at the end.
const Action kActions[] = {
    {"senddatarecipe", "vdl_senddatarecipe", "RecipeCode"},
    {"senddatafeed", "vdl_senddatafeed", "FeedCode"},
    {"feedgdailycost", "vdl_feedgdailycost", "Group_Name"},
};

// Lists every staged row of one import as date and key, sorted by both so that the result does not
// depend on the order of insertion. Straight after stageEarlierRows() it gives two rows, old4 and
// then old5.
Rows stagedKeys(const Action& a) {
  return sqlRows(std::string("SELECT DATE_FORMAT(getDate,'%Y-%m-%d'),") + a.key + " FROM " +
                 a.table + " ORDER BY getDate," + a.key);
}

// A pen group document of `count` records "Pen 1" to "Pen <count>"; the
// records numbered in `bad` carry a cow count that the server refuses.
std::string penGroupDocument(int count, const std::vector<int>& bad) {
  // Numbering starts at 1, in the records and in `bad` alike. A count of 0 gives a document
  // without records, and numbers in `bad` beyond the count have no effect.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML>\n";
  for (int i = 1; i <= count; ++i) {
    bool refused = std::find(bad.begin(), bad.end(), i) != bad.end();
    // The word "many" is what manyCows() expects in the server's message, so the two must change
    // together. The remainder keeps accepted counts below 90: record 89 carries 89, record 90
    // carries 0 and record 91 carries 1.
    xml += "  <Record><GDailyCostListID>" + std::to_string(i) +
           "</GDailyCostListID><Group_Name>Pen " + std::to_string(i) +
           "</Group_Name><RealCowAmount>" + (refused ? "many" : std::to_string(i % 90)) +
           "</RealCowAmount></Record>\n";
  }
  return xml + "</DataXML>";
}

// The log line for one refused record of penGroupDocument(). It says row 1 wherever the record
// stands in the document, because each record counts as a statement of its own. A test expecting
// three refusals repeats the line three times.
std::string manyCows() {
  return "[E]  insert err Error 1366: Incorrect integer value: 'many' for column " +
         columnInMessage("vdl_feedgdailycost", "RealCowAmount") + " at row 1\n";
}

// ---------------------------------------------------------------------------
// The frame

TEST_F(ImportTest, EmptyDocumentReplacesTheDatesRowsWithNothing) {
  for (const Action& a : kActions) {
    stageEarlierRows();
    EXPECT_EQ("1\n", import(a.name, "empty_document.xml")) << a.name;
    EXPECT_EQ((Rows{{"2021-01-04", "old4"}}), stagedKeys(a)) << a.name;
  }
}

// A document that cannot be read whole is not imported in part: nothing of
// it is staged, no merge runs, the date's staged rows stay as they were, and
// the run fails. The pen group import also logs the document as the reader
// left it.
TEST_F(ImportTest, DocumentThatCannotBeReadWholeIsRefused) {
  // What the pen group import shows of a document cut after one record that
  // holds a FarmCode only.
  const std::string kOneRecordForm = "{{ DataXML} {     } [{   F01" + std::string(24, ' ') + "}]}";
  // Little-endian UTF-16 made by hand: the byte order mark, then each ASCII character followed by
  // a zero byte. The bytes must stay in a std::string with its length, since a C string would end
  // at the first zero.
  std::string utf16 = "\xff\xfe";
  for (char c : std::string("<DataXML><Record><FarmCode>F01</FarmCode></Record></DataXML>")) {
    utf16 += c;
    utf16 += '\0';
  }
  // The text form when the reader did not get as far as accepting the root: the place of the
  // element name is empty and the record list has nothing in it. Compare kOneRecordForm, which
  // names DataXML.
  const std::string kNoRoot = "{{ } {     } []}";
  const struct {
    const char* name;
    std::string file;  // a fixture, or the bytes of a file when `bytes`
    bool bytes;
    std::string readError;  // empty: the file was read
    std::string error;      // the reader's
    std::string penForm;    // the text form the pen group import logs
  } kCases[] = {
      {"empty file", "empty_file.xml", false, "EOF",
       "XML syntax error on line 1: illegal character code U+0000", kNoRoot},
      {"wrong root", "wrong_root.xml", false, "", "expected element type <DataXML> but have <Data>",
       kNoRoot},
      {"cut in transfer", "pen_groups_cut.xml", false, "",
       "XML syntax error on line 7: expected attribute name in element",
       "{{ DataXML} {Velora   F01 3 } [{1" + std::string(8, ' ') + "Pen A 10" +
           std::string(18, ' ') + "} {" + std::string(8, ' ') + "Pen B 20" + std::string(18, ' ') +
           "}]}"},
      {"refused character reference",
       "<DataXML><Record><FarmCode>F01</FarmCode></Record>"
       "<Record><FarmCode>a&#1;b</FarmCode></Record></DataXML>",
       true, "", "XML syntax error on line 1: illegal character code U+0001", kOneRecordForm},
      {"character reference to a surrogate",
       "<DataXML><Record><FarmCode>F01</FarmCode></Record>"
       "<Record><FarmCode>a&#xD800;b</FarmCode></Record></DataXML>",
       true, "", "XML syntax error on line 1: illegal character code U+D800", kOneRecordForm},
      {"UTF-16", utf16, true, "", "XML syntax error on line 1: invalid UTF-8", kNoRoot},
      {"unknown encoding",
       "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n"
       "<DataXML><Record><FarmCode>F01</FarmCode></Record></DataXML>",
       true, "", "xml: encoding \"KOI8-R\" declared but Decoder.CharsetReader is nil", kNoRoot},
  };
  for (const auto& c : kCases) {
    // The file is written once per case and then read by all three imports, so no import may
    // change or remove it. The path is kept because it appears in the expected log.
    std::string path = c.bytes ? bridge_.path() + "refused.xml" : fixture(c.file);
    if (c.bytes) writeFile(path, c.file);
    for (const Action& a : kActions) {
      const bool pens = a.name == std::string("feedgdailycost");
      stageEarlierRows();
      // A template marked as deleted serves as a tripwire. The recipe import renames such
      // templates on every run, abcdef becoming abcd_del, so an unchanged name shows that its
      // merge statements were not executed.
      sqlExec(
          "DELETE FROM feedtemplet; INSERT INTO feedtemplet (TNAME,isDelete) VALUES "
          "('abcdef',1);");
      // A failure to read the file takes precedence over the XML error in the closing lines. For
      // the empty file the "not imported" and "fail" lines say EOF, while the pen group's
      // xml.Unmarshal line still carries the syntax error about U+0000.
      const std::string& error = c.readError.empty() ? c.error : c.readError;
      // Builds the whole expected log in the order of output. For the wrong root, the feed import
      // gives three lines: not imported, __error and fail. The pen group import also gives three,
      // but with xml.Unmarshal first and no __error line.
      std::string expected;
      if (!c.readError.empty()) expected += "[E]  f.Read err " + c.readError + "\n";
      if (pens) expected += "[E]  xml.Unmarshal err " + c.error + " " + c.penForm + "\n";
      expected += "[E]  exchange file not imported " + path + ": " + error + "\n";
      if (!pens) expected += "[E]  __error: " + error + "\n";
      expected += "[E]  fail " + error + "\n";
      EXPECT_EQ(expected, import(a.name, path)) << c.name << ", " << a.name;
      // The old5 row shows that the date's staged rows were not lost, neither through a delete
      // that stayed nor through a partial import.
      EXPECT_EQ((Rows{{"2021-01-04", "old4"}, {"2021-01-05", "old5"}}), stagedKeys(a))
          << c.name << ", " << a.name;
      EXPECT_EQ("abcdef", sqlValue("SELECT TNAME FROM feedtemplet")) << c.name << ", " << a.name;
      // Several cases have one readable record before the fault, so these two checks would catch a
      // pen or feed merged from that first part.
      EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM feedp")) << c.name << ", " << a.name;
      EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM feed")) << c.name << ", " << a.name;
    }
  }
}

// The log line of a refused pen group document includes the text form of what was read. With
// thousands of records that form would be huge, so the line has to stop at a limit while still
// showing the start of the document.
TEST_F(ImportTest, RefusedLargePenGroupFileLogsABoundedTextForm) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML>\n";
  for (int i = 1; i <= 3000; ++i) {
    xml += "  <Record><Group_Name>Pen " + std::to_string(i) + "</Group_Name></Record>\n";
  }
  // Half the size falls among the records, so the closing tag is missing and the reader fails
  // after having taken in many complete records.
  writeFile(bridge_.path() + "cut.xml", xml.substr(0, xml.size() / 2));
  std::string log = import("feedgdailycost", bridge_.path() + "cut.xml");
  const std::string head = "[E]  xml.Unmarshal err XML syntax error on line ";
  // Calling rfind with position 0 tests whether the log starts with the head. It is an ASSERT
  // because the code below takes the last 8 characters of the line, and substr would throw on a
  // line shorter than that.
  ASSERT_EQ(0u, log.rfind(head, 0)) << log.substr(0, 200);
  const std::string line = log.substr(0, log.find('\n'));
  // The limit is checked on the line as a whole, prefix and syntax error included, so it leaves
  // some room above the length of the text form itself.
  EXPECT_LT(line.size(), 4200u);
  // The marker "...(cut)" is 8 characters long, and it must be the very end of the line.
  EXPECT_EQ("...(cut)", line.substr(line.size() - 8));
  // Cutting takes away the tail, so the root element and the first pen must still be readable at
  // the front.
  EXPECT_NE(std::string::npos, line.find("{{ DataXML} {     } [{" + std::string(8, ' ') + "Pen 1 "))
      << line.substr(0, 200);
  // The leading line break proves that the fail line stands on its own after the shortened one and
  // was not swallowed by the cut.
  EXPECT_NE(std::string::npos, log.find("\n[E]  fail XML syntax error on line "));
  EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM vdl_feedgdailycost"));
}

// The first run replaces old5 with the fixture's pens. The second must replace those in turn, so
// exactly its own two pens remain beside old4 of the other date.
TEST_F(ImportTest, SecondRunOfTheSameDateLeavesOnlyItsRows) {
  stageEarlierRows();
  EXPECT_EQ("1\n", import("feedgdailycost", "pen_groups.xml"));
  writeFile(bridge_.path() + "pens.xml", penGroupDocument(2, {}));
  EXPECT_EQ("1\n", import("feedgdailycost", bridge_.path() + "pens.xml"));
  EXPECT_EQ((Rows{{"2021-01-04", "old4"}, {"2021-01-05", "Pen 1"}, {"2021-01-05", "Pen 2"}}),
            stagedKeys(kActions[2]));
}

TEST_F(ImportTest, WholeFileIsReadHoweverLarge) {
  // Well over 100000 bytes, with the last record at the very end.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML>\n";
  // With about 180 bytes per record, this makes a document of roughly 270000 bytes, so a reader
  // that stopped at a fixed buffer of 100000 bytes would lose more than half of the records.
  const int kRecords = 1500;
  for (int i = 1; i <= kRecords; ++i) {
    xml += "  <Record><GDailyCostListID>" + std::to_string(i) +
           "</GDailyCostListID><Group_Name>Pen " + std::to_string(i) +
           "</Group_Name><RealCowAmount>" + std::to_string(i % 90) + "</RealCowAmount><Remark>" +
           std::string(40, 'r') + "</Remark></Record>\n";
  }
  xml += "</DataXML>";
  // Keeps the test meaningful: if the records are ever made shorter or fewer, it stops here and
  // does not pass with a small file.
  ASSERT_GT(xml.size(), 100000u);
  writeFile(bridge_.path() + "large.xml", xml);
  EXPECT_EQ("1\n", import("feedgdailycost", bridge_.path() + "large.xml"));
  // The four values work together: the count and the range of ids show that nothing was dropped at
  // either end, and the name in the row with the highest id shows that the last record was staged
  // last.
  EXPECT_EQ((Rows{{"1500", "1", "1500", "Pen 1500"}}),
            sqlRows("SELECT COUNT(*),MIN(GDailyCostListID),MAX(GDailyCostListID),"
                    "(SELECT Group_Name FROM vdl_feedgdailycost ORDER BY id DESC LIMIT 1) "
                    "FROM vdl_feedgdailycost"));
  // All pen names differ, so each of the 1500 records must have become a pen of its own.
  EXPECT_EQ("1500", sqlValue("SELECT COUNT(*) FROM feedp"));
}

// Refusals at both ends and in the middle cover the places where a run that groups its records
// could lose neighbours of a bad one or change their order.
TEST_F(ImportTest, RefusedRecordsAnywhereFailAloneAndTheRestKeepTheirOrder) {
  // The first record, one in the middle of the document and the last one.
  writeFile(bridge_.path() + "pens.xml", penGroupDocument(2500, {1, 1500, 2500}));
  EXPECT_EQ(manyCows() + manyCows() + manyCows() + "1\n",
            import("feedgdailycost", bridge_.path() + "pens.xml"));
  // Sorting by the table's own id gives the order of insertion, which has to be the order of the
  // document.
  Rows staged = sqlRows("SELECT GDailyCostListID FROM vdl_feedgdailycost ORDER BY id");
  Rows expected;
  // The loop leaves out the first and last records by its bounds, 2 to 2499, and record 1500 by
  // the condition. That makes 2498 less 1, the 2497 pens expected at the end.
  for (int i = 2; i < 2500; ++i) {
    if (i != 1500) expected.push_back({std::to_string(i)});
  }
  EXPECT_EQ(expected, staged);
  EXPECT_EQ("2497", sqlValue("SELECT COUNT(*) FROM feedp"));
}

// Fixes the place of a failure in the SQL log: the line for record 3 comes right after that
// record's own entry and before the entry of record 4.
TEST_F(ImportTest, SqlLogHasOneEntryPerRecordBeforeItsFailure) {
  // Without ShowSqllog the output would hold only error and result lines, and the entries compared
  // below would be missing.
  bridge_.writeIni(BridgeDir::iniFor("FarmCode = F01\nShowSqllog = true\n"));
  writeFile(bridge_.path() + "pens.xml", penGroupDocument(4, {3}));
  std::string out = import("feedgdailycost", bridge_.path() + "pens.xml");
  out = maskedSqlLog(out);
  // Only the staging INSERT's arguments tell its entries apart here.
  std::regex staging(R"(<INSERT INTO vdl_feedgdailycost [^\[]*\[)");
  out = std::regex_replace(out, staging, "<stage [");
  // Empty arguments leave nothing between their separating spaces, so the runs of spaces are
  // significant. Both spaces after the date belong to an empty farm code, which also shows that
  // the ini's FarmCode is not filled into a record. The cow count is passed as text because "many"
  // appears in the log as it was sent.
  auto stage = [&](int i, const std::string& cows) {
    return "<stage [2021-01-05  " + std::to_string(i) + "  " + "DATE   Pen " + std::to_string(i) +
           " " + cows + " 0 0    0 0 0 0 0 0 0 0  0   DATE]\n";
  };
  // Masks the times that the run fills in for the two missing date fields. The working date in the
  // first argument has no time of day, does not match and stays visible.
  std::regex now(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  std::string got = std::regex_replace(out, now, "DATE");
  // The comparison stops at " xf ON", which leaves the rest of the long UPDATE open to change
  // without touching this test. Everything before it must match exactly, from the begin to the
  // start of the merge.
  EXPECT_EQ(
      "<BEGIN TRANSACTION []\n"
      "<delete from vdl_feedgdailycost where getDate = ? [2021-01-05]\n" +
          stage(1, "1") + stage(2, "2") + stage(3, "many") + manyCows() + stage(4, "4") +
          "<UPDATE feedp\n" + "JOIN vdl_feedgdailycost",
      got.substr(0, got.find(" xf ON")));
  // The result line follows the COMMIT directly, so a refused record neither turns the commit into
  // a rollback nor adds a fail line.
  EXPECT_NE(std::string::npos, got.find("<COMMIT []\n1\n"));
  EXPECT_EQ("3", sqlValue("SELECT COUNT(*) FROM vdl_feedgdailycost"));
}

// Checks that the log presents each record as the single-row statement kPenGroupStagingInsert,
// with that record's arguments, so that an entry can be read or repeated by itself.
TEST_F(ImportTest, SqlLogShowsEachRecordOfARunAsItsOwnStatement) {
  bridge_.writeIni(BridgeDir::iniFor("FarmCode = F01\nShowSqllog = true\n"));
  writeFile(bridge_.path() + "pens.xml", penGroupDocument(3, {}));
  std::string out = import("feedgdailycost", bridge_.path() + "pens.xml");
  // The single-row statement text, then the record's own arguments.
  const std::string stagingText(imports::kPenGroupStagingInsert);
  // The first group is the statement text and the second the record's id. The pattern wants the
  // date, an empty farm code and then a number, so the delete, whose only argument is the date,
  // does not match.
  std::regex entry(R"(<([^\[]*) \[2021-01-05  (\d+)  [^\]]*\]\n)");
  // The matches point into this string, so it must be a named variable that outlives the
  // iterators. Passing the result of maskedSqlLog() directly would leave them dangling.
  const std::string log = maskedSqlLog(out);
  std::vector<std::string> staged;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), entry); it != std::sregex_iterator();
       ++it) {
    EXPECT_EQ(stagingText, (*it)[1].str());
    staged.push_back((*it)[2].str());
  }
  // Comparing the collected ids as a list also catches a missing, repeated or reordered entry,
  // which the check inside the loop would not notice.
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), staged) << out;
  EXPECT_NE(std::string::npos, out.find("[SQL] COMMIT []")) << out;
  EXPECT_EQ("3", sqlValue("SELECT COUNT(*) FROM vdl_feedgdailycost"));
}

// A record too large for one command must be left out like a refused one, and the connection must
// still serve the records after it and the merge into feedp.
TEST_F(ImportTest, RecordOverTheServersPacketLimitFailsAlone) {
  // The number appears again in the expected message, and the remark of the third record must stay
  // above it: 70000 bytes against a limit of 65536. The other remarks have 20 bytes.
  PacketLimit limit(65536);
  // The third of five records carries a remark larger than the server
  // takes in one command.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML>\n";
  for (int i = 1; i <= 5; ++i) {
    xml += "  <Record><GDailyCostListID>" + std::to_string(i) +
           "</GDailyCostListID><Group_Name>Pen " + std::to_string(i) +
           "</Group_Name><RealCowAmount>" + std::to_string(10 * i) + "</RealCowAmount><Remark>" +
           std::string(i == 3 ? 70000 : 20, 'r') + "</Remark></Record>\n";
  }
  writeFile(bridge_.path() + "pens.xml", xml + "</DataXML>");
  std::string log = import("feedgdailycost", bridge_.path() + "pens.xml");
  // The pattern has to match the entire log, so there is one failure line and then the result 1.
  // The size of the record is left open, since it depends on more than the remark.
  EXPECT_TRUE(std::regex_match(log, std::regex("\\[E\\]  insert err record of \\d+ bytes exceeds "
                                               "the server's packet limit \\(max_allowed_packet = "
                                               "65536 bytes\\)\n1\n")))
      << log;
  // Records 4 and 5 come after the oversized one, and their presence shows that the run went on
  // normally.
  EXPECT_EQ((Rows{{"1"}, {"2"}, {"4"}, {"5"}}),
            sqlRows("SELECT GDailyCostListID FROM vdl_feedgdailycost ORDER BY id"));
  EXPECT_EQ((Rows{{"Pen 1", "10"}, {"Pen 2", "20"}, {"Pen 4", "40"}, {"Pen 5", "50"}}),
            sqlRows("SELECT BNAME,softCowCount FROM feedp ORDER BY id"));
}

// Without a connection there is no transaction, and no later statement may be tried. The recipe
// fixture contains a record that the server would refuse, yet no insert line is expected.
TEST_F(ImportTest, UnreachableServerIsReportedAsFailure) {
  bridge_.writeIni("[database]\nHost = 127.0.0.77\nUser = x\nPassword = y\n");
  struct {
    const char* action;
    const char* file;
    std::vector<std::string> messages;  // in order, each followed by the connect error
  } cases[] = {
      // Nothing runs without the transaction: the begin's line, then the
      // end step's.
      {"senddatarecipe", "recipe_bad_record.xml", {"begin err", "__error:", "fail"}},
      {"senddatafeed", "empty_document.xml", {"begin err", "__error:", "fail"}},
      {"feedgdailycost", "pen_groups.xml", {"begin err", "fail"}},
  };
  for (const auto& c : cases) {
    std::string log = import(c.action, c.file);
    std::smatch m;
    // The client's wording of the connect error is taken from the log itself and then required in
    // each expected line. The ASSERT stops the test when nothing matched, as the expected text
    // would otherwise be built from an empty string.
    ASSERT_TRUE(
        std::regex_search(log, m, std::regex(" (Can't connect [^\n]*127\\.0\\.0\\.77[^\n]*)")))
        << log;
    std::string expected;
    for (const std::string& message : c.messages)
      expected += "[E]  " + message + " " + m.str(1) + "\n";
    // The whole log is compared, so an additional line from any later step fails the test. The pen
    // group import has no __error line, which makes two lines for it and three for each of the
    // others.
    EXPECT_EQ(expected, log) << c.action;
  }
}

// ---------------------------------------------------------------------------
// Failures of single statements

TEST_F(ImportTest, FailedStagingInsertLeavesOnlyThatRecordOut) {
  // The recipe import puts the complete INSERT with its placeholders into the failure line,
  // directly after "err" without a space. The run still ends with 1, because other records of the
  // document were staged.
  EXPECT_EQ(std::string("[E]  insert vdl_senddatarecipe err") + kRecipeInsertText +
                " Error 1366: Incorrect decimal value: 'ten' for column " +
                columnInMessage("vdl_senddatarecipe", "FeedWeight") + " at row 1\n1\n",
            import("senddatarecipe", "recipe_bad_record.xml"));
  EXPECT_EQ((Rows{{"C1", "10.00"}, {"C3", "2.00"}}),
            sqlRows("SELECT FeedCode,FeedWeight FROM vdl_senddatarecipe ORDER BY id"));
  // The lines keep the order numbers of their records, so leaving out the second feed gives 1 and
  // 3. They are not renumbered to 1 and 2.
  EXPECT_EQ((Rows{{"C1", "10.00", "1"}, {"C3", "2.00", "3"}}),
            sqlRows("SELECT feed.feedCode,FWEIGHT,sort FROM ftdetail JOIN feed ON feed.id=FID "
                    "ORDER BY sort"));

  // The same rule for the feed import, whose failure line is short and does not quote the
  // statement.
  EXPECT_EQ("[E]  insert err Error 1366: Incorrect integer value: 'x' for column " +
                columnInMessage("vdl_senddatafeed", "DStatus") + " at row 1\n1\n",
            import("senddatafeed", "feed_list.xml"));
  EXPECT_EQ((Rows{{"C1"}, {"C3"}}),
            sqlRows("SELECT FeedCode FROM vdl_senddatafeed ORDER BY FeedCode"));
}

// Records refused for their own values fail alone, but a document none of
// whose records could be staged was not imported: the run fails. Recipes
// and feeds roll back (the date's earlier staged rows stay); pen groups
// commit what succeeded, as always, which is the delete of the date's rows.
TEST_F(ImportTest, DocumentWhoseEveryRecordIsRefusedFailsTheRun) {
  const Rows kEarlier = {{"2021-01-04", "old4"}, {"2021-01-05", "old5"}};
  const struct {
    // A reference into kActions, which lives as long as the program, so nothing dangles while the
    // cases are used.
    const Action& action;
    std::string record;  // a record that the server refuses for its values
    std::string line;    // its log line
    Rows staged;         // the staged rows after the run
  } kCases[] = {
      {kActions[0],
       "<Record><RecipeCode>R1</RecipeCode><FeedCode>C1</FeedCode><FeedWeight>ten</FeedWeight>"
       "</Record>",
       std::string("[E]  insert vdl_senddatarecipe err") + kRecipeInsertText +
           " Error 1366: Incorrect decimal value: 'ten' for column " +
           columnInMessage("vdl_senddatarecipe", "FeedWeight") + " at row 1\n",
       kEarlier},
      {kActions[1], "<Record><FeedCode>C1</FeedCode><DStatus>x</DStatus></Record>",
       "[E]  insert err Error 1366: Incorrect integer value: 'x' for column " +
           columnInMessage("vdl_senddatafeed", "DStatus") + " at row 1\n",
       kEarlier},
      {kActions[2],
       "<Record><Group_Name>Pen 1</Group_Name><RealCowAmount>many</RealCowAmount></Record>",
       manyCows(), Rows{{"2021-01-04", "old4"}}},
  };
  const std::string path = bridge_.path() + "in.xml";
  for (const auto& c : kCases) {
    // One and three records are both run because the wording of the error differs: a single record
    // is called "its only record", while several are counted.
    for (int count : {1, 3}) {
      // The pen group import commits its delete, so without a reset and new staging the second
      // count would begin without the old5 row.
      resetDatabase(true);
      stageEarlierRows();
      std::string doc = "<DataXML>";
      std::string expected;
      // All records of a document are identical, so the same refusal is expected once per record.
      // With a count of 3 the log has three such lines before the closing ones.
      for (int i = 0; i < count; ++i) {
        doc += c.record;
        expected += c.line;
      }
      writeFile(path, doc + "</DataXML>");
      const std::string error =
          count == 1 ? "its only record was refused" : "all 3 of its records were refused";
      expected += "[E]  exchange file not imported " + path + ": " + error + "\n";
      // The pen group import writes no __error line, here as in its other failures. The other two
      // write it before the fail line.
      if (c.action.table != std::string("vdl_feedgdailycost")) {
        expected += "[E]  __error: " + error + "\n";
      }
      expected += "[E]  fail " + error + "\n";
      EXPECT_EQ(expected, import(c.action.name, path)) << c.action.name << " " << count;
      EXPECT_EQ(c.staged, stagedKeys(c.action)) << c.action.name << " " << count;
      EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM feedp")) << c.action.name << " " << count;
    }
  }
}

// A statement refused for a reason of the server or the database, not of a
// record's values, fails the run even when the final statement succeeds:
// the feed import logs it, rolls everything back and reports it. The record
// whose DStatus is not a number stays a record's own fault.
TEST_F(ImportTest, StatementRefusedByTheServerFailsTheRun) {
  // The fault of the feed list's middle record. It appears in the log of the trigger cases but
  // must not become the error of the run.
  const std::string kNotANumber =
      "[E]  insert err Error 1366: Incorrect integer value: 'x' for column " +
      columnInMessage("vdl_senddatafeed", "DStatus") + " at row 1\n";
  const std::string kDenied =
      "Error 1142: INSERT command denied to user 'feedbridge_limited'@'client' for table " +
      byServer("`feedhall2`.`vdl_senddatafeed`", "'vdl_senddatafeed'");
  // Refuses the feed C3 alone, which comes after the record with the bad DStatus. C1 is therefore
  // staged and the record's own fault is logged before the server's refusal. The argument is the
  // SQLSTATE with any SET clause, ready quoted.
  auto refuseC3 = [](const std::string& signal) {
    return "CREATE TRIGGER refuse BEFORE INSERT ON vdl_senddatafeed FOR EACH ROW "
           "IF NEW.FeedCode = 'C3' THEN SIGNAL SQLSTATE " +
           signal + "; END IF";
  };
  // The cases cover a refused delete, a refused insert, an insert refused with a server error
  // number set through SIGNAL, and a missing privilege. After the refused delete the records are
  // still tried, so the DStatus line follows it in the log.
  const struct {
    const char* name;
    std::string setup;   // SQL run before the import
    // EXECUTE is among the grants so that the procedure can still be called and only the INSERTs
    // fail. All three records then get the privilege error, including the one with the bad
    // DStatus, whose value is never examined.
    std::string grants;  // when not empty, the import logs in with only these
    std::string log;     // the lines before "__error:" and "fail"
    // This is the server's refusal even when a record's own error was logged earlier, as in the
    // two cases that refuse C3.
    std::string error;   // the run's error
  } kCases[] = {
      {"delete refused by a trigger",
       "CREATE TRIGGER keep BEFORE DELETE ON vdl_senddatafeed FOR EACH ROW "
       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'staged rows kept'",
       "", "[E]  delete err Error 1644: staged rows kept\n" + kNotANumber,
       "Error 1644: staged rows kept"},
      {"staging INSERT refused by a trigger",
       refuseC3("'45000' SET MESSAGE_TEXT = 'staging closed'"), "",
       kNotANumber + "[E]  insert err Error 1644: staging closed\n", "Error 1644: staging closed"},
      {"staging table full",
       refuseC3("'HY000' SET MYSQL_ERRNO = 1114, MESSAGE_TEXT = 'The table is full'"), "",
       kNotANumber + "[E]  insert err Error 1114: The table is full\n",
       "Error 1114: The table is full"},
      {"no INSERT privilege", "", "SELECT, DELETE, EXECUTE ON feedhall2.*",
       "[E]  insert err " + kDenied + "\n[E]  insert err " + kDenied + "\n[E]  insert err " +
           kDenied + "\n",
       kDenied},
  };
  for (const auto& c : kCases) {
    // Two cases create a trigger with the same name, so the earlier trigger has to be gone before
    // the next case starts.
    resetDatabase(true);
    stageEarlierRows();
    // Must come after stageEarlierRows(), which deletes from the same table: the trigger of the
    // first case would refuse that delete as well.
    if (!c.setup.empty()) sqlExec(c.setup);
    // Declared outside the if so that the limited login exists until the end of the pass, while
    // the bridge is using it.
    std::unique_ptr<LimitedLogin> login;
    if (!c.grants.empty()) {
      login = std::make_unique<LimitedLogin>(c.grants);
      bridge_.writeIni(LimitedLogin::ini(""));
    } else {
      // Written in every pass without grants, so that no case runs with the limited login of an
      // earlier one, whatever their order.
      bridge_.writeIni(BridgeDir::iniFor("FarmCode = F01\n"));
    }
    EXPECT_EQ(c.log + "[E]  __error: " + c.error + "\n[E]  fail " + c.error + "\n",
              LimitedLogin::maskAddress(import("senddatafeed", "feed_list.xml")))
        << c.name;
    EXPECT_EQ((Rows{{"2021-01-04", "old4"}, {"2021-01-05", "old5"}}), stagedKeys(kActions[1]))
        << c.name;
    // The procedure had already been called for what was staged, so an empty feed table shows that
    // its changes were rolled back along with the staging.
    EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM feed")) << c.name;
  }
}

// An exception that escapes the run (here std::bad_alloc: a file larger than
// the memory the process may have) ends the process with a fatal line, and
// the run's transaction is rolled back on the way up, never committed.
TEST_F(ImportTest, ExceptionEndsTheRunWithAFatalLineAndKeepsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves a very large range of addresses for its own bookkeeping, far above
  // the 2 GiB allowed below, so the bridge could not even start.
  GTEST_SKIP() << "AddressSanitizer cannot run under an address space limit";
#endif
  stageEarlierRows();
  // A sparse file: it takes no room on the disk, but the bridge makes room
  // for all of it in memory before reading.
  const std::string path = bridge_.path() + "huge.xml";
  writeFile(path, "<DataXML>");
  // Extends the file to 2^36 bytes, 64 GiB, against the 2 GiB limit set below. The shift is done
  // in off_t because shifting a plain int by 36 would be undefined.
  ASSERT_EQ(0, truncate(path.c_str(), off_t{1} << 36));
  rlimit saved{};
  ASSERT_EQ(0, getrlimit(RLIMIT_AS, &saved));
  // Only the soft limit is lowered. The hard limit keeps its value, which is what lets an
  // unprivileged process raise the soft one again afterwards.
  rlimit limited = saved;
  limited.rlim_cur = rlim_t{2} << 30;  // inherited by the bridge
  ASSERT_EQ(0, setrlimit(RLIMIT_AS, &limited));
  // Calls the bridge directly because import() expects an empty standard error and status 0, and
  // this run has neither.
  RunResult r = bridge_.run({"-a", "feedgdailycost", "-p", path, "-d", kDate});
  // Restored before anything is checked, so that the rest of the test and the later tests do not
  // work under the small limit.
  ASSERT_EQ(0, setrlimit(RLIMIT_AS, &saved));
  EXPECT_EQ(1, r.status);
  // Not even a fail line or a result line is written to standard output. The status and the fatal
  // line are the only signs of the failure.
  EXPECT_EQ("", r.out);
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} stopped by an unexpected error: )"
                        R"(std::bad_alloc\n)")))
      << r.err;
  EXPECT_EQ((Rows{{"2021-01-04", "old4"}, {"2021-01-05", "old5"}}), stagedKeys(kActions[2]));
}

// The trigger blocks the last statement of the recipe import, after the rows were staged and the
// feeds and templates merged, so all of that has to be undone.
TEST_F(ImportTest, FailedFinalRecipeStatementRollsEverythingBack) {
  stageEarlierRows();
  sqlExec(
      "INSERT INTO feedtemplet (TNAME,isDelete,feedtempletCode) VALUES ('abcdef',1,'X1');"
      "CREATE TRIGGER no_lines BEFORE INSERT ON ftdetail FOR EACH ROW "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'lines locked';");
  // The message of this step begins with a space of its own, hence three spaces after the tag
  // where other lines have two.
  EXPECT_EQ(
      "[E]   INSERT ftdetail err Error 1644: lines locked\n"
      "[E]  __error: Error 1644: lines locked\n"
      "[E]  fail Error 1644: lines locked\n",
      import("senddatarecipe", "recipe_three_feeds.xml"));
  EXPECT_EQ((Rows{{"2021-01-04", "old4"}, {"2021-01-05", "old5"}}), stagedKeys(kActions[0]));
  // The renaming of deleted templates would have given abcd_del and cleared the code. The old name
  // and code show that this step was rolled back too.
  EXPECT_EQ((Rows{{"abcdef", "X1"}}), sqlRows("SELECT TNAME,feedtempletCode FROM feedtemplet"));
  EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM feed"));
}

TEST_F(ImportTest, MissingProcedureRollsTheFeedImportBack) {
  stageEarlierRows();
  // Later tests need the procedure again, so they rely on the reset in SetUp() to bring it back.
  sqlExec("DROP PROCEDURE vdl_synfeeddata");
  const char kMissing[] = "Error 1305: PROCEDURE feedhall2.vdl_synfeeddata does not exist";
  // Two failures are logged, but only the missing procedure becomes the error of the run. The
  // refused record alone would have ended with the result 1, as in
  // FailedStagingInsertLeavesOnlyThatRecordOut.
  EXPECT_EQ("[E]  insert err Error 1366: Incorrect integer value: 'x' for column " +
                columnInMessage("vdl_senddatafeed", "DStatus") + " at row 1\n" +
                "[E]  call vdl_synfeeddata err " + kMissing + "\n[E]  __error: " + kMissing +
                "\n[E]  fail " + kMissing + "\n",
            import("senddatafeed", "feed_list.xml"));
  EXPECT_EQ((Rows{{"2021-01-04", "old4"}, {"2021-01-05", "old5"}}), stagedKeys(kActions[1]));
}

TEST_F(ImportTest, PenImportCommitsWhateverFailed) {
  // The pen update fails: the run is committed with what succeeded, and
  // reported as failed.
  sqlExec(
      "INSERT INTO feedp (BNAME,softCowCount,ENABLE) VALUES ('P-Known',3,0);"
      "CREATE TRIGGER no_update BEFORE UPDATE ON feedp FOR EACH ROW "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'pens locked';");
  // There is no __error line, and the insert of new pens still runs after the failed update.
  EXPECT_EQ(
      "[E]   update feedp err Error 1644: pens locked\n"
      "[E]  fail Error 1644: pens locked\n",
      import("feedgdailycost", "pen_groups.xml"));
  EXPECT_EQ("5", sqlValue("SELECT COUNT(*) FROM vdl_feedgdailycost"));
  // The fixture has five records, one of them for P-Known. The other four become new pens, which
  // makes five together with the one that was there.
  EXPECT_EQ("5", sqlValue("SELECT COUNT(*) FROM feedp"));

  // The final statement fails: still committed, but reported.
  sqlExec(
      "DROP TRIGGER no_update; DELETE FROM feedp WHERE BNAME <> 'P-Known';"
      "CREATE TRIGGER no_insert BEFORE INSERT ON feedp FOR EACH ROW "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no new pens';");
  EXPECT_EQ(
      "[E]   insert feedp err Error 1644: no new pens\n"
      "[E]  fail Error 1644: no new pens\n",
      import("feedgdailycost", "pen_groups.xml"));
  // Still five and not ten, because the second run deleted the rows that the first had committed
  // for the same date.
  EXPECT_EQ("5", sqlValue("SELECT COUNT(*) FROM vdl_feedgdailycost"));
  // The update of the known pen survived the failed insert: its count went from 3 to 17 and it was
  // enabled. None of the other pens were added.
  EXPECT_EQ((Rows{{"P-Known", "P-Known", "17", "1"}}),
            sqlRows("SELECT BNAME,vdlFeedpName,softCowCount,ENABLE FROM feedp"));
}

// ---------------------------------------------------------------------------
// Recipes

TEST_F(ImportTest, RecipeOfThreeFeedsGivesOneTemplateWithThreeLines) {
  // Starts without feeds or templates, so every row checked below was created by this run.
  // RecipeMergesIntoKnownFeedsTemplatesAndClasses covers the case where they already exist.
  EXPECT_EQ("1\n", import("senddatarecipe", "recipe_three_feeds.xml"));
  EXPECT_EQ((Rows{{"2021-01-05",
                   "F01",
                   "R100",
                   "Mix A",
                   "2",
                   "G1",
                   "Fresh",
                   "1",
                   "C1",
                   "Silage",
                   "33.3300",
                   "1",
                   "5.00",
                   "0.50",
                   "2.00",
                   "12.50",
                   "62.5000",
                   "2021-01-01 06:00:00",
                   "2021-01-02 07:00:00",
                   "2021-01-03 08:00:00",
                   "1",
                   "ann",
                   "Ann Smith"}}),
            sqlRows("SELECT getDate,FarmCode,RecipeCode,RecipeName,RecipeVersion,GroupTypeCode,"
                    "GroupTypeName,RecipeType,FeedCode,FeedName,DryMatter,JiaobanOrder,"
                    "JiaobanTime,BDWeight,BDTime,FeedWeight,FeedWeightRate,StartDate,LastAdjDate,"
                    "FDate,DStatus,UserName,UserTrueName FROM vdl_senddatarecipe ORDER BY id "
                    "LIMIT 1"));
  // New feeds: no feed class named 其它/其他, so FCLASS 0; dry is DryMatter/100.
  EXPECT_EQ((Rows{{"C1", "Silage", "Silage", "0", "1", "0.3333"},
                  {"C2", "Hay", "Hay", "0", "1", "0.8889"},
                  {"C3", "Meal", "Meal", "0", "1", "0.9000"}}),
            sqlRows("SELECT feedCode,FNAME,vdlFeedName,FCLASS,ENABLE,dry FROM feed ORDER BY "
                    "feedCode"));
  // No cow class named Fresh: CCID 3.
  EXPECT_EQ((Rows{{"Mix A", "R100", "Mix A", "Ann Smith", "3", "Velora配方", "0"}}),
            sqlRows("SELECT TNAME,feedtempletCode,vdlFeedtempletName,OWNER,CCID,REMARK,isDelete "
                    "FROM feedtemplet"));
  // The joins replace the generated ids by names and codes, so the test does not depend on
  // numbering. A line pointing to a wrong or missing template or feed would change or drop out of
  // the result.
  EXPECT_EQ((Rows{{"Mix A", "C1", "12.50", "0.00", "1", "0", "禁用", "Silage", "Silage"},
                  {"Mix A", "C2", "3.00", "0.00", "2", "0", "禁用", "Hay", "Hay"},
                  {"Mix A", "C3", "1.25", "0.00", "3", "0", "禁用", "Meal", "Meal"}}),
            sqlRows("SELECT ft.TNAME,f.feedCode,FWEIGHT,packageSumWeight,sort,autosecond,"
                    "autosecondname,feedgroup,d.fname FROM ftdetail d JOIN feedtemplet ft ON "
                    "ft.id=d.FTID JOIN feed f ON f.id=d.FID ORDER BY sort"));
}

TEST_F(ImportTest, RecipeMergesIntoKnownFeedsTemplatesAndClasses) {
  // Seeds one row for each way of matching: a feed known by its code, a template known by its
  // name, and classes known by theirs. The ids are fixed, so the rows can be told from new ones.
  sqlExec(
      "INSERT INTO feedclass (ID,FCNAME) VALUES (4,'精料'),(7,'其他');"
      "INSERT INTO cowclass (id,CLASSNAME) VALUES (5,'Dry'),(6,'Fresh');"
      "INSERT INTO feed (id,feedCode,FNAME,FCLASS,ENABLE,dry) VALUES (20,'C1','Own "
      "silage',4,0,0.1);"
      // Known by its own name only, with lines of its own.
      "INSERT INTO feedtemplet (id,TNAME,OWNER,CCID) VALUES (30,'Mix A','me',1);"
      "INSERT INTO ftdetail (FTID,FID,sort,feedgroup,fname) VALUES (30,20,1,'Group one','x'),"
      "(30,20,9,'Group nine','y');");
  EXPECT_EQ("1\n", import("senddatarecipe", "recipe_three_feeds.xml"));
  // The known feed C1 keeps its id, name and class 4, but is enabled and gets the new dry value,
  // 0.3333 for 0.1. The new feeds take the class named 其他, number 7.
  EXPECT_EQ((Rows{{"20", "C1", "Own silage", "Silage", "4", "1", "0.3333"},
                  {"21", "C2", "Hay", "Hay", "7", "1", "0.8889"},
                  {"22", "C3", "Meal", "Meal", "7", "1", "0.9000"}}),
            sqlRows("SELECT id,feedCode,FNAME,vdlFeedName,FCLASS,ENABLE,dry FROM feed ORDER BY "
                    "id"));
  // The template was found by its name, so it keeps id 30 and gains the recipe code. The owner is
  // overwritten, and the cow class is 6, looked up by the name Fresh.
  EXPECT_EQ((Rows{{"30", "Mix A", "R100", "Mix A", "Ann Smith", "6", "Velora配方"}}),
            sqlRows("SELECT id,TNAME,feedtempletCode,vdlFeedtempletName,OWNER,CCID,REMARK FROM "
                    "feedtemplet"));
  // The template's old lines are replaced by one line per feed.
  Rows lines = {{"30", "20", "1", "Own silage", "Own silage"},
                {"30", "21", "2", "Hay", "Hay"},
                {"30", "22", "3", "Meal", "Meal"}};
  // Read after both runs. The group and name in each line come from the feed's own name, so C1
  // shows "Own silage" and not the name in the file.
  const char kLines[] = "SELECT FTID,FID,sort,feedgroup,fname FROM ftdetail ORDER BY sort";
  EXPECT_EQ(lines, sqlRows(kLines));
  // Again for the same date: a fresh set of the same lines.
  EXPECT_EQ("1\n", import("senddatarecipe", "recipe_three_feeds.xml"));
  // The lines were deleted and written anew, so there are still three. The feeds are now known by
  // their codes, and none is added a second time.
  EXPECT_EQ(lines, sqlRows(kLines));
  EXPECT_EQ("3", sqlValue("SELECT COUNT(*) FROM feed"));
  EXPECT_EQ("3", sqlValue("SELECT COUNT(*) FROM vdl_senddatarecipe"));
}

TEST_F(ImportTest, FailedMergeBeforeTheFinalStatementRollsTheRecipesBack) {
  // Here the template is known by its code under another name, so the merge would rename it. The
  // trigger then refuses the removal of its old lines, a step before the final statement.
  sqlExec(
      "INSERT INTO feedtemplet (id,TNAME,feedtempletCode) VALUES (30,'Old name','R100');"
      "INSERT INTO ftdetail (FTID,FID,sort,feedgroup,fname) VALUES (30,NULL,1,'Group one','x'),"
      "(30,NULL,9,'Group nine','y');"
      "CREATE TRIGGER keep_lines BEFORE DELETE ON ftdetail FOR EACH ROW "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'lines kept';");
  EXPECT_EQ(
      "[E]  UPDATE ftdetail err Error 1644: lines kept\n"
      "[E]  __error: Error 1644: lines kept\n"
      "[E]  fail Error 1644: lines kept\n",
      import("senddatarecipe", "recipe_three_feeds.xml"));
  // The final statement ran and succeeded, and nothing of the run stayed.
  EXPECT_EQ((Rows{{"1", "Group one", "x"}, {"9", "Group nine", "y"}}),
            sqlRows("SELECT sort,feedgroup,fname FROM ftdetail WHERE FTID=30 ORDER BY sort,id"));
  // The new name had to be undone together with the staging, since the failed step comes in the
  // middle of one transaction.
  EXPECT_EQ("Old name", sqlValue("SELECT TNAME FROM feedtemplet"));
  EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM feed"));
  EXPECT_EQ("0", sqlValue("SELECT COUNT(*) FROM vdl_senddatarecipe"));
}

TEST_F(ImportTest, RecipeRecordWithEmptyValues) {
  EXPECT_EQ("1\n", import("senddatarecipe", "recipe_empty_values.xml"));
  // The three dates are selected last, so the first 13 columns can be compared with fixed values
  // and the rest with the time of the run.
  Rows staged = sqlRows(
      "SELECT FarmCode,RecipeVersion,GroupTypeCode,RecipeType,DryMatter,JiaobanOrder,JiaobanTime,"
      "BDWeight,BDTime,FeedWeight,FeedWeightRate,DStatus,UserName,StartDate,LastAdjDate,FDate "
      "FROM vdl_senddatarecipe");
  // An ASSERT, because the code below indexes the first row and would read outside the vector if
  // nothing had been staged.
  ASSERT_EQ(1u, staged.size());
  EXPECT_EQ((std::vector<std::string>{"F02", "0", "", "0", "0.0000", "0", "0.00", "0.00", "0.00",
                                      "0.00", "0.0000", "", ""}),
            std::vector<std::string>(staged[0].begin(), staged[0].begin() + 13));
  // Columns 13 to 15 are StartDate, LastAdjDate and FDate. Where the record gives none, the run
  // writes its own local time.
  for (int i = 13; i < 16; ++i) EXPECT_TRUE(writtenDuringTheRun(staged[0][i])) << staged[0][i];
  EXPECT_EQ((Rows{{"C9", "0.0000"}}), sqlRows("SELECT feedCode,dry FROM feed"));
  EXPECT_EQ((Rows{{"0.00", "0"}}), sqlRows("SELECT FWEIGHT,sort FROM ftdetail"));
}

// The new name is the first four characters of the old one followed by _del. So abcdef becomes
// abcd_del and stays so on the next run, while ab becomes ab_del and then ab_d_del. The codes are
// cleared, and the template that is not deleted keeps everything.
TEST_F(ImportTest, DeletedTemplatesAreRenamedOnEveryRun) {
  sqlExec(
      "INSERT INTO feedtemplet (TNAME,isDelete,feedtempletCode,vdlFeedtempletName) VALUES "
      "('abcdef',1,'R1','abcdef'),('ab',1,'R2','ab'),('kept',0,'R3','kept');");
  const char kNames[] =
      "SELECT TNAME,IFNULL(feedtempletCode,'-'),IFNULL(vdlFeedtempletName,'-') FROM feedtemplet "
      "ORDER BY id";
  // An empty document suffices, since the renaming does not depend on any record.
  EXPECT_EQ("1\n", import("senddatarecipe", "empty_document.xml"));
  EXPECT_EQ((Rows{{"abcd_del", "-", "-"}, {"ab_del", "-", "-"}, {"kept", "R3", "kept"}}),
            sqlRows(kNames));
  EXPECT_EQ("1\n", import("senddatarecipe", "empty_document.xml"));
  EXPECT_EQ((Rows{{"abcd_del", "-", "-"}, {"ab_d_del", "-", "-"}, {"kept", "R3", "kept"}}),
            sqlRows(kNames));
}

// ---------------------------------------------------------------------------
// Feeds

TEST_F(ImportTest, FeedsAreStagedAndHandedToTheProcedure) {
  // Gives the class named in the first record the number 2. The other accepted record names no
  // class, and its feed is expected with 0.
  sqlExec("INSERT INTO feedclass (ID,FCNAME) VALUES (2,'Roughage');");
  import("senddatafeed", "feed_list.xml");
  Rows staged = sqlRows(
      "SELECT getDate,FarmCode,FeedCode,FeedName,Goods_Spec,Goods_Unit,Class2_Name,DStatus,"
      "UserName,UserTrueName,FDate FROM vdl_senddatafeed ORDER BY FeedCode");
  // Two of the three records are left, as the one with the bad DStatus is refused. The rows are
  // indexed below, so the count must hold first.
  ASSERT_EQ(2u, staged.size());
  EXPECT_EQ((std::vector<std::string>{"2021-01-05", "F01", "C1", "Silage", "bulk", "kg", "Roughage",
                                      "1", "bob", "Bob Jones", "2021-01-04 10:00:00"}),
            staged[0]);
  // The last column, FDate, is left out here because the record has none and the run's own time
  // takes its place. It is checked separately below.
  EXPECT_EQ(
      (std::vector<std::string>{"2021-01-05", "F01", "C3", "Meal", "", "kg", "", "0", "", ""}),
      std::vector<std::string>(staged[1].begin(), staged[1].end() - 1));
  EXPECT_TRUE(writtenDuringTheRun(staged[1].back())) << staged[1].back();
  EXPECT_EQ((Rows{{"C1", "Silage", "2"}, {"C3", "Meal", "0"}}),
            sqlRows("SELECT feedCode,vdlFeedName,FCLASS FROM feed ORDER BY feedCode"));
}

// ---------------------------------------------------------------------------
// Pen groups

TEST_F(ImportTest, PenGroupsUpdateKnownPensAndAddNewOnes) {
  // The first pen is known by vdlFeedpName, the second by BNAME only, and the third does not occur
  // in the file.
  sqlExec(
      "INSERT INTO feedp (id,BNAME,vdlFeedpName,softCowCount,ENABLE) VALUES "
      "(1,'North','Barn North',30,0),(2,'P-Known',NULL,3,0),(3,'Other',NULL,5,1);");
  EXPECT_EQ("1\n", import("feedgdailycost", "pen_groups.xml"));
  // North keeps its own name while its count goes from 30 to 42, and Other is untouched. The file
  // names Barn New twice, and each record adds a pen of its own, with 8 and 9 cows.
  EXPECT_EQ((Rows{{"1", "North", "Barn North", "42", "1"},
                  {"2", "P-Known", "P-Known", "17", "1"},
                  {"3", "Other", "NULL", "5", "1"},
                  {"4", "Barn New", "Barn New", "8", "1"},
                  {"5", "Barn New", "Barn New", "9", "1"},
                  {"6", "Barn Empty", "Barn Empty", "0", "1"}}),
            sqlRows("SELECT id,BNAME,IFNULL(vdlFeedpName,'NULL'),softCowCount,ENABLE FROM feedp "
                    "ORDER BY id"));
  Rows first = sqlRows(
      "SELECT getDate,FarmCode,GDailyCostListID,FeedName,FeedTMR_Date,DeptGroupType_Code,"
      "DeptGroupType_Name,Group_Name,RealCowAmount,PCows,FeedCowAmount,FeedRecipe_Code,"
      "FeedRecipe_Verson,FeedRecipe_Name,FeedWeight,AverageDMIasRecipe,FeedBanciPlan,Banci1Rate,"
      "Banci2Rate,Banci3Rate,Banci4Rate,StatusID,StatusText,OrderNum,Remark,Creator,CreateDate "
      "FROM vdl_feedgdailycost ORDER BY id LIMIT 1");
  // The remark contains quotes and SQL text and must come back character for character. That holds
  // only while values are sent as statement arguments and not pasted into the statement.
  EXPECT_EQ((Rows{{"2021-01-05",
                   "F01",
                   "501",
                   "Mix A",
                   "2021-01-05 00:00:00",
                   "G1",
                   "Fresh",
                   "Barn North",
                   "42",
                   "40",
                   "41",
                   "R100",
                   "2",
                   "Mix A",
                   "1050.50",
                   "24.50",
                   "2",
                   "60.00",
                   "40.00",
                   "0.00",
                   "0.00",
                   "1",
                   "ok",
                   "1",
                   "x'); DROP TABLE feedp; -- \"quoted\"",
                   "ann",
                   "2021-01-04 18:00:00"}}),
            first);
  // The record without values: empty numbers are stored as 0 in the scale of their column and
  // empty text stays empty. As with the recipes, the two times come last so the fixed part can be
  // compared by itself.
  Rows empty = sqlRows(
      "SELECT FarmCode,GDailyCostListID,RealCowAmount,PCows,FeedCowAmount,FeedWeight,"
      "AverageDMIasRecipe,FeedBanciPlan,Banci1Rate,Banci4Rate,StatusID,OrderNum,Remark,"
      "FeedTMR_Date,CreateDate FROM vdl_feedgdailycost WHERE Group_Name='Barn Empty'");
  ASSERT_EQ(1u, empty.size());
  EXPECT_EQ((std::vector<std::string>{"", "0", "0", "0", "0", "0.00", "0.00", "0", "0.00", "0.00",
                                      "0", "0", ""}),
            std::vector<std::string>(empty[0].begin(), empty[0].begin() + 13));
  // Column 13 is FeedTMR_Date and column 14 CreateDate, both filled in by the run.
  EXPECT_TRUE(writtenDuringTheRun(empty[0][13])) << empty[0][13];
  EXPECT_TRUE(writtenDuringTheRun(empty[0][14])) << empty[0][14];
}

}  // namespace
}  // namespace feedbridge::test
