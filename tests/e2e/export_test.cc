// Runs of the built executable for the three exports (getdata, getdatamix,
// getdataresi) against the local server: the written files byte for byte,
// the values that the statements decide, and the failure paths.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "db/engine.h"
#include "db/query.h"
#include "db_util.h"
#include "server_kind.h"

namespace feedbridge::test {
namespace {

const std::string kFixtures = std::string(FEEDBRIDGE_SOURCE_DIR) + "/tests/fixtures/exports/";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// One record of a written file: element name to (escaped) text.
using Record = std::map<std::string, std::string>;

// What one export run left behind.
struct ExportRun {
  RunResult result;
  std::string file;
};

// Checks that every FDate of a written file has the form of the server's
// DATE_FORMAT(...,'%Y-%m-%d %H:%i:%s') and that all of them are equal, and
// returns the file with each one replaced by "{FDate}".
std::string withFDatePlaceholder(const std::string& file) {
  static const std::regex kFDate("<FDate>([^<]*)</FDate>");
  static const std::regex kForm(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  std::set<std::string> seen;
  for (auto it = std::sregex_iterator(file.begin(), file.end(), kFDate);
       it != std::sregex_iterator(); ++it) {
    std::string value = (*it)[1];
    EXPECT_TRUE(std::regex_match(value, kForm)) << value;
    seen.insert(value);
  }
  EXPECT_LE(seen.size(), 1u) << "FDate differs between records";
  return std::regex_replace(file, kFDate, "<FDate>{FDate}</FDate>");
}

// The records of a written file, in file order. The writer puts each field
// on a line of its own, so a line-wise reading is enough here.
std::vector<Record> recordsOf(const std::string& file) {
  static const std::regex kField(R"(^ {10}<(\w+)>(.*)</\1>$)");
  std::vector<Record> records;
  bool inRecord = false;
  size_t start = 0;
  while (start <= file.size()) {
    size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, end - start);
    start = end + 1;
    std::smatch m;
    if (line == "      <Record>") {
      records.emplace_back();
      inRecord = true;
    } else if (line == "      </Record>") {
      inRecord = false;
    } else if (inRecord && std::regex_match(line, m, kField)) {
      records.back()[m[1]] = m[2];
    }
  }
  return records;
}

// The records whose field `name` holds `value`.
std::vector<Record> where(const std::vector<Record>& records, const std::string& name,
                          const std::string& value) {
  std::vector<Record> found;
  for (const Record& r : records) {
    auto it = r.find(name);
    if (it != r.end() && it->second == value) found.push_back(r);
  }
  return found;
}

// The file of an export that found no rows.
std::string headOnly(const std::string& type) {
  return kDeclaration +
         "  <DataXML>\n"
         "      <Head>\n"
         "          <SystemCode>TMR</SystemCode>\n"
         "          <MappingID>F01</MappingID>\n"
         "          <Type>" +
         type +
         "</Type>\n"
         "          <FarmCode>F01</FarmCode>\n"
         "          <DataNum>0</DataNum>\n"
         "          <Version>3</Version>\n"
         "      </Head>\n"
         "  </DataXML>";
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Lowers this process's file size limit while alive, so that the runs started
// meanwhile inherit it. This process writes no file in that time.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_;
};

// A small file system of its own mounted on a directory while alive.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& dir, const char* size) : dir_(dir) {
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    if (!mounted_) error_ = strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string error_;
};

struct ExportAction {
  const char* action;
  const char* type;
};
const ExportAction kExports[] = {
    {"getdata", "TMRData"},
    {"getdatamix", "TMRDataMix"},
    {"getdataresi", "TMRDataResi"},
};

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { resetDatabase(true); }

  void seedFarmDay() { sqlExec(readFile(kFixtures + "farmday.sql")); }

  std::string pathFor(const std::string& action) const { return bridge_.path() + action + ".xml"; }

  // Runs one export for `date` into its file in the scratch directory.
  ExportRun run(const std::string& action, const std::string& date = "2021-01-05") const {
    ExportRun r;
    r.result = bridge_.run({"-a", action, "-d", date, "-p", pathFor(action)});
    r.file = readFile(pathFor(action));
    return r;
  }

