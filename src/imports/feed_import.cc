// senddatafeed: the platform's feed list, staged and handed to the
// database's feed synchronising procedure.
#include "exchange/documents.h"
#include "imports/frame.h"
#include "imports/imports.h"
#include "imports/staging.h"

namespace feedbridge::imports {

namespace {

const MergeStatement kFeedMerges[] = {
    {"call vdl_synfeeddata(?)", "call vdl_synfeeddata err"},
};

}  // namespace

Error sendDataFeed() {
  ImportAction<exchange::Senddatafeed> action;
  action.deleteSql = "delete from vdl_senddatafeed where getDate = ?";
  action.deleteMessage = "delete err";
  action.stagingSql = kFeedStagingInsert;
  action.stagingMessage = "insert err";
  action.stagingArgs = feedStagingArgs;
  action.merges = kFeedMerges;
  action.policy = EndPolicy::kCommitOnSuccess;
  return runImport(action);
}

}  // namespace feedbridge::imports
