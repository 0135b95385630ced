#include "imports/frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "db/engine.h"
#include "db/errors.h"
#include "db/session.h"
#include "exchange/documents.h"
#include "exchange/text_form.h"
#include "exchange/xml_reader.h"
#include "platform/files.h"
#include "platform/log.h"

namespace feedbridge::imports {

namespace {

// Records read, turned into staging arguments and handed to the session at
// a time: enough for the session to send them in few statements, few enough
// to hold beside the file's bytes (a few MB).
constexpr size_t kStagingRun = 4000;

// How often a run that the server chose as a deadlock victim is started
// again. Nothing of such a run remains, so running it again is safe.
constexpr int kDeadlockAttempts = 4;

// The longest text form of a refused pen group document that its log line
// carries; the rest is cut, so a large file cannot make a line of megabytes.
constexpr size_t kTextFormLimit = 4096;

// Decides how a run ends and ends its transaction: explicitly through
// finish(), or from the destructor when the run stops any other way (an
// exception on its way up), which keeps nothing of it.
class EndStep {
 public:
  EndStep(db::Session& session, EndPolicy policy) : session_(session), policy_(policy) {}
  ~EndStep() {
    if (finished_) return;
    // A run that did not reach its end step is failed: never commit half
    // of it. The session's own destructor closes it should this throw.
    // The run's own failure is on its way up; a roll-back that fails leaves
    // the connection to be closed, which ends the transaction as well.
    try {
      (void)session_.rollback();
      (void)session_.close();
    } catch (...) {
    }
  }
  EndStep(const EndStep&) = delete;
  EndStep& operator=(const EndStep&) = delete;

  // A step whose failure fails the run: the begin, the delete, every merge
  // statement but the dropped one, a staging INSERT refused for a reason
  // other than its record's values. The first failure is the run's error.
  void fail(const Error& outcome) {
    if (!outcome.ok() && failure_.ok()) failure_ = outcome;
  }

  // Whether a step has failed the run.
  bool failed() const { return !failure_.ok(); }

  // The exchange file cannot be read whole: nothing of the run may stay,
  // whatever the policy.
  void refuse(const Error& reason) {
    refused_ = true;
    fail(reason);
  }

  // Ends the transaction by the policy, then closes the session; runs once.
  // A failed run of a commit-on-success import logs "__error:" and rolls
  // back, as does a refused file in every import; otherwise the run is
  // committed (the pen group import commits what succeeded even after a
  // failure). A commit that fails, or whose answer never came, is logged
  // and becomes the run's error. Returns the run's error: the first
  // failure, the failed commit, or the error that ended the transaction
  // when the server ended it by itself.
  Error finish() {
    if (finished_) return failure_;
    finished_ = true;
    const bool lostBefore = session_.transactionLost();
    if (!failure_.ok() && (policy_ == EndPolicy::kCommitOnSuccess || refused_)) {
      if (policy_ == EndPolicy::kCommitOnSuccess) logError("__error:", {failure_.text()});
      // The run has failed already with its first failure, which is what it
      // reports; a roll-back that fails has lost the connection, and the
      // server undoes the transaction itself.
      (void)session_.rollback();
    } else {
      // After a loss the commit rolls back instead and gives the loss's
      // error, which the failed statement has logged already.
      Error committed = session_.commit();
      if (!committed.ok()) {
        if (!lostBefore || failure_.ok()) logError(db::Session::kCommitFailed, {committed.text()});
        failure_ = committed;
      }
    }
    (void)session_.close();  // out of the transaction now: nothing left to fail
    return failure_;
  }

  // Ends a run that is going to be started again: the server has already
  // rolled it back, so there is nothing to commit and nothing to report.
  void abandon() {
    finished_ = true;
    // The server has rolled the transaction back already; this only hands
    // the connection back.
    (void)session_.rollback();
    (void)session_.close();
  }

