#include "schema/getstate.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "db/engine.h"
#include "db/query.h"
#include "db/session.h"
#include "platform/log.h"
#include "platform/text.h"

namespace feedbridge::schema {

namespace {

constexpr const auto& kColumns = kMappingColumns;

// The columns of the three tables as the server lists them now. Column
// names are compared without letter case, as the server does.
Error presentColumns(db::Engine& engine, std::vector<std::string>* out) {
  // The tables of the columns, each once.
  std::vector<std::string> tables;
  std::string marks;
  for (const MappingColumn& c : kColumns) {
    if (std::find(tables.begin(), tables.end(), c.table) != tables.end()) continue;
    tables.emplace_back(c.table);
    marks += marks.empty() ? "?" : ",?";
  }
  db::QueryResult result;
  Error e = db::query(engine,
                      "SELECT TABLE_NAME,COLUMN_NAME FROM information_schema.COLUMNS "
                      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN (" +
                          marks + ")",
                      tables, &result);
  if (!e.ok()) return e;
  for (size_t row = 0; row < result.rowCount(); ++row) {
    out->push_back(result.value(row, 0) + "." + platform::lowerCase(result.value(row, 1)));
  }
  return Error();
}

}  // namespace

Error getstate(db::Engine& engine) {
  db::Session session(engine);
  Error last = session.begin();
  if (!last.ok()) {
    // Nothing can have reached the database: say so rather than report a
    // schema that is not there.
    (void)session.close();  // no transaction began: nothing to fail
    return last;
  }
  // Each statement's failure is kept for the look-up below: on a prepared
  // database every statement fails, by design, and that is no failure.
  Error outcomes[std::size(kColumns)];
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    outcomes[i] = session.exec(kColumns[i].statement);
    last = outcomes[i];
  }
  // The server has already committed every ALTER TABLE that succeeded; the
  // end step only closes the transaction that begin() opened, and the last
  // statement's outcome chooses how.
  if (!last.ok()) {
    // Nothing to undo (see above); what counts is looked up below.
    (void)session.rollback();
  } else {
    Error committed = session.commit();
    if (!committed.ok()) {
      logError(db::Session::kCommitFailed, {committed.text()});
      (void)session.close();  // the commit ended the transaction: nothing to fail
      return committed;
    }
  }
  (void)session.close();  // the transaction has ended: nothing to fail

  // What counts is whether the columns are there now.
  std::vector<std::string> present;
  Error e = presentColumns(engine, &present);
  if (!e.ok()) {
    logError("getstate cannot look the mapping columns up", {e.text()});
    return e;
  }
  Error missing;
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    const std::string name =
        std::string(kColumns[i].table) + "." + platform::lowerCase(kColumns[i].column);
    if (std::find(present.begin(), present.end(), name) != present.end()) continue;
    const std::string why = outcomes[i].ok() ? "its statement succeeded but the column is not there"
                                             : outcomes[i].text();
    logError("mapping column not added",
             {std::string(kColumns[i].table) + "." + std::string(kColumns[i].column) + ":", why});
    if (missing.ok()) {
      missing = Error("column " + std::string(kColumns[i].table) + "." +
                          std::string(kColumns[i].column) + " is missing: " + why,
                      outcomes[i].origin(), outcomes[i].code());
    }
  }
  return missing;
}

}  // namespace feedbridge::schema
