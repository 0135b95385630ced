#include "db/query.h"

#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "db/connection.h"
#include "db/value_text.h"

namespace feedbridge::db {

std::map<std::string, std::string> QueryResult::rowMap(size_t row) const {
  std::map<std::string, std::string> m;
  for (size_t c = 0; c < columns.size(); ++c) m[columns[c]] = value(row, c);
  return m;
}

namespace {

struct ResultCloser {
  void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};
using ResultHandle = std::unique_ptr<MYSQL_RES, ResultCloser>;

// One result column's fetch buffer in the typed row form.
struct ColumnSlot {
  TextRule rule = TextRule::kBytes;
  Error unknownType;  // a type without a rule: its values fail the query
  long long integer = 0;
  float f = 0;
  double d = 0;
  MYSQL_TIME time{};
  std::string bytes;
  unsigned long length = 0;
  my_bool isNull = 0;
  my_bool truncated = 0;  // set by the fetch; cutShort() reads the length instead
  bool isUnsigned = false;

  // The fetch set the value's full length, but only its start fit into the
  // bound buffer. (A column of an unknown type fails the query whatever its
  // length.)
  bool cutShort() const {
    return rule == TextRule::kBytes && unknownType.ok() && !isNull && length > bytes.size();
  }
};

constexpr size_t kInitialBytes = 256;

// Reads the whole value of a column that did not fit into its bound buffer
// into *out, through a bind of its own; false when the library refuses (its
// error is then on the statement). The row's own binds are not touched and
// the result is never bound again while a row is read: some client library
// versions reset the length of every variable-length column on a new bind,
// which would blank the row's other texts.
bool fetchWhole(MYSQL_STMT* stmt, unsigned column, unsigned long length, std::string* out) {
  out->resize(length);
  unsigned long fetched = 0;
  my_bool isNull = 0;
  my_bool truncated = 0;
  MYSQL_BIND b{};
  b.buffer_type = MYSQL_TYPE_BLOB;
  b.buffer = out->data();
  b.buffer_length = length;
  b.length = &fetched;
  b.is_null = &isNull;
  b.error = &truncated;
  if (mysql_stmt_fetch_column(stmt, &b, column, 0) != 0) return false;
  if (isNull) {
    out->clear();
  } else if (fetched < length) {
    out->resize(fetched);
  }
  return true;
}

Error typedValueText(ColumnSlot& s, std::string* out) {
  if (s.isNull) {
    out->clear();
    return Error();
  }
  if (!s.unknownType.ok()) return s.unknownType;
  switch (s.rule) {
    case TextRule::kInteger:
      *out = s.isUnsigned ? std::to_string(static_cast<unsigned long long>(s.integer))
                          : std::to_string(s.integer);
      return Error();
    case TextRule::kFloat:
      *out = doubleText(static_cast<double>(s.f));
      return Error();
    case TextRule::kDouble:
      *out = doubleText(s.d);
      return Error();
    case TextRule::kDateTime: {
      DateTimeValue v{static_cast<int>(s.time.year),
                      static_cast<int>(s.time.month),
                      static_cast<int>(s.time.day),
                      static_cast<int>(s.time.hour),
                      static_cast<int>(s.time.minute),
                      static_cast<int>(s.time.second),
                      static_cast<int64_t>(s.time.second_part) * 1000};
      *out = dateTimeText(v);
      return Error();
    }
    case TextRule::kTime:
      *out = timeText(s.time.neg != 0, s.time.day * 24 + s.time.hour, s.time.minute, s.time.second,
                      s.time.second_part);
      return Error();
    case TextRule::kBytes:
      if (s.length == 1 && s.bytes[0] == '\0') {
        *out = "0";
      } else {
        out->assign(s.bytes.data(), s.length);
      }
      return Error();
  }
  return Error();
}

Error typedQuery(Connection& conn, std::string_view sql, const std::vector<std::string>& args,
                 bool stream, RowSink& sink, std::chrono::steady_clock::time_point start,
                 int64_t* readyNanos) {
  MYSQL* h = conn.handle();
  StmtHandle stmt;
  Error prepared = prepareAndExecute(conn, sql, args, &stmt);
  if (!prepared.ok()) return prepared;
  auto fail = [&]() {
    // A row that the server fails while the rows are read (a sub-select
    // giving several rows, say) leaves its error on the connection, not on
    // the statement.
    Error e = mysql_stmt_errno(stmt.get()) != 0 ? stmtError(stmt.get()) : mysqlError(h);
    conn.markBrokenIfLost();
    return e;
  };
  *readyNanos = nanosSince(start);

  ResultHandle meta(mysql_stmt_result_metadata(stmt.get()));
  if (!meta) {
    if (mysql_stmt_errno(stmt.get()) != 0) return fail();
    return Error();  // a statement without a result set
  }
  unsigned count = mysql_num_fields(meta.get());
  MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
  std::vector<std::string> columns;
  columns.reserve(count);
  std::vector<ColumnSlot> slots(count);
  std::vector<MYSQL_BIND> binds(count);
  for (unsigned i = 0; i < count; ++i) {
    columns.emplace_back(fields[i].name, fields[i].name_length);
    ColumnSlot& s = slots[i];
    // A column without a rule is fetched as bytes; only a value in it fails.
    s.unknownType = textRuleFor(fields[i].type, &s.rule);
    s.isUnsigned = (fields[i].flags & UNSIGNED_FLAG) != 0;
    MYSQL_BIND& b = binds[i];
    b = MYSQL_BIND{};
    b.is_null = &s.isNull;
    b.error = &s.truncated;
    b.length = &s.length;
    switch (s.rule) {
      case TextRule::kInteger:
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &s.integer;
        b.is_unsigned = s.isUnsigned;
        break;
      case TextRule::kFloat:
        b.buffer_type = MYSQL_TYPE_FLOAT;
        b.buffer = &s.f;
        break;
      case TextRule::kDouble:
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &s.d;
        break;
      case TextRule::kDateTime:
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &s.time;
        break;
      case TextRule::kTime:
        b.buffer_type = MYSQL_TYPE_TIME;
        b.buffer = &s.time;
        break;
      case TextRule::kBytes:
        s.bytes.resize(kInitialBytes);
        b.buffer_type = MYSQL_TYPE_BLOB;
        b.buffer = s.bytes.data();
        b.buffer_length = kInitialBytes;
        break;
    }
  }
  if (mysql_stmt_bind_result(stmt.get(), binds.data()) != 0) return fail();
  if (stream) {
    // Each row is read from the connection when it is fetched: the client
    // holds one row at a time. Rows not fetched after a failure are read
    // and dropped when the statement is closed.
    sink.begin(columns, 0);
  } else {
    // Read the whole result into the client before handing out rows: the
    // count lets the caller size its storage once, and the rows stay in the
    // compact form of the wire until each is turned into texts.
    if (mysql_stmt_store_result(stmt.get()) != 0) return fail();
    sink.begin(columns, static_cast<size_t>(mysql_stmt_num_rows(stmt.get())));
  }

  std::vector<std::string> row(count);
  for (;;) {
    int rc = mysql_stmt_fetch(stmt.get());
    if (rc == MYSQL_NO_DATA) break;
    if (rc == 1) return fail();
    // MYSQL_DATA_TRUNCATED: a value longer than its buffer, which the
    // column's length shows; the other columns of the row are complete.
    for (unsigned i = 0; i < count; ++i) {
      if (slots[i].cutShort()) {
        if (!fetchWhole(stmt.get(), i, slots[i].length, &row[i])) return fail();
        continue;
      }
      Error e = typedValueText(slots[i], &row[i]);
      if (!e.ok()) return e;
    }
    sink.row(row);
  }
  return Error();
}

// Plain query: every value arrives as the server's text; date-time columns
// are still read as local wall-clock times.
Error textQuery(Connection& conn, std::string_view sql, QueryResult* out,
                std::chrono::steady_clock::time_point start, int64_t* readyNanos) {
  MYSQL* h = conn.handle();
  auto fail = [&]() {
    Error e = mysqlError(h);
    conn.markBrokenIfLost();
    return e;
  };
  if (mysql_real_query(h, sql.data(), sql.size()) != 0) return fail();
  *readyNanos = nanosSince(start);
  ResultHandle res(mysql_use_result(h));
  if (!res) {
    if (mysql_errno(h) != 0) return fail();
    return Error();
  }
  unsigned count = mysql_num_fields(res.get());
  MYSQL_FIELD* fields = mysql_fetch_fields(res.get());
  for (unsigned i = 0; i < count; ++i)
    out->columns.emplace_back(fields[i].name, fields[i].name_length);
  while (MYSQL_ROW row = mysql_fetch_row(res.get())) {
    unsigned long* lengths = mysql_fetch_lengths(res.get());
    for (unsigned i = 0; i < count; ++i) {
      if (!row[i]) {
        out->values.emplace_back();
        continue;
      }
      std::string text(row[i], lengths[i]);
      TextRule rule = TextRule::kBytes;
      if (textRuleFor(fields[i].type, &rule).ok() && rule == TextRule::kDateTime) {
        DateTimeValue v;
        unsigned long micros = 0;
        int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%lu", &v.year, &v.month, &v.day,
                            &v.hour, &v.minute, &v.second, &micros);
        if (n >= 3) {
          std::string frac;
          size_t dot = text.find('.');
          if (dot != std::string::npos) frac = text.substr(dot + 1);
          frac.resize(9, '0');
          v.nanos = std::stoll(frac);
          text = dateTimeText(v);
        }
      }
      out->values.push_back(std::move(text));
    }
  }
  if (mysql_errno(h) != 0) return fail();
  return Error();
}

// Gathers the rows into a QueryResult.
class ResultSink final : public RowSink {
 public:
  explicit ResultSink(QueryResult* out) : out_(out) {}
  void begin(const std::vector<std::string>& columns, size_t rowCount) override {
    out_->columns = columns;
    out_->values.reserve(rowCount * columns.size());
  }
  void row(std::vector<std::string>& values) override {
    for (std::string& v : values) out_->values.push_back(std::move(v));
  }