 private:
  db::Session& session_;
  EndPolicy policy_;
  Error failure_;
  bool refused_ = false;
  bool finished_ = false;
};

// Reads the whole of `file`, the exchange file opened from `path` (whose
// size, where it can be known, sizes the buffer once). A file that could not
// be opened gives the error that reading a closed handle gives.
Error readExchangeFile(platform::File& file, const std::string& path, std::string* bytes) {
  if (!file.isOpen()) return Error("invalid argument");
  // Room for the file and the zero byte behind it, so that adding the zero
  // byte does not copy the file. A size that cannot be known here just goes
  // without.
  std::error_code unknown;
  const std::uintmax_t size = std::filesystem::file_size(
      std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), unknown);
  if (!unknown && size > 0 && size < bytes->max_size()) {
    bytes->reserve(static_cast<size_t>(size) + 1);
  }
  return file.readAll(bytes);
}

// One attempt at a run. Sets *again when the server rolled the attempt back
// as a deadlock victim and `mayRetry` allows another one; the caller then
// starts over.
template <typename Document>
Error attemptImport(const ImportAction<Document>& action, const Request& request,
                    db::Engine& engine, bool mayRetry, bool* again) {
  using Record = typename Document::RecordType;
  db::Session session(engine);
  EndStep end(session, action.policy);
  // Once the server has ended the transaction, no later statement of the
  // run may take effect: the remaining steps are skipped.
  auto lost = [&]() {
    if (!session.transactionLost()) return false;
    if (session.lostToDeadlock() && mayRetry) {
      *again = true;
      end.abandon();
    }
    return true;
  };

  // Without a transaction nothing of the run may be sent: each statement
  // would be kept at once, and the end step could undo none of them.
  Error begun = session.begin();
  if (!begun.ok()) {
    logError("begin err", {begun.text()});
    end.fail(begun);
    return end.finish();
  }

  Error e = session.exec(action.deleteSql, {request.date});
  if (!e.ok()) logError(action.deleteMessage, {e.text()});
  end.fail(e);
  if (lost()) return *again ? Error() : end.finish();

  // The file is opened, read and parsed, each failure logged as it comes;
  // the first of them refuses the file.
  Error unread;
  platform::File file;
  e = platform::File::openForReading(request.path, &file);
  if (!e.ok()) logError(platform::kOpenFailed, {e.text()});
  if (unread.ok()) unread = e;

  std::string bytes;
  e = readExchangeFile(file, request.path, &bytes);
  if (!e.ok()) logError("f.Read err", {e.text()});
  if (unread.ok()) unread = e;
  file.close();

  // The document is read with one zero byte behind the file's bytes: a cut
  // or empty file must fail on it, with "illegal character code U+0000" in
  // its log line, not with "unexpected EOF". Whatever follows the root's end
  // tag, the zero byte included, is ignored. This first reading only checks
  // the document whole, holding one record at a time; the records are read
  // again below, a run at a time, as they are staged.
  bytes.push_back('\0');
  Document checked;
  e = exchange::readDocumentInRuns(bytes, &checked, 1, [](std::vector<Record>&) {});
  if (!e.ok() && action.logParseFailure) {
    // The log line shows what could be read: the document up to the error,
    // which reading it whole gives.
    Document partial;
    (void)exchange::readDocument(bytes, &partial);  // fails again, as above
    logError("xml.Unmarshal err", {e.text(), exchange::textForm(partial, kTextFormLimit)});
  }
  if (unread.ok()) unread = e;

  // A document that cannot be read whole is not imported in part: none of
  // its records is staged, no merge runs, and the delete is rolled back.
  if (!unread.ok()) {
    logError("exchange file not imported", {request.path + ":", unread.text()});
    end.refuse(unread);
    return end.finish();
  }

  // One staging INSERT per record, in document order. The session sends runs
  // of them to the server together; every record still gets its own outcome,
  // log line and SQL log entry, in order. Each record becomes its arguments
  // as it is read, and they go to the session a run at a time, so that a
  // large document never holds its records or their arguments all at once.
  // A record refused for its own values is left out and the run goes on; any
  // other refusal fails the run.
  size_t records = 0;
  size_t staged = 0;
  bool stopped = false;
  std::vector<std::vector<std::string>> run;
  run.reserve(kStagingRun);
  auto stage = [&]() {
    if (!stopped && !run.empty()) {
      session.execBatch(action.stagingSql, run, [&](size_t, const Error& outcome) {
        if (outcome.ok()) {
          ++staged;
          return;
        }
        logError(action.stagingMessage, {outcome.text()});
        if (!db::isValueError(outcome)) end.fail(outcome);
      });
      stopped = session.transactionLost();
    }
    run.clear();
  };
  // Each record becomes its arguments as soon as it has been read.
  auto add = [&](std::vector<Record>& read) {
    for (const Record& record : read) {
      ++records;
      if (!stopped) run.push_back(action.stagingArgs(request.date, record));
    }
    if (run.size() >= kStagingRun) stage();
  };
  Document document;
  // Read whole just before; reading it again gives the same.
  (void)exchange::readDocumentInRuns(bytes, &document, 1, add);
  stage();
  std::string().swap(bytes);
  if (lost()) return *again ? Error() : end.finish();

  // Some records refused for their own values leave the rest to be
  // imported; a document none of whose records could be staged was not,
  // which fails the run unless something else has failed it already.
  if (records > 0 && staged == 0 && !end.failed()) {
    Error none(records == 1 ? std::string("its only record was refused")
                            : "all " + std::to_string(records) + " of its records were refused");
    logError("exchange file not imported", {request.path + ":", none.text()});
    end.fail(none);
  }

  for (const MergeStatement& merge : action.merges) {
    std::vector<std::string> args;
    if (merge.takesDate) args.push_back(request.date);
    e = session.exec(merge.sql, args);
    if (!merge.failMessage.empty()) {
      if (!e.ok()) logError(merge.failMessage, {e.text()});
      end.fail(e);
    }
    if (lost()) return *again ? Error() : end.finish();
  }

  return end.finish();
}

}  // namespace

template <typename Document>
Error runImport(const ImportAction<Document>& action, db::Engine& engine, const Request& request) {
  for (int attempt = 1;; ++attempt) {
    bool again = false;
    Error e = attemptImport(action, request, engine, attempt < kDeadlockAttempts, &again);
    if (!again) return e;
  }
}

template Error runImport(const ImportAction<exchange::Senddatarecipe>&, db::Engine&,
                         const Request&);
template Error runImport(const ImportAction<exchange::Senddatafeed>&, db::Engine&, const Request&);
template Error runImport(const ImportAction<exchange::Feedgdailycost>&, db::Engine&,
                         const Request&);

}  // namespace feedbridge::imports
