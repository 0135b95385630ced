#ifndef FEEDBRIDGE_IMPORTS_FRAME_H_
#define FEEDBRIDGE_IMPORTS_FRAME_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "setting/request.h"

namespace feedbridge::db {
class Engine;
}  // namespace feedbridge::db

namespace feedbridge::imports {

// How the end step of an import ends its transaction when a step failed.
// A run without a failure is committed, a refused file is rolled back, by
// either policy.
enum class EndPolicy {
  kCommitOnSuccess,  // roll back, logging "__error:", when any step failed
  kAlwaysCommit,     // commit whatever succeeded, and still report the failure
};

// The log messages of a failed delete and of a record's failed staging
// INSERT, for the imports whose messages name no table.
inline constexpr std::string_view kDeleteFailed = "delete err";
inline constexpr std::string_view kInsertFailed = "insert err";

// One merge statement of an import, run after the staging INSERTs.
struct MergeStatement {
  std::string_view sql;
  // Logged with the error when the statement fails, which fails the run.
  // Empty: the outcome is dropped, neither logged nor failing the run.
  std::string_view failMessage;
  bool takesDate = true;  // the one argument is the working date
};

// What sets one import action apart from the others; the frame does the rest.
template <typename Document>
struct ImportAction {
  using Record = typename Document::RecordType;

  std::string_view deleteSql;      // deletes the staged rows of the date (one "?")
  std::string_view deleteMessage;  // logged when that delete fails (kDeleteFailed)
  bool logParseFailure = false;    // log "xml.Unmarshal err" with the document's text form
  std::string_view stagingSql;     // one execution per record
  std::string stagingMessage;      // logged when a record's INSERT fails (kInsertFailed)
  std::vector<std::string> (*stagingArgs)(const std::string& date, const Record&) = nullptr;
  std::span<const MergeStatement> merges;  // in order; the last one is the final statement
  EndPolicy policy = EndPolicy::kCommitOnSuccess;
};

// Runs one import of the exchange file at the request's path under its date, in
// one transaction: delete the date's staged rows, read and parse the file,
// stage every record, run the merge statements, then the end step. A failed
// step is logged and the next one runs, with three exceptions: a begin that
// fails ends the run before anything else is sent (logged as "begin err"),
// a file that cannot be opened, read or parsed whole is refused (logged with
// its path, nothing of it staged, no merge run, the delete rolled back), and
// once the server has ended the transaction (a lost connection, a deadlock
// victim) no further statement is sent. A staging INSERT refused for its
// record's own values (db::isValueError) leaves that record out, but a
// document of records none of which was staged fails the run; every other
// failed statement, the commit included, fails the run. Returns no error,
// or the run's error: its first failure, or the failed commit. What stays
// in the database is decided by the action's policy.
template <typename Document>
Error runImport(const ImportAction<Document>& action, db::Engine& engine, const Request& request);

}  // namespace feedbridge::imports

#endif  // FEEDBRIDGE_IMPORTS_FRAME_H_
