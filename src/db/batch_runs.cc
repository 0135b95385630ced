#include "db/batch_runs.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "db/engine.h"
#include "db/local_load.h"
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

// Rows sent in one LOAD DATA LOCAL statement at most. Its rows share one
// statement time too; a load is one round trip however many rows it holds,
// but a load with a warning goes again as INSERTs, which these bounds keep
// short.
constexpr size_t kLoadMaxRows = 10000;
constexpr size_t kLoadMaxBytes = size_t{8} << 20;

constexpr char kSavepoint[] = "SAVEPOINT feedbridge_batch";
constexpr char kRollbackToSavepoint[] = "ROLLBACK TO SAVEPOINT feedbridge_batch";

}  // namespace

void BatchRuns::run(std::string_view sql, std::span<const std::vector<std::string>> rows,
                    const RowOutcome& onRow) {
  MultiRowInsert insert;
  const bool batched = MultiRowInsert::split(sql, &insert);
  LocalLoad load;
  const bool loadable = batched && LocalLoad::from(sql, &load);
  std::string block;
  size_t i = 0;
  while (i < rows.size()) {
    // A savepoint cannot take back rows of a table that does not roll back:
    // a failed run there would leave its first rows written twice, and a
    // non-strict server keeps a bad value of a later row with a warning
    // where it refuses the row alone. Such a table gets one statement per
    // row, which is also what decides each row's outcome.
    if (loadable && !loadsOff_ && canTakeSavepoint() && tableRollsBack(insert.table()) &&
        tableTakesLoads(insert.table())) {
      const size_t n = loadLength(load, rows.subspan(i), &block);
      if (n >= 2) {
        execLoad(sql, insert, load, block, rows.subspan(i, n), i, onRow);
        i += n;
        continue;
      }
    }
    i += insertStep(sql, batched ? &insert : nullptr, rows.subspan(i), i, onRow);
  }
}

size_t BatchRuns::insertStep(std::string_view sql, const MultiRowInsert* insert,
                             std::span<const std::vector<std::string>> rows, size_t first,
                             const RowOutcome& onRow) {
  size_t run = insert != nullptr ? runLength(*insert, rows) : 0;
  if (run >= 2 && !tableRollsBack(insert->table())) run = 0;
  if (run >= 2) {
    execRun(sql, *insert, rows.first(run), first, onRow);
    return run;
  }
  onRow(first, session_.exec(sql, rows[0]));
  return 1;
}

