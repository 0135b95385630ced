#include "exports/exports.h"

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

template <typename Document>
Error runExport(const ExportPlan& plan, db::Engine& engine, const Request& request) {
  Document doc;
  RecordBuilder<Document> builder(&doc);
  Error e = db::queryRows(engine, plan.sql, plan.args, builder);
  if (!e.ok()) {
    // The line ends with the number of rows read, always 0 by then.
    for (int i = 0; i < plan.queryFailureLines; ++i) logError(plan.queryFailure, {e.text(), "0"});
    return e;
  }

  doc.Head.SystemCode = "TMR";
  doc.Head.MappingID = request.farmCode;
  doc.Head.Type = plan.type;
  doc.Head.FarmCode = request.farmCode;
  doc.Head.DataNum = std::to_string(doc.Record.size());
  doc.Head.Version = "3";

  // The declaration and the body go into one buffer, the body written in
  // place behind the declaration, so that the file is written in one call.
  std::string content(exchange::kDeclaration);
  exchange::appendBody(doc, &content);
  doc = Document();

  // The file is written beside the path and put in place whole: on any
  // failure the path keeps the empty file of the path check, never a part of
  // a document that a platform could take up.
  platform::PendingFile file;
  e = platform::PendingFile::open(request.path, &file);
  if (!e.ok()) {
    for (int i = 0; i < plan.openFailureLines; ++i) logError(platform::kOpenFailed, {e.text()});
    return e;
  }
  e = file.write(content);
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
