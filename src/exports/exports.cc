#include "exports/exports.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/engine.h"
#include "db/query.h"
#include "exchange/documents.h"
#include "exchange/xml_writer.h"
#include "exports/queries.h"
#include "exports/records.h"
#include "exports/spool.h"
#include "platform/files.h"
#include "platform/log.h"

namespace feedbridge::exports {

namespace {

// What sets one export apart from the others: its statement and arguments,
// the head's Type, and how its failures are logged. The doubled lines of
// getdata are deliberate: callers that watch the log count on them.
struct ExportPlan {
  std::string_view sql;
  std::vector<std::string> args;
  std::string_view type;
  std::string_view queryFailure;
  int queryFailureLines;
  int openFailureLines;
};

// Writes each row as a "Record" element into the spool as it is read, so
// that no more than one row is held as values.
template <typename Record>
class RecordSink final : public db::RowSink {
 public:
  explicit RecordSink(RecordSpool* spool) : spool_(spool) {}

  void begin(const std::vector<std::string>& columns, std::size_t) override {
    mapper_.begin(columns);
  }

  void row(std::vector<std::string>& values) override {
    mapper_.fill(values, &record_);
    exchange::appendRecord(record_, spool_->buffer());
    spool_->settle();
    ++count_;
  }

  std::size_t count() const { return count_; }

 private:
  RecordMapper<Record> mapper_;
  Record record_;
  RecordSpool* spool_;
  std::size_t count_ = 0;
};

template <typename Document>
Error runExport(const ExportPlan& plan, db::Engine& engine, const Request& request) {
  // The rows are read as the server sends them and written at once as
  // records; the head, which counts them, goes in front of them when the
  // last has come. Count and records come from the one statement.
  RecordSpool spool;
  RecordSink<typename Document::RecordType> sink(&spool);
  Error e = db::queryRows(engine, plan.sql, plan.args, sink);
  if (!e.ok()) {
    // The line ends with the number of rows read, always 0 by then.
    for (int i = 0; i < plan.queryFailureLines; ++i) logError(plan.queryFailure, {e.text(), "0"});
    return e;
  }

  exchange::XMLHead head;
  head.SystemCode = "TMR";
  head.MappingID = request.farmCode;
  head.Type = plan.type;
  head.FarmCode = request.farmCode;
  head.DataNum = std::to_string(sink.count());
  head.Version = "3";
  std::string front(exchange::kDeclaration);
  front += exchange::kBodyStart;
  exchange::appendHead(head, &front);

  // The file is written beside the path and put in place whole: on any
  // failure the path keeps what it held before the run (a new path: the
  // empty file of the path check), never a part of a document that a
  // platform could take up.
  platform::PendingFile file;
  e = platform::PendingFile::open(request.path, &file);
  if (!e.ok()) {
    for (int i = 0; i < plan.openFailureLines; ++i) logError(platform::kOpenFailed, {e.text()});
    return e;
  }
  e = file.write(front);
  if (e.ok()) e = spool.copyTo(file);
  if (e.ok()) e = file.write(exchange::kBodyEnd);
  if (e.ok()) e = file.commit();
  if (!e.ok()) {
    logError("f.Write err", {e.text()});
    return e;
  }
  return Error();
}

}  // namespace

Error getData(db::Engine& engine, const Request& request) {
  const std::string& farm = request.farmCode;
  const std::string& date = request.date;
  return runExport<exchange::DataXML>(
      {
          .sql = kPenFeedingQuery,
          .args = {farm, date, farm, date},
          .type = "TMRData",
          .queryFailure = "err",
          .queryFailureLines = 2,
          .openFailureLines = 2,
      },
      engine, request);
}

Error getDataMix(db::Engine& engine, const Request& request) {
  const std::string& farm = request.farmCode;
  const std::string& date = request.date;
  return runExport<exchange::DataXMLMix>(
      {
          .sql = kMixingQuery,
          .args = {farm, date, date, farm, date, date},
          .type = "TMRDataMix",
          .queryFailure = "err",
          .queryFailureLines = 1,
          .openFailureLines = 1,
      },
      engine, request);
}

Error getDataResi(db::Engine& engine, const Request& request) {
  const std::string& farm = request.farmCode;
  const std::string& date = request.date;
  return runExport<exchange::DataXMLResi>(
      {
          .sql = kLeftoverQuery,
          .args = {farm, date},
          .type = "TMRDataResi",
          .queryFailure = "select downloadedplan err",
          .queryFailureLines = 1,
          .openFailureLines = 1,
      },
      engine, request);
}

}  // namespace feedbridge::exports
