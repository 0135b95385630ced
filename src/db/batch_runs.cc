#include "db/batch_runs.h"

#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "db/engine.h"
#include "db/session.h"

namespace feedbridge::db {

namespace {

// A run of rows in one multi-row statement: the rows share one statement
// time on the server, so a run is kept short and well below the server's
// largest command. Longer statements save round trips but cost the server
// more work per row (measured: runs of 1,000 rows of 27 values take about a
// sixth more server time than runs of 250, which are as cheap as 100 and
// need fewer round trips), and a run with a failing row is run again one
// statement per row. Every server refuses a prepared
// statement of more than 65,535 "?" marks.
constexpr size_t kRunMaxRows = 250;
constexpr size_t kRunMaxBytes = size_t{1} << 20;
constexpr size_t kMaxPlaceholders = 65535;
// Run lengths other than the usual full one (the last run of a batch, runs
// cut short by large rows) are prepared as they come; this many are kept.
constexpr size_t kMaxKeptStatements = 8;

constexpr char kSavepoint[] = "SAVEPOINT feedbridge_batch";
constexpr char kRollbackToSavepoint[] = "ROLLBACK TO SAVEPOINT feedbridge_batch";

}  // namespace

void BatchRuns::run(std::string_view sql, std::span<const std::vector<std::string>> rows,
                    const RowOutcome& onRow) {
  MultiRowInsert insert;
  const bool batched = MultiRowInsert::split(sql, &insert);
  size_t i = 0;
  while (i < rows.size()) {
    size_t run = batched ? runLength(insert, rows.subspan(i)) : 0;
    // A savepoint cannot take back rows of a table that does not roll back:
    // a failed run there would leave its first rows written twice, and a
    // non-strict server keeps a bad value of a later row with a warning
    // where it refuses the row alone. Such a table gets one statement per
    // row, which is also what decides each row's outcome.
    if (run >= 2 && !tableRollsBack(insert.table())) run = 0;
    if (run >= 2) {
      execRun(sql, insert, rows.subspan(i, run), i, onRow);
      i += run;
    } else {
      onRow(i, session_.exec(sql, rows[i]));
      ++i;
    }
  }
}

void BatchRuns::reset() {
  statements_.clear();
  sql_.clear();
  tableRollsBack_.clear();
}

bool BatchRuns::tableRollsBack(std::string_view table) {
  if (table.empty()) return false;
  auto known = tableRollsBack_.find(table);
  if (known != tableRollsBack_.end()) return known->second;
  Connection& conn = session_.transactionConnection();
  std::string answer;
  Error e = conn.askValue(
      std::string(kTableEnginesQuery) + " AND t.TABLE_NAME = " + conn.quoted(table), &answer);
  // A failed question is not remembered: the rows go one by one this time.
  if (!e.ok()) return false;
  const bool rollsBack = answer == "YES";
  tableRollsBack_.emplace(std::string(table), rollsBack);
  return rollsBack;
}

size_t BatchRuns::runLength(const MultiRowInsert& insert,
                            std::span<const std::vector<std::string>> rows) {
  if (rows.size() < 2 || !session_.inTransaction() || session_.transactionLost()) return 0;
  Connection& conn = session_.transactionConnection();
  // Only a transaction the server holds open can take a savepoint (a
  // statement that committed implicitly leaves none).
  if (!conn.inServerTransaction()) return 0;
  size_t maxPacket = 0;
  if (!conn.serverMaxPacket(&maxPacket).ok()) return 0;
  const size_t budget = std::min(kRunMaxBytes, maxPacket / 2);
  const size_t width = insert.placeholders();
  const size_t limit = std::min({kRunMaxRows, kMaxPlaceholders / width, rows.size()});
  size_t bytes = kExecuteHeadBytes;
  size_t n = 0;
  while (n < limit && rows[n].size() == width) {
    bytes += executeRowBytes(rows[n]);
    if (bytes > budget || insert.textBytes(n + 1) > budget) break;
    ++n;
  }
  return n;
}

Error BatchRuns::statementFor(std::string_view sql, const MultiRowInsert& insert, size_t rows,
                              MYSQL_STMT** out) {
  if (sql != sql_) {
    statements_.clear();
    sql_.assign(sql);
  }
  auto kept = statements_.find(rows);
  if (kept == statements_.end()) {
    StmtHandle stmt;
    Error e = prepare(session_.transactionConnection(), insert.text(rows), &stmt);
    if (!e.ok()) return e;
    // Keep the longest run, which is the one that comes again and again.
    if (statements_.size() >= kMaxKeptStatements) {
      statements_.erase(statements_.begin(), std::prev(statements_.end()));
    }
    kept = statements_.emplace(rows, std::move(stmt)).first;
  }
  *out = kept->second.get();
  return Error();
}

void BatchRuns::execRun(std::string_view sql, const MultiRowInsert& insert,
                        std::span<const std::vector<std::string>> rows, size_t first,
                        const RowOutcome& onRow) {
  Connection& conn = session_.transactionConnection();
  auto start = std::chrono::steady_clock::now();
  Error e = engine_.settle(conn, execute(conn, kSavepoint, {}), start);
  if (e.ok()) {
    MYSQL_STMT* stmt = nullptr;
    e = engine_.settle(conn, statementFor(sql, insert, rows.size(), &stmt), start);
    if (e.ok()) {
      e = engine_.settle(conn, executePrepared(conn, stmt, rows), start);
      // A statement that failed is prepared afresh should it be needed again.
      if (!e.ok()) statements_.erase(rows.size());
    }
    if (e.ok()) {
      // Every row took effect: one log entry each, with its share of the time.
      int64_t share = std::max<int64_t>(1, nanosSince(start) / static_cast<int64_t>(rows.size()));
      for (size_t k = 0; k < rows.size(); ++k) {
        engine_.logSql(sql, rows[k], share);
        onRow(first + k, Error());
      }
      return;
    }
    // Undo whatever part of the run took effect, unless the server has
    // ended the transaction already.
    session_.checkTransactionAfter(e);
    if (!session_.transactionLost()) {
      auto undoStart = std::chrono::steady_clock::now();
      Error undo = engine_.settle(conn, execute(conn, kRollbackToSavepoint, {}), undoStart);
      // Part of the run may still be in the transaction: end all of it, so
      // that nothing of this unit of work can be committed.
      if (!undo.ok()) session_.loseTransaction(undo);
    }
  } else {
    session_.checkTransactionAfter(e);
  }
  // One statement per row from the savepoint on, exactly as exec() runs them;
  // after a loss each of them gives the error that ended the transaction.
  for (size_t k = 0; k < rows.size(); ++k) onRow(first + k, session_.exec(sql, rows[k]));
}

}  // namespace feedbridge::db
