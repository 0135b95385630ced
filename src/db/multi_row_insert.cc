#include "db/multi_row_insert.h"

#include "db/sql_text.h"
#include "platform/text.h"

namespace feedbridge::db {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

bool MultiRowInsert::split(std::string_view sql, MultiRowInsert* out) {
  size_t i = 0;
  while (i < sql.size() && isBlank(sql[i])) ++i;
  size_t verbEnd = i;
  while (verbEnd < sql.size() && isSqlWordChar(sql[verbEnd])) ++verbEnd;
  std::string_view verb = sql.substr(i, verbEnd - i);
  if (!platform::equalsIgnoringAsciiCase(verb, "INSERT") &&
      !platform::equalsIgnoringAsciiCase(verb, "REPLACE")) {
    return false;
  }

  // One pass over the text outside quoted strings and names: find the row
  // after the first VALUES at the outer level, and make sure every "?" is
  // inside it. Comments are refused rather than read.
  size_t rowBegin = std::string_view::npos;
  size_t rowEnd = std::string_view::npos;
  bool expectRow = false;
  int depth = 0;
  size_t marks = 0;
  for (i = verbEnd; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      // A backslash escapes the next character in strings, never in names;
      // a doubled quote reads as the end of one quoted part and the start
      // of the next, which comes to the same.
      for (++i; i < sql.size() && sql[i] != c; ++i) {
        if (sql[i] == '\\' && c != '`') ++i;
      }
      if (i >= sql.size()) return false;
      if (expectRow) return false;
      continue;
    }
    if (c == '#' || (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') ||
        (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*')) {
      return false;
    }
    if (isBlank(c)) continue;
    if (expectRow) {
      if (c != '(') return false;
      expectRow = false;
      rowBegin = i;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return false;
      if (depth == 0 && rowBegin != std::string_view::npos && rowEnd == std::string_view::npos) {
        rowEnd = i + 1;
        size_t next = rowEnd;
        while (next < sql.size() && isBlank(sql[next])) ++next;
        if (next < sql.size() && sql[next] == ',') return false;  // a second row
      }
    } else if (c == '?') {
      if (rowBegin == std::string_view::npos || rowEnd != std::string_view::npos) return false;
      ++marks;
    } else if (isSqlWordChar(c)) {
      size_t end = i;
      while (end < sql.size() && isSqlWordChar(sql[end])) ++end;
      if (depth == 0 && rowBegin == std::string_view::npos &&
          platform::equalsIgnoringAsciiCase(sql.substr(i, end - i), "VALUES")) {
        expectRow = true;
      }
      i = end - 1;
    }
  }
  if (rowEnd == std::string_view::npos || depth != 0 || marks == 0) return false;
  out->head_ = sql.substr(0, rowBegin);
  out->row_ = sql.substr(rowBegin, rowEnd - rowBegin);
  out->tail_ = sql.substr(rowEnd);
  out->placeholders_ = marks;
  out->table_ = statementTarget(sql);
  return true;
}

bool MultiRowInsert::endsWithRow() const {
  for (char c : tail_) {
    if (!isBlank(c)) return false;
  }
  return true;
}

size_t MultiRowInsert::textBytes(size_t rows) const {
  return head_.size() + rows * (row_.size() + 1) - 1 + tail_.size();
}

std::string MultiRowInsert::text(size_t rows) const {
  std::string sql;
  sql.reserve(textBytes(rows));
  sql.append(head_);
  sql.append(row_);
  for (size_t r = 1; r < rows; ++r) {
    sql.push_back(',');
    sql.append(row_);
  }
  sql.append(tail_);
  return sql;
}

}  // namespace feedbridge::db
