#ifndef FEEDBRIDGE_DB_LOCAL_LOAD_H_
#define FEEDBRIDGE_DB_LOCAL_LOAD_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace feedbridge::db {

// A single-row "INSERT INTO t (columns) VALUES (...)" written as the
// "LOAD DATA LOCAL INFILE" statement that puts the same values into the same
// columns of the same table, for many rows sent as one block of text: each
// "?" becomes a field of the block's lines, every other value (NOW()) a SET
// clause. The block separates fields and lines by two control characters
// that no exchange file can hold (XML refuses them), with no quoting and no
// escapes, so that every value reaches the server byte for byte; a row that
// cannot be written so stays out of the block (appendRow()).
class LocalLoad {
 public:
  // Fails (returns false) unless `sql` is a plain INSERT INTO one table with
  // a list of columns and one row of values and nothing after it, whose
  // values are "?" or hold no "?".
  static bool from(std::string_view sql, LocalLoad* out);

  // The statement, reading the block in `charset` (the connection's, so
  // that the values are read as the INSERT's would be).
  std::string statement(std::string_view charset) const;

  // The "?" marks of the INSERT: the fields of one line.
  size_t fields() const { return fields_.size(); }

  // Appends `row` (one value per "?") as one line of the block. Returns
  // false, appending nothing, for a row of another width or with a value
  // that the block cannot carry unchanged: one holding a separator, or the
  // word NULL, which some servers read as no value in such a block.
  bool appendRow(const std::vector<std::string>& row, std::string* block) const;

 private:
  std::string table_;
  std::vector<std::string> fields_;                        // columns of the "?" marks
  std::vector<std::pair<std::string, std::string>> sets_;  // column, value
};

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_LOCAL_LOAD_H_