void BatchRuns::reset() {
  loadsOff_ = false;
  tableTakesLoads_.clear();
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

bool BatchRuns::canTakeSavepoint() {
  if (!session_.inTransaction() || session_.transactionLost()) return false;
  // Only a transaction the server holds open can take a savepoint (a
  // statement that committed implicitly leaves none).
  return session_.transactionConnection().inServerTransaction();
}

size_t BatchRuns::loadLength(const LocalLoad& load, std::span<const std::vector<std::string>> rows,
                             std::string* block) {
  block->clear();
  if (rows.size() < 2 || !canTakeSavepoint()) return 0;
  // A row that an INSERT could not send fails alone without being sent, as
  // it does outside a load.
  size_t maxPacket = 0;
  if (!session_.transactionConnection().serverMaxPacket(&maxPacket).ok()) return 0;
  const size_t limit = std::min(kLoadMaxRows, rows.size());
  size_t n = 0;
  while (n < limit && block->size() < kLoadMaxBytes &&
         executePacketBytes(rows.subspan(n, 1)) <= maxPacket && load.appendRow(rows[n], block)) {
    ++n;
  }
  return n;
}

bool BatchRuns::tableTakesLoads(std::string_view table) {
  auto known = tableTakesLoads_.find(table);
  if (known != tableTakesLoads_.end()) return known->second;
  Connection& conn = session_.transactionConnection();
  std::string generated;
  Error e = conn.askValue(
      "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
      " AND TABLE_NAME = " +
          conn.quoted(table) +
          " AND (EXTRA LIKE '%GENERATED%' OR EXTRA LIKE '%VIRTUAL%'"
          " OR EXTRA LIKE '%PERSISTENT%' OR EXTRA LIKE '%STORED%')",
      &generated);
  // A failed question is not remembered: the rows go as INSERTs this time.
  if (!e.ok()) return false;
  const bool takes = generated == "0";
  tableTakesLoads_.emplace(std::string(table), takes);
  return takes;
}

size_t BatchRuns::runLength(const MultiRowInsert& insert,
                            std::span<const std::vector<std::string>> rows) {
  if (rows.size() < 2 || !canTakeSavepoint()) return 0;
  Connection& conn = session_.transactionConnection();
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

void BatchRuns::execLoad(std::string_view sql, const MultiRowInsert& insert, const LocalLoad& load,
                         std::string_view block, std::span<const std::vector<std::string>> rows,
                         size_t first, const RowOutcome& onRow) {
  Connection& conn = session_.transactionConnection();
  auto start = std::chrono::steady_clock::now();
  Error e = engine_.settle(conn, execute(conn, kSavepoint, {}), start);
  if (e.ok()) {
    uint64_t loaded = 0;
    unsigned warnings = 0;
    e = engine_.settle(
        conn, loadLocal(conn, load.statement(conn.charsetName()), block, &loaded, &warnings),
        start);
    if (e.ok() && loaded == rows.size() && warnings == 0) {
      logRun(sql, rows, first, start, onRow);
      return;
    }
    // A load the server or the client does not allow (or that failed for
    // any other reason) is not tried again in this transaction; a load with
    // warnings is, as they belong to its rows.
    if (!e.ok()) loadsOff_ = true;
    undoRun(e);
  } else {
    session_.checkTransactionAfter(e);
  }
  // The rows go again as INSERTs, which decide each row's own outcome.
  for (size_t i = 0; i < rows.size();) {
    i += insertStep(sql, &insert, rows.subspan(i), first + i, onRow);
  }
}

void BatchRuns::logRun(std::string_view sql, std::span<const std::vector<std::string>> rows,
                       size_t first, std::chrono::steady_clock::time_point start,
                       const RowOutcome& onRow) {
  // Every row took effect: one log entry each, with its share of the time.
  int64_t share = std::max<int64_t>(1, nanosSince(start) / static_cast<int64_t>(rows.size()));
  for (size_t k = 0; k < rows.size(); ++k) {
    engine_.logSql(sql, rows[k], share);
    onRow(first + k, Error());
  }
}

void BatchRuns::undoRun(const Error& failure) {
  Connection& conn = session_.transactionConnection();
  // Undo whatever part of the run took effect, unless the server has
  // ended the transaction already.
  if (!failure.ok()) session_.checkTransactionAfter(failure);
  if (session_.transactionLost()) return;
  auto undoStart = std::chrono::steady_clock::now();
  Error undo = engine_.settle(conn, execute(conn, kRollbackToSavepoint, {}), undoStart);
  if (undo.ok()) return;
  // No savepoint: the server has ended the transaction and rolled all of it
  // back, without saying so by its error. A load waiting for the table's
  // auto-increment lock that is chosen as a deadlock victim fails so (1467,
  // "Failed to read auto-increment value from storage engine"). Nothing of
  // the unit of work remains, as after a deadlock.
  if (!failure.ok() && undo.is(Error::Origin::kServer, ER_SP_DOES_NOT_EXIST)) {
    session_.loseWholeTransaction(failure);
    return;
  }
  // Part of the run may still be in the transaction: end all of it, so
  // that nothing of this unit of work can be committed.
  session_.loseTransaction(undo);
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
      logRun(sql, rows, first, start, onRow);
      return;
    }
    undoRun(e);
  } else {
    session_.checkTransactionAfter(e);
  }
  // One statement per row from the savepoint on, exactly as exec() runs them;
  // after a loss each of them gives the error that ended the transaction.
  for (size_t k = 0; k < rows.size(); ++k) onRow(first + k, session_.exec(sql, rows[k]));
}

}  // namespace feedbridge::db