  // Runs one export that must succeed and returns its records.
  std::vector<Record> records(const std::string& action, const std::string& date = "2021-01-05") {
    ExportRun r = run(action, date);
    EXPECT_EQ("1\n", r.result.out) << action;
    withFDatePlaceholder(r.file);
    std::vector<Record> found = recordsOf(r.file);
    EXPECT_NE(std::string::npos,
              r.file.find("<DataNum>" + std::to_string(found.size()) + "</DataNum>"))
        << action;
    return found;
  }

  BridgeDir bridge_;
};

TEST_F(ExportTest, FarmDayFilesAreExact) {
  seedFarmDay();
  for (const ExportAction& e : kExports) {
    // A longer file from an earlier run must not leave bytes behind.
    writeFile(pathFor(e.action), std::string(100000, 'x'));
    ExportRun r = run(e.action);
    EXPECT_EQ("1\n", r.result.out) << e.action;
    EXPECT_EQ("", r.result.err) << e.action;
    EXPECT_EQ(0, r.result.status) << e.action;
    EXPECT_EQ(comparableExport(readFile(kFixtures + "farmday-" + e.action + ".xml")),
              comparableExport(withFDatePlaceholder(r.file)))
        << e.action;
  }
}

// The demo seed loads into the model and every export reports its day.
TEST_F(ExportTest, DemoFarmDayExportsEveryCompletedLoad) {
  sqlExec(readFile(std::string(FEEDBRIDGE_SOURCE_DIR) + "/db/demo/farmday.sql"));
  std::vector<Record> pens = records("getdata");
  EXPECT_EQ(18u, pens.size());  // 2 pens x 4 feeds, twice; 1 pen x 2 feeds
  // The per-pen weights are the server's decimal arithmetic, whose last digit
  // differs between servers (417.60 on MariaDB, 417.59 on MySQL): the same
  // expression over the same rows, in a session of the bridge's, decides.
  db::Engine engine(testConnectParams(), false);
  db::QueryResult own;
  ASSERT_TRUE(db::query(engine,
                        "SELECT ROUND(d1.ActualWeightMinus / (SELECT SUM(ActualWeightMinus) "
                        "FROM downloadplandtl1 WHERE PID = d1.PID) * d2.ActualWeightMinus, 2) "
                        "FROM downloadplandtl1 d1 JOIN downloadplandtl2 d2 ON d2.PID = d1.PID "
                        "WHERE d1.PID = ? AND d1.Fname = 'Alfalfa hay' AND d2.Fname = 'Pen 2 High'",
                        {"1"}, &own)
                  .ok());
  auto alfalfa =
      where(where(where(pens, "BarName", "Pen 2 High"), "FeedName", "Alfalfa hay"), "Banci", "1");
  ASSERT_EQ(1u, alfalfa.size());
  ASSERT_EQ(1u, own.rowCount());
  EXPECT_EQ(own.value(0, 0), alfalfa[0]["BarFeedRealWeight"]);
  EXPECT_EQ(10u, records("getdatamix").size());
  EXPECT_EQ(5u, records("getdataresi").size());
}

TEST_F(ExportTest, DayWithoutCompletedPlansGivesHeadOnly) {
  seedFarmDay();
  for (const ExportAction& e : kExports) {
    ExportRun r = run(e.action, "2021-02-01");
    EXPECT_EQ("1\n", r.result.out) << e.action;
    EXPECT_EQ(headOnly(e.type), r.file) << e.action;
  }
}

TEST_F(ExportTest, DefaultPathIsActionAndDateBesideTheExecutable) {
  RunResult r = bridge_.run({"-a", "getdatamix", "-d", "2021-02-01"});
  EXPECT_EQ("1\n", r.out);
  EXPECT_EQ(headOnly("TMRDataMix"), readFile(bridge_.path() + "getdatamix2021-02-01"));
}

