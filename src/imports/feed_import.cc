// senddatafeed: the platform's feed list, staged and handed to the
// database's feed synchronising procedure.
#include "exchange/documents.h"
#include "imports/frame.h"
#include "imports/imports.h"
#include "imports/staging.h"
#include "imports/statements.h"

namespace feedbridge::imports {

namespace {

// takesDate keeps its default of true, so the one "?" receives the working date. The message is
// not empty, so a failed call is logged and fails the run.
const MergeStatement kFeedMerges[] = {
    {"call vdl_synfeeddata(?)", "call vdl_synfeeddata err"},
};

}  // namespace

const std::string_view kFeedDeleteSql = "delete from vdl_senddatafeed where getDate = ?";

std::span<const MergeStatement> feedMerges() { return kFeedMerges; }

// Under this policy a failed call also rolls back the delete and the staged rows. logParseFailure
// stays false, so a parse error is logged without the document's text form.
Error sendDataFeed(db::Engine& engine, const Request& request) {
  return runImport<exchange::Senddatafeed>(
      {
          .deleteSql = kFeedDeleteSql,
          .deleteMessage = kDeleteFailed,
          .stagingSql = kFeedStagingInsert,
          .stagingMessage = std::string(kInsertFailed),
          .stagingArgs = stagingArgs<exchange::Vdl_senddatafeed>,
          .merges = kFeedMerges,
          .policy = EndPolicy::kCommitOnSuccess,
      },
      engine, request);
}

}  // namespace feedbridge::imports
