#ifndef FEEDBRIDGE_DB_BATCH_RUNS_H_
#define FEEDBRIDGE_DB_BATCH_RUNS_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/multi_row_insert.h"
#include "platform/error.h"

namespace feedbridge::db {

class Engine;
class LocalLoad;
class Session;

// The tables and views of the session's database, one row each: whether
// its engine can roll back ("YES"; empty for a view), its name and its
// engine. A condition on t.TABLE_NAME may follow, after " AND ".
inline constexpr std::string_view kTableEnginesQuery =
    "SELECT IFNULL(e.TRANSACTIONS, ''), t.TABLE_NAME, IFNULL(t.ENGINE, '')"
    " FROM information_schema.TABLES t"
    " LEFT JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE"
    " WHERE t.TABLE_SCHEMA = DATABASE()";

// Receives the outcome of one row of a batch: the row's index in the batch
// and the error that running the statement for that row alone would give.
using RowOutcome = std::function<void(size_t row, const Error& outcome)>;

// The rows of one single-row INSERT sent to the server in runs inside a
// savepoint of the session's transaction: a LOAD DATA LOCAL statement of the
// same values (LocalLoad) where the server allows it, else one multi-row
// statement per run. A load that fails or warns is rolled back to the
// savepoint and its rows go again in multi-row runs; a run that fails is
// rolled back and its rows go again one statement each, so a failing row
// fails alone with its own error and the others take effect. Keeps the prepared multi-row
// statements and what it learnt of the tables for as long as the
// transaction lasts. Belongs to one Session (Session::execBatch()).
class BatchRuns {
 public:
  BatchRuns(Session& session, Engine& engine) : session_(session), engine_(engine) {}
  BatchRuns(const BatchRuns&) = delete;
  BatchRuns& operator=(const BatchRuns&) = delete;

  // Runs `sql` once per row, with the effects, outcomes and SQL log entries
  // of one statement per row; see Session::execBatch().
  void run(std::string_view sql, std::span<const std::vector<std::string>> rows,
           const RowOutcome& onRow);

  // Closes the kept statements and forgets the tables; done before the
  // transaction's connection leaves the session.
  void reset();

 private:
  // Whether a savepoint can undo rows written to `table`: its engine
  // supports transactions, by the server's own tables. Asked once per table
  // and transaction; anything that cannot be told counts as no.
  bool tableRollsBack(std::string_view table);
  // Whether a load into `table` does what the INSERT would: not where a
  // column is generated, whose value a load drops without a word where an
  // INSERT is refused. Asked once per table and transaction; anything that
  // cannot be told counts as no.
  bool tableTakesLoads(std::string_view table);
  // Whether the session holds a transaction open on the server, in which a
  // savepoint can be taken.
  bool canTakeSavepoint();
  // Writes the rows from the front of `rows` that go into one load into
  // *block and returns how many they are: 0 when none may (no open
  // transaction), fewer than all when a row cannot be written into a block.
  size_t loadLength(const LocalLoad& load, std::span<const std::vector<std::string>> rows,
                    std::string* block);
  // Runs `rows` (those written into `block`) as one LOAD DATA LOCAL
  // statement in a savepoint. When it fails, or its server warns of
  // anything, it is rolled back and the rows go as INSERTs (insertStep()).
  void execLoad(std::string_view sql, const MultiRowInsert& insert, const LocalLoad& load,
                std::string_view block, std::span<const std::vector<std::string>> rows,
                size_t first, const RowOutcome& onRow);
  // Runs the rows from the front of `rows` that go into one multi-row
  // INSERT (no `insert`: one row) and returns how many it ran.
  size_t insertStep(std::string_view sql, const MultiRowInsert* insert,
                    std::span<const std::vector<std::string>> rows, size_t first,
                    const RowOutcome& onRow);
  // The rows of a run that took effect: their log entries and outcomes.
  void logRun(std::string_view sql, std::span<const std::vector<std::string>> rows, size_t first,
              std::chrono::steady_clock::time_point start, const RowOutcome& onRow);
  // Rolls a failed run back to its savepoint, unless `failure` ended the
  // transaction; the transaction is lost when that fails.
  void undoRun(const Error& failure);
  // How many rows from the front of `rows` go into one multi-row
  // statement: 0 when none may (no open transaction, a row alone too
  // large, a row of another width).
  size_t runLength(const MultiRowInsert& insert, std::span<const std::vector<std::string>> rows);
  // Runs `rows` (at least two) as one multi-row statement in a savepoint,
  // falling back to one statement per row when it fails.
  void execRun(std::string_view sql, const MultiRowInsert& insert,
               std::span<const std::vector<std::string>> rows, size_t first,
               const RowOutcome& onRow);
  // The multi-row statement of `insert` for `rows` rows, prepared on the
  // transaction's connection once and then kept.
  Error statementFor(std::string_view sql, const MultiRowInsert& insert, size_t rows,
                     st_mysql_stmt** out);

  Session& session_;
  Engine& engine_;
  // Prepared multi-row statements, by row count, all of sql_.
  std::string sql_;
  std::map<size_t, StmtHandle> statements_;
  std::map<std::string, bool, std::less<>> tableRollsBack_;
  std::map<std::string, bool, std::less<>> tableTakesLoads_;
  // Set when a load failed: the rest of the transaction goes as INSERTs.
  bool loadsOff_ = false;
};

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_BATCH_RUNS_H_
