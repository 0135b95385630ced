// Text values longer than the first fetch buffer of their column, beside
// short values and NULLs in consecutive rows: every value of every row must
// come back whole, whatever the length of the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/engine.h"
#include "db/query.h"
#include "db_util.h"

namespace feedbridge::test {
namespace {

// A text of exactly `bytes` UTF-8 bytes: `unit` repeated, then ASCII letters
// for the bytes that a whole unit no longer fits into.
std::string textOfBytes(const std::string& unit, size_t bytes) {
  std::string text;
  while (text.size() + unit.size() <= bytes) text += unit;
  while (text.size() < bytes) text += 'x';
  return text;
}

std::string ascii(size_t bytes) { return textOfBytes("a", bytes); }
std::string chinese(size_t bytes) { return textOfBytes("饲", bytes); }

// Equal texts; a failure names the lengths and the first differing byte
// instead of printing values of thousands of bytes.
::testing::AssertionResult sameText(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  return ::testing::AssertionFailure() << "expected " << expected.size() << " bytes, got "
                                       << actual.size() << ", first difference at byte " << at;
}

// SQL literal of a value, or NULL for an absent one.
std::string literal(const std::string* text) { return text ? "'" + *text + "'" : "NULL"; }

struct LongRow {
  const std::string* name;  // nullptr: NULL
  const std::string* note;
};

class LongValueTest : public ::testing::Test {
 protected:
  void SetUp() override { resetDatabase(false); }
  db::Engine engine_{testConnectParams(), false};
};

TEST_F(LongValueTest, EveryValueOfEveryRowComesBackWhole) {
  const std::string shortName = "Zhang San", shortChinese = "王五", empty;
  const std::string a255 = ascii(255), a256 = ascii(256), a257 = ascii(257), a1000 = ascii(1000),
                    a70000 = ascii(70000);
  const std::string c255 = chinese(255), c256 = chinese(256), c257 = chinese(257),
                    c1000 = chinese(1000), c70000 = chinese(70000);
  ASSERT_EQ(70000u, c70000.size());
  const std::vector<LongRow> rows = {
      {&shortName, nullptr}, {&a255, &shortChinese}, {nullptr, &empty},     {&c256, &a257},
      {&a256, nullptr},      {&c257, &empty},        {&a1000, &c255},       {&shortChinese, &a256},
      {&c1000, &c1000},      {nullptr, &a1000},      {&a70000, &shortName}, {&c70000, &c257},
      {nullptr, nullptr},    {&shortName, &empty},   {&c255, &a255},
  };
  sqlExec(
      "CREATE TABLE longs (id INT PRIMARY KEY, name MEDIUMTEXT NULL, note VARCHAR(1000) NULL, "
      "weight DECIMAL(10,2), day DATE) DEFAULT CHARSET=utf8mb4");
  for (size_t i = 0; i < rows.size(); ++i) {
    sqlExec("INSERT INTO longs VALUES (" + std::to_string(i + 1) + ", " + literal(rows[i].name) +
            ", " + literal(rows[i].note) + ", " + std::to_string(i + 1) + ".50, '2021-01-" +
            (i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + "')");
  }

  // The columns around the long ones are texts too (DECIMAL, a formatted
  // date, the argument), as in the exports.
  const std::string sql =
      "SELECT ? AS FarmCode, id, name, weight, DATE_FORMAT(day, '%Y-%m-%d') AS FeedDate, note "
      "FROM longs ORDER BY id";
  db::QueryResult r;
  Error e = db::query(engine_, sql, {"F01"}, &r);
  ASSERT_TRUE(e.ok()) << e.text();

  // Handed out row by row as they arrive, as the exports read them, the
  // values are the same.
  struct Collected final : db::RowSink {
    std::vector<std::string> values;
    void begin(const std::vector<std::string>&, size_t) override {}
    void row(std::vector<std::string>& row) override {
      values.insert(values.end(), row.begin(), row.end());
    }
  } streamed;
  e = db::queryRows(engine_, sql, {"F01"}, streamed);
  ASSERT_TRUE(e.ok()) << e.text();
  EXPECT_TRUE(streamed.values == r.values);

  ASSERT_EQ(rows.size(), r.rowCount());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    auto row = r.rowMap(i);
    EXPECT_EQ("F01", row["FarmCode"]) << "row " << n;
    EXPECT_EQ(n, row["id"]) << "row " << n;
    EXPECT_TRUE(sameText(rows[i].name ? *rows[i].name : "", row["name"])) << "name, row " << n;
    EXPECT_EQ(n + ".50", row["weight"]) << "row " << n;
    EXPECT_EQ("2021-01-" + std::string(i + 1 < 10 ? "0" : "") + n, row["FeedDate"]) << "row " << n;
    EXPECT_TRUE(sameText(rows[i].note ? *rows[i].note : "", row["note"])) << "note, row " << n;
  }
}

}  // namespace
}  // namespace feedbridge::test
