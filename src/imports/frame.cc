#include "imports/frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "db/engine.h"
#include "db/session.h"
#include "exchange/documents.h"
#include "exchange/text_form.h"
#include "exchange/xml_reader.h"
#include "platform/files.h"
#include "platform/log.h"

namespace feedbridge::imports {

namespace {

// Records whose staging arguments are built and handed to the session at a
// time.
constexpr size_t kStagingRun = 1000;

// How often a run that the server chose as a deadlock victim is started
// again. Nothing of such a run remains, so running it again is safe.
constexpr int kDeadlockAttempts = 4;

// Holds the last outcome of a run and ends its transaction by the policy:
// explicitly through finish(), or from the destructor when the run stops
// any other way, so the transaction never outlives the run.
class EndStep {
 public:
  EndStep(db::Session& session, EndPolicy policy) : session_(session), policy_(policy) {}
  ~EndStep() {
    try {
      finish();
    } catch (...) {
      // The session's own destructor still closes it, which rolls back.
    }
  }
  EndStep(const EndStep&) = delete;
  EndStep& operator=(const EndStep&) = delete;

  // Every step overwrites the last outcome with its own.
  void record(Error outcome) { last_ = std::move(outcome); }

  // Commits or rolls back, then closes the session; runs once. A failed
  // commit or roll-back is not reported. Returns the last outcome, or the
  // loss when the server ended the transaction by itself: then nothing of
  // the run was kept, whatever the policy.
  Error finish() {
    if (finished_) return last_;
    finished_ = true;
    if (policy_ == EndPolicy::kCommitOnSuccess && !last_.ok()) {
      logError("__error:", {last_.text()});
      session_.rollback();
    } else {
      Error committed = session_.commit();
      if (session_.transactionLost()) last_ = committed;
    }
    session_.close();
    return last_;
  }

  // Ends a run that is going to be started again: the server has already
  // rolled it back, so there is nothing to commit and nothing to report.
  void abandon() {
    finished_ = true;
    session_.rollback();
    session_.close();
  }

 private:
  db::Session& session_;
  EndPolicy policy_;
  Error last_;
  bool finished_ = false;
};

// Reads the whole exchange file at `path`. A file that could not be opened
// gives the error that reading a closed handle gives.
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

  // A failed begin is not logged: every statement then runs by itself and
  // fails or succeeds on its own, and the last outcome tells the end step.
  end.record(session.begin());

  Error e = session.exec(action.deleteSql, {request.date});
  if (!e.ok()) logError(action.deleteMessage, {e.text()});
  end.record(e);
  if (lost()) return *again ? Error() : end.finish();

  platform::File file;
  e = platform::File::openForReading(request.path, &file);
  if (!e.ok()) logError("os.Open err", {e.text()});
  end.record(e);

  std::string bytes;
  e = readExchangeFile(file, request.path, &bytes);
  if (!e.ok()) logError("f.Read err", {e.text()});
  end.record(e);
  file.close();

  // The document is parsed with one zero byte behind the file's bytes: a cut
  // or empty file must fail on it, with "illegal character code U+0000" in
  // its log line, not with "unexpected EOF". Whatever follows the root's end
  // tag, the zero byte included, is ignored.
  bytes.push_back('\0');
  Document document;
  e = exchange::readDocument(bytes, &document);
  if (!e.ok() && action.logParseFailure) {
    logError("xml.Unmarshal err", {e.text(), exchange::textForm(document)});
  }
  end.record(e);
  // The records hold copies of their values; the file's bytes can go.
  std::string().swap(bytes);

  // One staging INSERT per record, in document order. The session sends runs
  // of them to the server together; every record still gets its own outcome,
  // log line and SQL log entry, in order. The argument lists are built a run
  // at a time so that a large document never holds them all at once.
  const auto& records = document.Record;
  std::vector<std::vector<std::string>> run;
  for (size_t first = 0; first < records.size(); first += kStagingRun) {
    const size_t count = std::min(kStagingRun, records.size() - first);
    run.clear();
    for (size_t i = 0; i < count; ++i) {
      run.push_back(action.stagingArgs(request.date, records[first + i]));
    }
    session.execBatch(action.stagingSql, run, [&](size_t, const Error& outcome) {
      if (!outcome.ok()) logError(action.stagingMessage, {outcome.text()});
      end.record(outcome);
    });
    if (lost()) return *again ? Error() : end.finish();
  }

  for (const MergeStatement& merge : action.merges) {
    std::vector<std::string> args;
    if (merge.takesDate) args.push_back(request.date);
    e = session.exec(merge.sql, args);
    if (!merge.failMessage.empty()) {
      if (!e.ok()) logError(merge.failMessage, {e.text()});
      end.record(e);
    }
    if (lost()) return *again ? Error() : end.finish();
  }

  return end.finish();
}

}  // namespace

template <typename Document>
Error runImport(const ImportAction<Document>& action, const Request& request) {
  db::Engine* engine = db::engine();
  if (engine == nullptr) return Error("database engine not set up");
  for (int attempt = 1;; ++attempt) {
    bool again = false;
    Error e = attemptImport(action, request, *engine, attempt < kDeadlockAttempts, &again);
    if (!again) return e;
  }
}

template Error runImport(const ImportAction<exchange::Senddatarecipe>&, const Request&);
template Error runImport(const ImportAction<exchange::Senddatafeed>&, const Request&);
template Error runImport(const ImportAction<exchange::Feedgdailycost>&, const Request&);

}  // namespace feedbridge::imports