// A failed export leaves the path as it was: an earlier file whole, a new
// path with the empty file of the path check.
TEST_F(ExportTest, FailingStatementLeavesThePathAsItWas) {
  seedFarmDay();
  sqlExec("DROP TABLE downloadedplan");
  const std::string error = "Error 1146: Table 'feedhall2.downloadedplan' doesn't exist";
  struct {
    const char* action;
    std::string log;
  } cases[] = {
      // getdata logs its failure twice, identically; callers count on it.
      {"getdata", "[E]  err " + error + " 0\n[E]  err " + error + " 0\n"},
      {"getdatamix", "[E]  err " + error + " 0\n"},
      {"getdataresi", "[E]  select downloadedplan err " + error + " 0\n"},
  };
  for (const auto& c : cases) {
    for (const char* before : {"an older exchange file", ""}) {
      unlink(pathFor(c.action).c_str());
      if (*before != '\0') writeFile(pathFor(c.action), before);
      ExportRun r = run(c.action);
      EXPECT_EQ(c.log + "[E]  fail " + error + "\n", normalizeLog(r.result.out)) << c.action;
      EXPECT_EQ(0, r.result.status) << c.action;
      EXPECT_TRUE(fileExists(pathFor(c.action))) << c.action;
      EXPECT_EQ(before, r.file) << c.action;
    }
  }
}

TEST_F(ExportTest, FailingWriteIsLoggedOnce) {
  seedFarmDay();
  for (const ExportAction& e : kExports) {
    RunResult r = bridge_.run({"-a", e.action, "-d", "2021-01-05", "-p", "/dev/full"});
    EXPECT_EQ(
        "[E]  f.Write err write /dev/full: no space left on device\n"
        "[E]  fail write /dev/full: no space left on device\n",
        normalizeLog(r.out))
        << e.action;
  }
}

