#ifndef FEEDBRIDGE_DB_MULTI_ROW_INSERT_H_
#define FEEDBRIDGE_DB_MULTI_ROW_INSERT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace feedbridge::db {

// A single-row "INSERT ... VALUES (...)" statement taken apart around its
// row of values, so that the same statement can be written for many rows:
// the text up to and with the row, ",(...)" once more for every further
// row, then the rest of the text. Every server takes such a statement, and
// it inserts its rows in the order written. Holds views into the text it was
// split from, which must outlive it.
class MultiRowInsert {
 public:
  // Splits `sql`. Fails (returns false) unless it is an INSERT or REPLACE
  // whose first VALUES keyword is followed by exactly one parenthesised row
  // that holds every "?" of the statement, and the statement has no
  // comment. Anything else (INSERT ... SELECT, two rows already, a "?"
  // after the row) keeps its single-row meaning only as written.
  static bool split(std::string_view sql, MultiRowInsert* out);

  // The "?" marks of one row.
  size_t placeholders() const { return placeholders_; }
  // The statement for `rows` rows (at least one); for one row it is the
  // text it was split from.
  std::string text(size_t rows) const;
  // The length of text(rows), without building it.
  size_t textBytes(size_t rows) const;
  // Whether nothing but blanks follows the row (no ON DUPLICATE KEY UPDATE
  // or the like).
  bool endsWithRow() const;
  // The table the statement writes, without quotes; empty when the
  // statement names it with its database or in a way not read here.
  std::string_view table() const { return table_; }

 private:
  std::string_view table_;
  std::string_view head_;  // up to the row
  std::string_view row_;   // "(" ... ")"
  std::string_view tail_;  // after the row
  size_t placeholders_ = 0;
};

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_MULTI_ROW_INSERT_H_
