#ifndef FEEDBRIDGE_DB_QUERY_H_
#define FEEDBRIDGE_DB_QUERY_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/engine.h"
#include "platform/error.h"

namespace feedbridge::db {

// All rows of a query, each value already turned into its text. Rows are
// stored one after the other, `columns.size()` values each.
struct QueryResult {
  std::vector<std::string> columns;  // column labels, in column order
  std::vector<std::string> values;   // row-major

  size_t rowCount() const { return columns.empty() ? 0 : values.size() / columns.size(); }
  const std::string& value(size_t row, size_t column) const {
    return values[row * columns.size() + column];
  }
  // One row as a map from label to text; of two columns with the same label
  // the later one's text is kept.
  std::map<std::string, std::string> rowMap(size_t row) const;
};

// Receives the rows of a query as they are read, for a caller that turns
// them into something of its own instead of holding a QueryResult.
class RowSink {
 public:
  // Called once, before any row: the column labels in column order and the
  // number of rows that will follow, or 0 when rows are handed out as they
  // arrive (queryRows).
  virtual void begin(const std::vector<std::string>& columns, size_t rowCount) = 0;
  // Called once per row, in order, with its texts in column order; the sink
  // may move them out.
  virtual void row(std::vector<std::string>& values) = 0;

 protected:
  ~RowSink() = default;
};

// Runs one query on its own pooled connection and reads every row into
// *out. With arguments it runs as a server-side prepared statement with each
// argument bound as a string and the rows in the server's typed form; without
// arguments as one plain query. A failure anywhere, fetching included, fails
// the whole query and leaves *out empty.
Error query(Engine& engine, std::string_view sql, const std::vector<std::string>& args,
            QueryResult* out);

// Runs one query like query() and hands its rows to `sink` one by one, as
// texts by the same rules, without building a QueryResult. With arguments
// each row is handed out as it arrives from the server, so that the client
// holds one row at a time however large the result. On failure the sink may
// have been given some rows already; the caller drops what it built from
// them.
Error queryRows(Engine& engine, std::string_view sql, const std::vector<std::string>& args,
                RowSink& sink);

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_QUERY_H_
