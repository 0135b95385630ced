#include "check/merge_indexes.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "db/query.h"
#include "platform/error.h"
#include "platform/text.h"

namespace feedbridge::check {

namespace {

// A column that a merge looks a table's rows up by, and the index to add
// where none begins with it.
struct Lookup {
  std::string_view column;
  std::string_view index;  // name (columns), as ADD INDEX takes it
};

// A table whose lookups cost a farm seconds or more per import once it
// holds `largeFrom` rows and an index is missing (measured with
// scripts/bench-merges: a merged table's rows are compared with each of the
// day's staged rows, a staging table's with every earlier day's too). The
// templates' three lookups are one OR: the server uses their indexes only
// when all three have one.
struct MergeTable {
  std::string_view table;
  unsigned long long largeFrom;
  std::string_view use;
  Lookup lookups[3];
};

constexpr MergeTable kMergeTables[] = {
    {"feed",
     1000,
     "by which the merges of senddatarecipe and senddatafeed find each staged feed",
     {{"feedCode", "idx_feedcode (feedCode)"}}},
    {"feedtemplet",
     200,
     "by which the merges of senddatarecipe find each staged recipe's template",
     {{"feedtempletCode", "idx_code (feedtempletCode)"},
      {"vdlFeedtempletName", "idx_vdlname (vdlFeedtempletName)"},
      {"TNAME", "idx_tname (TNAME)"}}},
    {"ftdetail",
     1000,
     "by which the merges of senddatarecipe find a template's lines",
     {{"FTID", "idx_ftid_sort (FTID, sort)"}}},
    {"vdl_senddatarecipe",
     10000,
     "by which the merges of senddatarecipe take the working date's rows from those of "
     "earlier days",
     {{"getDate", "idx_getdate (getDate)"}}},
    {"vdl_senddatafeed",
     10000,
     "by which the procedure vdl_synfeeddata of senddatafeed takes the working date's rows "
     "from those of earlier days",
     {{"getDate", "idx_getdate (getDate)"}}},
};

// The table's estimated rows (0 for a view) and the first columns of its
// indexes, in lower case, each followed by a comma; no row when the table
// is missing.
constexpr std::string_view kTableQuery =
    "SELECT IFNULL(t.TABLE_ROWS, 0), IFNULL((SELECT GROUP_CONCAT(LOWER(s.COLUMN_NAME), ','\n"
    "SEPARATOR '') FROM information_schema.STATISTICS s WHERE s.TABLE_SCHEMA = t.TABLE_SCHEMA\n"
    "AND s.TABLE_NAME = t.TABLE_NAME AND s.SEQ_IN_INDEX = 1), '')\n"
    "FROM information_schema.TABLES t WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = ?";

}  // namespace

std::vector<std::string> mergeIndexNotes(db::Engine& engine) {
  std::vector<std::string> notes;
  for (const MergeTable& table : kMergeTables) {
    db::QueryResult rows;
    Error e = db::query(engine, kTableQuery, {std::string(table.table)}, &rows);
    if (!e.ok() || rows.rowCount() != 1) continue;
    const unsigned long long estimate = std::strtoull(rows.value(0, 0).c_str(), nullptr, 10);
    if (estimate < table.largeFrom) continue;
    const std::string leading = "," + rows.value(0, 1);
    std::vector<std::string_view> columns;
    std::string add;
    for (const Lookup& lookup : table.lookups) {
      if (lookup.column.empty() ||
          leading.find("," + platform::lowerCase(lookup.column) + ",") != std::string::npos) {
        continue;
      }
      columns.push_back(lookup.column);
      add += (add.empty() ? " ADD INDEX " : ", ADD INDEX ") + std::string(lookup.index);
    }
    const size_t missing = columns.size();
    if (missing == 0) continue;
    std::string named;
    for (size_t i = 0; i < missing; ++i) {
      named += (i == 0 ? "" : i + 1 == missing ? " and " : ", ") + std::string(columns[i]);
    }
    notes.push_back("the table " + std::string(table.table) + " holds about " +
                    std::to_string(estimate) + " rows and lacks " +
                    (missing == 1 ? "an index that begins with " : "indexes that begin with ") +
                    named + ", " + std::string(table.use) +
                    ": they work, but take the longer the more rows it holds; a farm's "
                    "administrator can add " +
                    (missing == 1 ? "it" : "them") + ": ALTER TABLE " + std::string(table.table) +
                    add);
  }
  return notes;
}

}  // namespace feedbridge::check
