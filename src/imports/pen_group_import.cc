// feedgdailycost: the daily pen group list updates the pens' cow counts and
// creates the pens that the mixing system does not know yet.
#include "exchange/documents.h"
#include "imports/frame.h"
#include "imports/imports.h"
#include "imports/staging.h"
#include "imports/statements.h"

namespace feedbridge::imports {

namespace {

// A pen matches a staged row by its platform name or by its own name.
const MergeStatement kPenGroupMerges[] = {
    {"UPDATE feedp\n"
     "JOIN vdl_feedgdailycost xf ON feedp.vdlFeedpName = xf.Group_Name OR feedp.BNAME = "
     "xf.Group_Name\n"
     "SET\n"
     "feedp.softCowCount=xf.RealCowAmount,feedp.vdlFeedpName= xf.Group_Name,feedp.ENABLE=1\n"
     "WHERE  xf.getDate=?",
     " update feedp err"},
    // Not grouped: two unmatched rows of one name make two pens.
    {"INSERT INTO feedp (BNAME,vdlFeedpName,softCowCount,ENABLE)\n"
     "SELECT xf.Group_Name,xf.Group_Name,xf.RealCowAmount,1\n"
     "FROM vdl_feedgdailycost xf\n"
     "LEFT JOIN feedp ON feedp.vdlFeedpName = xf.Group_Name OR feedp.BNAME = xf.Group_Name\n"
     "WHERE xf.getDate=? AND feedp.id IS NULL",
     " insert feedp err"},
};

}  // namespace

const std::string_view kPenGroupDeleteSql = "delete from vdl_feedgdailycost where getDate = ?";

std::span<const MergeStatement> penGroupMerges() { return kPenGroupMerges; }

Error feedGDailyCost(db::Engine& engine, const Request& request) {
  return runImport<exchange::Feedgdailycost>(
      {
          .deleteSql = kPenGroupDeleteSql,
          .deleteMessage = kDeleteFailed,
          .logParseFailure = true,
          .stagingSql = kPenGroupStagingInsert,
          .stagingMessage = std::string(kInsertFailed),
          .stagingArgs = stagingArgs<exchange::Vdl_feedgdailycost>,
          .merges = kPenGroupMerges,
          // Committed with whatever succeeded, also after a failed statement,
          // which is still reported to the caller.
          .policy = EndPolicy::kAlwaysCommit,
      },
      engine, request);
}

}  // namespace feedbridge::imports