 private:
  QueryResult* out_;
};

Error runQuery(Engine& engine, std::string_view sql, const std::vector<std::string>& args,
               bool stream, RowSink& sink) {
  auto start = std::chrono::steady_clock::now();
  int64_t readyNanos = 0;
  std::unique_ptr<Connection> conn;
  Error e = engine.acquire(&conn);
  if (e.ok()) {
    if (args.empty()) {
      QueryResult text;
      e = textQuery(*conn, sql, &text, start, &readyNanos);
      if (e.ok() && !text.columns.empty()) {
        const size_t columnCount = text.columns.size();
        sink.begin(text.columns, text.rowCount());
        std::vector<std::string> row(columnCount);
        for (size_t r = 0; r < text.rowCount(); ++r) {
          for (size_t c = 0; c < columnCount; ++c) {
            row[c] = std::move(text.values[r * columnCount + c]);
          }
          sink.row(row);
        }
      }
    } else {
      e = typedQuery(*conn, sql, args, stream, sink, start, &readyNanos);
    }
    e = engine.settle(*conn, e, start);
    engine.release(std::move(conn));
  }
  if (readyNanos == 0) {
    readyNanos = nanosSince(start);
  }
  engine.logSql(sql, args, readyNanos);
  return e;
}

}  // namespace

Error query(Engine& engine, std::string_view sql, const std::vector<std::string>& args,
            QueryResult* out) {
  *out = QueryResult();
  ResultSink sink(out);
  Error e = runQuery(engine, sql, args, /*stream=*/false, sink);
  if (!e.ok()) *out = QueryResult();
  return e;
}

Error queryRows(Engine& engine, std::string_view sql, const std::vector<std::string>& args,
                RowSink& sink) {
  return runQuery(engine, sql, args, /*stream=*/true, sink);
}

}  // namespace feedbridge::db
