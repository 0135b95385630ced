/*
 * Turns a single-row INSERT into a bulk load: from() sorts its columns into fields_ and sets_,
 * statement() writes the SQL, and appendRow() builds the data. The last two must agree on the
 * order of fields_ and on both separators, since the server matches values to columns by position.
 */
#include "db/local_load.h"

#include "db/connection.h"
#include "db/multi_row_insert.h"
#include "db/sql_text.h"
#include "platform/text.h"

namespace feedbridge::db {

namespace {

// appendRow() spells both separators out again in its search, so a change here must be made there
// too.
constexpr char kFieldEnd = '\x1f';  // unit separator
constexpr char kLineEnd = '\x1e';   // record separator

}  // namespace

// "INSERT INTO t (a, b, c) VALUES (?, NOW(), ?)" gives fields_ a and c, and sets_ b with NOW().
// *out is written only on success.
bool LocalLoad::from(std::string_view sql, LocalLoad* out) {
  MultiRowInsert insert;
  if (!MultiRowInsert::split(sql, &insert) || !insert.endsWithRow()) return false;
  const std::string_view table = statementTarget(sql);
  // No modifier (IGNORE, a priority): those change what a row's failure does.
  if (table.empty() || statementLabel(sql) != "INSERT INTO " + std::string(table)) return false;
  const std::vector<std::string_view> columns = insertColumns(sql);
  const std::vector<std::string_view> values = insertValues(sql);
  if (columns.empty() || columns.size() != values.size()) return false;
  LocalLoad load;
  load.table_.assign(table);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (values[i] == "?") {
      load.fields_.emplace_back(columns[i]);
    } else if (values[i].find('?') == std::string_view::npos) {
      load.sets_.emplace_back(std::string(columns[i]), std::string(values[i]));
    } else {
      // A "?" inside a larger expression, such as "? + 1", is neither a plain field nor a constant
      // SET value.
      return false;
    }
  }
  if (load.fields_.size() != insert.placeholders()) return false;
  *out = std::move(load);
  return true;
}

std::string LocalLoad::statement(std::string_view charset) const {
  std::string sql = "LOAD DATA LOCAL INFILE '" + std::string(kLocalRowsName) + "' INTO TABLE " +
                    table_ + " CHARACTER SET " + std::string(charset) + " FIELDS TERMINATED BY '" +
                    kFieldEnd + "' ENCLOSED BY '' ESCAPED BY '' LINES TERMINATED BY '" + kLineEnd +
                    "' (";
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) sql += ',';
    sql += fields_[i];
  }
  sql += ')';
  for (size_t i = 0; i < sets_.size(); ++i) {
    sql += i == 0 ? " SET " : ", ";
    sql += sets_[i].first + " = " + sets_[i].second;
  }
  return sql;
}

bool LocalLoad::appendRow(const std::vector<std::string>& row, std::string* block) const {
  if (row.size() != fields_.size()) return false;
  // All values are checked before the first is written, so a refused row leaves no partial line in
  // the block.
  for (const std::string& value : row) {
    if (value.find_first_of(std::string_view("\x1e\x1f", 2)) != std::string::npos ||
        platform::equalsIgnoringAsciiCase(value, "NULL")) {
      return false;
    }
  }
  // The row "7", "x" becomes four bytes: 7, 0x1F, x, 0x1E.
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) block->push_back(kFieldEnd);
    block->append(row[i]);
  }
  block->push_back(kLineEnd);
  return true;
}

}  // namespace feedbridge::db