// A document that cannot be written whole never reaches the path: the path
// keeps the file it held and nothing is left beside it.
TEST_F(ExportTest, WriteFailurePartWayLeavesThePathAsItWas) {
  seedFarmDay();
  enum class Fault { kFileSizeLimit, kFullFileSystem };
  static const struct {
    const char* name;
    Fault fault;
    const char* reason;
  } kCases[] = {
      // The document is over 13 kB; both limits cut it part way.
      {"file size limit", Fault::kFileSizeLimit, "file too large"},
      {"full file system", Fault::kFullFileSystem, "no space left on device"},
  };
  for (const auto& c : kCases) {
    ScopedTempDir dir;
    std::optional<SmallFileSystem> small;
    if (c.fault == Fault::kFullFileSystem) {
      small.emplace(dir.path(), "4k");
      if (!small->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small->error();
    }
    const std::string path = dir.path() + "getdata.xml";
    writeFile(path, "an older exchange file");
    RunResult r;
    {
      std::optional<FileSizeLimit> limit;
      if (c.fault == Fault::kFileSizeLimit) limit.emplace(4096);
      r = bridge_.run({"-a", "getdata", "-d", "2021-01-05", "-p", path});
    }
    const std::string error = std::string("write ") + path + ": " + c.reason;
    EXPECT_EQ("[E]  f.Write err " + error + "\n[E]  fail " + error + "\n", normalizeLog(r.out))
        << c.name;
    EXPECT_EQ(0, resultLines(r.out)) << c.name;
    EXPECT_EQ(0, r.status) << c.name;
    EXPECT_EQ(std::set<std::string>{"getdata.xml"}, namesIn(dir.path())) << c.name;
    EXPECT_EQ("an older exchange file", readFile(path)) << c.name;
  }
}

TEST_F(ExportTest, AwkwardValuesAreEscaped) {
  sqlExec(
      "INSERT INTO downloadedplan (id, Mydate, IsCompleted, Times) VALUES (1, '2021-01-05', 1, 1);"
      "INSERT INTO downloadplandtl2 (PID, Fname, cowclassname, FBarID) VALUES "
      "  (1, 'A&B <\"x\"> ''y''\tz\nw', 'Fresh\r', 1);"
      "INSERT INTO barfeedremain (barid, RemainDate, Remain) VALUES (1, '2021-01-04', 1.5);");
  ExportRun r = run("getdataresi");
  EXPECT_NE(std::string::npos,
            r.file.find("\n          <BarName>A&amp;B &lt;&#34;x&#34;&gt; &#39;y&#39;&#x9;z&#xA;w"
                        "</BarName>\n          <GroupTypeCode></GroupTypeCode>\n          "
                        "<GroupTypeName>Fresh&#xD;</GroupTypeName>\n"))
      << r.file;
}

// Plans that each feed one pen (named after the plan) with one feed, under a
// recipe of the same name, so that every plan gives its own record.
TEST_F(ExportTest, ShiftAndBatchComeFromTimesAndProjName) {
  struct {
    const char* times;
    const char* projName;
    const char* banci;
    const char* mixBatch;
  } cases[] = {
      {"1", "P12.3", "1", "3"}, {"2", "A.B.14", "1", "14"}, {"3", "12", "2", "12"},
      {"4", "P.7x", "2", "7"},  {"5", "abc", "3", "0"},     {"6", "P9.", "3", "0"},
      {"7", "P1.1", "", "1"},   {"NULL", "P1.2", "", "2"},
  };
  sqlExec("INSERT INTO feed (id, feedCode, FNAME) VALUES (1, 'F001', 'Corn silage');");
  int plan = 0;
  for (const auto& c : cases) {
    std::string id = std::to_string(++plan);
    sqlExec("INSERT INTO downloadedplan (id, Mydate, IsCompleted, Times, ProjName) VALUES (" + id +
            ", '2021-01-05', 1, " + c.times + ", '" + c.projName + "');" +
            "INSERT INTO downloadplandtl1 (PID, sort, FID, Fname, LWEIGHT, ActualWeightMinus) "
            "VALUES (" +
            id + ", 1, 1, 'Corn silage', 10, 10);" +
            "INSERT INTO downloadplandtl2 (PID, Fname, feedtempletName, LWEIGHT) VALUES (" + id +
            ", 'Pen " + id + "', 'Recipe " + id + "', 10);");
  }
  std::vector<Record> pens = records("getdata");
  std::vector<Record> mixes = records("getdatamix");
  plan = 0;
  for (const auto& c : cases) {
    std::string id = std::to_string(++plan);
    auto pen = where(pens, "BarName", "Pen " + id);
    auto mix = where(mixes, "RecipeName", "Recipe " + id);
    ASSERT_EQ(1u, pen.size()) << c.projName;
    ASSERT_EQ(1u, mix.size()) << c.projName;
    EXPECT_EQ(c.banci, pen[0]["Banci"]) << c.times;
    EXPECT_EQ(c.banci, mix[0]["Banci"]) << c.times;
    EXPECT_EQ(c.mixBatch, pen[0]["MixBatch"]) << c.projName;
    EXPECT_EQ(c.mixBatch, mix[0]["MixBatch"]) << c.projName;
  }
}

// Plans 1 to 3 are all shift 1 and batch 1 and feed Corn silage to Pen X;
// plan 3 plans no weight at all. Plan 4, shift 2, plans no weight either.
TEST_F(ExportTest, PlansOfOneShiftAddUp) {
  sqlExec(
      "INSERT INTO feed (id, feedCode, FNAME) VALUES (1, 'F001', 'Corn silage'), "
      "  (2, 'F002', 'Alfalfa hay');"
      "INSERT INTO downloadedplan (id, Mydate, IsCompleted, Times, ProjName) VALUES "
      "  (1, '2021-01-05', 1, 1, 'A.1'), (2, '2021-01-05', 1, 2, 'B.1'), "
      "  (3, '2021-01-05', 1, 1, 'C.1'), (4, '2021-01-05', 1, 3, 'D.1');"
      "INSERT INTO downloadplandtl1 (PID, sort, FID, Fname, LWEIGHT, ActualWeightMinus) VALUES "
      "  (1, 1, 1, 'Corn silage', 600, 610), (1, 2, 2, 'Alfalfa hay', 400, 390),"
      "  (2, 1, 1, 'Corn silage', 300, 300),"
      "  (3, 1, 1, 'Corn silage', 0, 50),"
      "  (4, 1, 1, 'Corn silage', 0, 80);"
      "INSERT INTO downloadplandtl2 (PID, Fname, feedtempletName, LWEIGHT, ActualWeightMinus) "
      "VALUES (1, 'Pen X', 'Lactation TMR', 700, 700), (1, 'Pen Y', 'Lactation TMR', 300, 300),"
      "  (2, 'Pen X', 'Lactation TMR', 100, 90), (3, 'Pen X', 'Lactation TMR', 40, 40),"
      "  (4, 'Pen X', 'Lactation TMR', 20, 20);");

  std::vector<Record> pens = records("getdata");
  auto shift1 =
      where(where(where(pens, "BarName", "Pen X"), "FeedName", "Corn silage"), "Banci", "1");
  ASSERT_EQ(1u, shift1.size());
  EXPECT_EQ("840.00", shift1[0]["BarRecipePlanWeight"]);  // 700 + 100 + 40
  EXPECT_EQ("520.00", shift1[0]["BarFeedPlanWeight"]);    // 420 + 100; plan 3 adds nothing
  EXPECT_EQ("557.00", shift1[0]["BarFeedRealWeight"]);    // 427 + 90 + 40
  auto shift2 = where(where(pens, "BarName", "Pen X"), "Banci", "2");
  ASSERT_EQ(1u, shift2.size());
  EXPECT_EQ("", shift2[0]["BarFeedPlanWeight"]);
  EXPECT_EQ("20.00", shift2[0]["BarFeedRealWeight"]);
  // The worked example of one plan: feeds 600 and 400, pens 700 and 300.
  auto penY = where(pens, "BarName", "Pen Y");
  ASSERT_EQ(2u, penY.size());
  EXPECT_EQ("120.00", where(penY, "FeedName", "Alfalfa hay")[0]["BarFeedPlanWeight"]);
  EXPECT_EQ("180.00", where(penY, "FeedName", "Corn silage")[0]["BarFeedPlanWeight"]);

  std::vector<Record> mixes = records("getdatamix");
  auto corn = where(where(mixes, "FeedName", "Corn silage"), "Banci", "1");
  ASSERT_EQ(1u, corn.size());
  EXPECT_EQ("900.00", corn[0]["RecipeWeight"]);      // 600 + 300 + 0
  EXPECT_EQ("960.00", corn[0]["SystemWeight"]);      // 610 + 300 + 50
  EXPECT_EQ("1350.00", corn[0]["FeedWeightTotal"]);  // each plan's whole load: 1000 + 300 + 50
}

// One feed line loaded in two goes: the loading records share its sort.
TEST_F(ExportTest, FeedLineLoadedTwice) {
  sqlExec(
      "INSERT INTO feed (id, feedCode, FNAME) VALUES (1, 'F001', 'Corn silage');"
      "INSERT INTO downloadedplan (id, Mydate, IsCompleted, Times, ProjName) VALUES "
      "  (1, '2021-01-05', 1, 1, 'P1.1');"
      "INSERT INTO downloadplandtl1 (PID, sort, FID, Fname, LWEIGHT, ActualWeightMinus) VALUES "
      "  (1, 1, 1, 'Corn silage', 100, 100);"
      "INSERT INTO downloadplandtl1_exec (PID, sort, InTime, ActualWeight, ActualWeightMinus) "
      "VALUES (1, 1, '2021-01-05 06:00:00', 60, 60), (1, 1, '2021-01-05 06:05:00', 100, 40);"
      "INSERT INTO downloadplandtl2 (PID, Fname, feedtempletName, LWEIGHT, ActualWeight, "
      "  ActualWeightMinus, Intime) VALUES "
      "  (1, 'Pen X', 'Lactation TMR', 100, 100, 100, '2021-01-05 07:00:00');");

  // Both loadings add up to the line (status not 2); the scale has no
  // reading of the delivery, so the loadings are never looked up (status 3).
  std::vector<Record> pens = records("getdata");
  ASSERT_EQ(1u, pens.size());
  EXPECT_EQ("3", pens[0]["DStatus"]);

  std::vector<Record> mixes = records("getdatamix");
  ASSERT_EQ(1u, mixes.size());
  EXPECT_EQ("200.00", mixes[0]["RecipeWeight"]);
  EXPECT_EQ("200.00", mixes[0]["SystemWeight"]);
  EXPECT_EQ("200.00", mixes[0]["FeedWeightTotal"]);
  EXPECT_EQ("2021-01-05 06:00:00", mixes[0]["MixStartTime"]);
  EXPECT_EQ("2021-01-05 06:05:00", mixes[0]["MixEndTime"]);

  // Once the delivery is on the scale, the loading's time and weight are
  // looked up and the server refuses two rows for one value.
  // The file of the run before stays.
  sqlExec("INSERT INTO recweight (MTime, Weight) VALUES ('2021-01-05 07:00:00', 100);");
  const std::string before = readFile(pathFor("getdata"));
  ExportRun r = run("getdata");
  const std::string error = "Error 1242: Subquery returns more than 1 row";
  EXPECT_EQ("[E]  err " + error + " 0\n[E]  err " + error + " 0\n[E]  fail " + error + "\n",
            normalizeLog(r.result.out));
  EXPECT_EQ(before, r.file);
}

TEST_F(ExportTest, LeftoverIsThatOfTheDayBefore) {
  struct {
    const char* date;
    const char* feedDate;
    const char* resiDate;
  } cases[] = {
      {"2021-03-01", "2021-02-28", "2021-03-01"},
      {"2021-01-01", "2020-12-31", "2021-01-01"},
      {"2020/03/01", "2020-02-29", "2020-03-01"},
  };
  for (const auto& c : cases) {
    sqlExec(std::string("DELETE FROM downloadedplan; DELETE FROM downloadplandtl2; "
                        "DELETE FROM barfeedremain;"
                        "INSERT INTO downloadedplan (id, Mydate, IsCompleted) VALUES (1, '") +
            c.resiDate + "', 1);" +
            "INSERT INTO downloadplandtl2 (PID, Fname, FBarID) VALUES (1, 'Pen X', 1);"
            "INSERT INTO barfeedremain (barid, RemainDate, Remain) VALUES (1, '" +
            c.feedDate + "', 7.25), (1, '" + c.resiDate + "', 99);");
    std::vector<Record> rs = records("getdataresi", c.date);
    ASSERT_EQ(1u, rs.size()) << c.date;
    EXPECT_EQ(c.feedDate, rs[0]["FeedDate"]) << c.date;
    EXPECT_EQ(c.resiDate, rs[0]["ResiDate"]) << c.date;
    EXPECT_EQ("7.25", rs[0]["ResiWeight"]) << c.date;
  }
}

TEST_F(ExportTest, LeftoverRecordsMultiplyWithTheirMatches) {
  sqlExec(
      "INSERT INTO downloadedplan (id, Mydate, IsCompleted, Times) VALUES "
      "  (1, '2021-01-05', 1, 1), (2, '2021-01-05', 1, 3), (3, '2021-01-05', 0, 5);"
      // Pen X has a line on both completed plans (and one on the open plan 3).
      "INSERT INTO downloadplandtl2 (PID, Fname, FBarID) VALUES "
      "  (1, 'Pen X', 1), (2, 'Pen X', 1), (3, 'Pen X', 1), (1, 'Pen Y', 2), (1, 'Pen Z', 3);"
      // Pen Y has two leftovers of the same day.
      "INSERT INTO barfeedremain (barid, RemainDate, Remain) VALUES "
      "  (1, '2021-01-04', 10), (2, '2021-01-04', 5), (2, '2021-01-04', 6), (3, '2021-01-04', 2);"
      // Pen Z has two feedp rows.
      "INSERT INTO feedp (barid, BNAME) VALUES (1, 'Pen X'), (2, 'Pen Y'), (3, 'Pen Z'), "
      "  (3, 'Pen Z bis');"
      "INSERT INTO bar (id, class) VALUES (1, 'Fresh'), (2, 'High'), (3, 'Dry');");
  std::vector<Record> rs = records("getdataresi");
  EXPECT_EQ(6u, rs.size());
  auto penX = where(rs, "BarName", "Pen X");
  ASSERT_EQ(2u, penX.size());
  EXPECT_EQ("10.00", penX[0]["ResiWeight"]);
  EXPECT_EQ("10.00", penX[1]["ResiWeight"]);
  auto penY = where(rs, "BarName", "Pen Y");
  ASSERT_EQ(2u, penY.size());
  EXPECT_EQ((std::set<std::string>{"5.00", "6.00"}),
            (std::set<std::string>{penY[0]["ResiWeight"], penY[1]["ResiWeight"]}));
  auto penZ = where(rs, "BarName", "Pen Z");
  ASSERT_EQ(2u, penZ.size());
  EXPECT_EQ("Dry", penZ[0]["ResiGroupTypeName"]);
}

}  // namespace
}  // namespace feedbridge::test
