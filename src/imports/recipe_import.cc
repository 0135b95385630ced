// senddatarecipe: recipes and their feed lines become the mixing system's
// feeds, recipe templates and template lines.
#include <string>

#include "exchange/documents.h"
#include "imports/frame.h"
#include "imports/imports.h"
#include "imports/staging.h"
#include "imports/statements.h"

namespace feedbridge::imports {

namespace {

// The merge statements select values they neither group nor aggregate; the
// server takes such a value from any one row of the group. The templates'
// REMARK names the herd platform on purpose: it marks them as the platform's.
const MergeStatement kRecipeMerges[] = {
    // Templates marked deleted give up their name and platform mapping. Its
    // outcome is dropped: a failure is neither logged nor fails the run.
    {"UPDATE feedtemplet SET TNAME=CONCAT(LEFT(TNAME,4),'_del'),\n"
     "feedtempletCode=NULL,vdlFeedtempletName=NULL WHERE isDelete=1",
     "", false},
    {"UPDATE feed\n"
     "JOIN vdl_senddatarecipe xf ON feed.feedCode = xf.FeedCode\n"
     "SET\n"
     "feed.vdlFeedName=xf.FeedName,feed.ENABLE=1\n"
     "WHERE  xf.getDate=?",
     "UPDATE feed1 err"},
    {"INSERT INTO feed(feedcode,FNAME,vdlFeedName,FCLASS,ENABLE)\n"
     "SELECT xf.FeedCode,xf.FeedName,xf.FeedName,\n"
     "IFNULL((SELECT ID FROM feedclass WHERE FCNAME='其它' OR FCNAME='其他' LIMIT 1),0)ww,1\n"
     "FROM vdl_senddatarecipe xf\n"
     "WHERE xf.getDate=?  AND (SELECT COUNT(*) FROM feed WHERE  feed.feedCode = xf.FeedCode) = 0\n"
     "GROUP BY xf.FeedCode",
     " INSERT feed  err"},
    {"UPDATE feed\n"
     "JOIN vdl_senddatarecipe xf ON feed.feedCode = xf.FeedCode\n"
     "SET\n"
     "feed.dry=ROUND(xf.DryMatter/100,4)\n"
     "WHERE  xf.getDate=? AND xf.DryMatter IS NOT NULL",
     "update feed3 err"},
    {"UPDATE feedtemplet ft\n"
     "JOIN vdl_senddatarecipe xf ON ft.feedtempletCode = xf.RecipeCode OR "
     "ft.vdlFeedtempletName =  xf.RecipeName\n"
     "OR ft.TNAME = xf.RecipeName\n"
     "SET\n"
     "ft.TNAME=xf.RecipeName,ft.feedtempletCode=xf.RecipeCode,\n"
     "ft.vdlFeedtempletName=xf.RecipeName,\n"
     "ft.OWNER = xf.UserTrueName,\n"
     "ft.REMARK = 'Velora配方',\n"
     "ft.CCID = IFNULL((SELECT id FROM cowclass WHERE CLASSNAME= xf.GroupTypeName LIMIT 1),3)\n"
     "WHERE  xf.getDate=?",
     " update feedtemplet1 err"},
    {"INSERT INTO feedtemplet(TNAME,feedtempletCode,vdlFeedtempletName,OWNER,CCID,REMARK)\n"
     "SELECT xf.RecipeName,xf.RecipeCode,xf.RecipeName,xf.UserTrueName,\n"
     "IFNULL((SELECT id FROM cowclass WHERE CLASSNAME= xf.GroupTypeName LIMIT 1),3),"
     "'Velora配方'\n"
     "FROM vdl_senddatarecipe xf\n"
     "LEFT JOIN feedtemplet ft  ON ft.feedtempletCode = xf.RecipeCode OR "
     "ft.vdlFeedtempletName =  xf.RecipeName\n"
     "OR ft.TNAME = xf.RecipeName\n"
     "WHERE  xf.getDate=? AND ft.id IS NULL GROUP BY xf.RecipeCode",
     " INSERT feedtemplet2 err"},
    {"DELETE ftdetail\n"
     "FROM feedtemplet\n"
     "JOIN ftdetail  ON ftdetail.FTID = feedtemplet.id\n"
     "WHERE feedtemplet.feedtempletCode IN(\n"
     "SELECT RecipeCode FROM vdl_senddatarecipe WHERE  getDate=? GROUP BY RecipeCode\n"
     ")",
     "UPDATE ftdetail err"},
    // The final statement.
    {"INSERT INTO ftdetail(FTID,FID,FWEIGHT,packageSumWeight,sort,autosecond,autosecondname,"
     "feedgroup,fname)\n"
     "SELECT ft.id,(SELECT id FROM feed WHERE feed.feedCode = xf.FeedCode LIMIT 1) "
     "feedcode,xf.FeedWeight,0,xf.JiaobanOrder,0,'禁用',\n"
     "IF((SELECT COUNT(1) FROM ftdetail WHERE ftid = ft.id AND sort = xf.JiaobanOrder ) > 0 ,\n"
     "(SELECT feedgroup FROM ftdetail WHERE ftid = ft.id AND sort = xf.JiaobanOrder ) ,\n"
     "(SELECT fname FROM feed WHERE feed.feedCode =xf.FeedCode LIMIT 1)),\n"
     "(SELECT fname FROM feed WHERE feed.feedCode =xf.FeedCode LIMIT 1)\n"
     "FROM vdl_senddatarecipe xf\n"
     "LEFT JOIN feedtemplet ft ON ft.feedtempletCode =xf.RecipeCode OR ft.vdlFeedtempletName = "
     "xf.RecipeName OR ft.TNAME = xf.RecipeName\n"
     "WHERE xf.getDate=? GROUP BY ft.id,feedcode",
     " INSERT ftdetail err"},
};

}  // namespace

const std::string_view kRecipeDeleteSql = "delete from vdl_senddatarecipe where getDate = ?";

std::span<const MergeStatement> recipeMerges() { return kRecipeMerges; }

Error sendDataRecipe(db::Engine& engine, const Request& request) {
  return runImport<exchange::Senddatarecipe>(
      {
          .deleteSql = kRecipeDeleteSql,
          .deleteMessage = "delete vdl_senddatarecipe err",
          .stagingSql = kRecipeStagingInsert,
          // The failure line carries the whole statement right after the message.
          .stagingMessage = "insert vdl_senddatarecipe err" + std::string(kRecipeStagingInsert),
          .stagingArgs = stagingArgs<exchange::Vdl_senddatarecipe>,
          .merges = kRecipeMerges,
          .policy = EndPolicy::kCommitOnSuccess,
      },
      engine, request);
}

}  // namespace feedbridge::imports
