#include "check/merge_indexes.h"

#include <cstdlib>
#include <string_view>

#include "db/query.h"
#include "platform/error.h"
#include "platform/text.h"

namespace feedbridge::check {

namespace {

// A table whose rows the merges look up by a column, and from how many
// rows lacking an index that begins with it costs a farm seconds or more
// per import (measured with scripts/bench-merges: a merged table's rows are
// compared with each of the day's staged rows, a staging table's with every
// earlier day's too). The templates are looked up by an OR of three
// columns: an index on any one of them turns the join round, so that the
// day's staged lines are read once; more do not make the merges faster.
struct MergeTable {
  std::string_view table;
  unsigned long long largeFrom;
  std::string_view columns[3];  // an index beginning with one of them serves
  std::string_view use;
  std::string_view add;
};

constexpr MergeTable kMergeTables[] = {
    {"feed",
     1000,
     {"feedCode"},
     "by which the merges of senddatarecipe and senddatafeed find each staged feed",
     "ALTER TABLE feed ADD INDEX idx_feedcode (feedCode)"},
    {"feedtemplet",
     200,
     {"feedtempletCode", "vdlFeedtempletName", "TNAME"},
     "by which the merges of senddatarecipe find each staged recipe's template",
     "ALTER TABLE feedtemplet ADD INDEX idx_code (feedtempletCode)"},
    {"ftdetail",
     1000,
     {"FTID"},
     "by which the merges of senddatarecipe find a template's lines",
     "ALTER TABLE ftdetail ADD INDEX idx_ftid_sort (FTID, sort)"},
    {"vdl_senddatarecipe",
     10000,
     {"getDate"},
     "by which the merges of senddatarecipe take the working date's rows from those of "
     "earlier days",
     "ALTER TABLE vdl_senddatarecipe ADD INDEX idx_getdate (getDate)"},
    {"vdl_senddatafeed",
     10000,
     {"getDate"},
     "by which the procedure vdl_synfeeddata of senddatafeed takes the working date's rows "
     "from those of earlier days",
     "ALTER TABLE vdl_senddatafeed ADD INDEX idx_getdate (getDate)"},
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
    std::string columns;
    bool served = false;
    for (std::string_view column : table.columns) {
      if (column.empty()) continue;
      served = served || leading.find("," + platform::lowerCase(column) + ",") != std::string::npos;
      columns += (columns.empty() ? "" : ", ") + std::string(column);
    }
    if (served) continue;
    const size_t last = columns.rfind(", ");
    if (last != std::string::npos) columns.replace(last, 2, " or ");
    notes.push_back("the table " + std::string(table.table) + " holds about " +
                    std::to_string(estimate) + " rows and no index of it begins with " + columns +
                    ", " + std::string(table.use) +
                    ": they work, but take the longer the more rows it holds; a farm's "
                    "administrator can add one: " +
                    std::string(table.add));
  }
  return notes;
}

}  // namespace feedbridge::check
