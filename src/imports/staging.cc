#include "imports/staging.h"

#include "platform/clock.h"

namespace feedbridge::imports {

std::string transtr(const std::string& text) { return text.empty() ? "0" : text; }

// This text also goes into the log line of a failed recipe INSERT, so its
// layout (line breaks, the blanks around the values) is kept exactly.
const std::string_view kRecipeStagingInsert =
    "INSERT INTO vdl_senddatarecipe (\n"
    "  getDate,getTime,FarmCode,RecipeCode,RecipeName,RecipeVersion,GroupTypeCode,GroupTypeName,"
    "RecipeType,FeedCode,FeedName,DryMatter,JiaobanTime,JiaobanOrder,BDWeight,BDTime,FeedWeight,"
    "FeedWeightRate,StartDate,LastAdjDate,FDate,DStatus,UserName,UserTrueName\n"
    " ) VALUES ( ?,NOW(),?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,? ) ";

const std::string_view kFeedStagingInsert =
    "INSERT INTO vdl_senddatafeed (getDate,getTime,FarmCode,FeedCode,FeedName,Goods_Spec,"
    "Goods_Unit,Class2_Name,FDate,DStatus,UserName,UserTrueName)\n"
    "VALUES (?,NOW(),?,?,?,?,?,?,?,?,?,?)";

const std::string_view kPenGroupStagingInsert =
    "INSERT INTO vdl_feedgdailycost (getDate,getTime,FarmCode,GDailyCostListID,FeedName,"
    "FeedTMR_Date,DeptGroupType_Code,DeptGroupType_Name,Group_Name,RealCowAmount,\n"
    "PCows,FeedCowAmount,FeedRecipe_Code,FeedRecipe_Verson,FeedRecipe_Name,FeedWeight,"
    "AverageDMIasRecipe,\n"
    "FeedBanciPlan,Banci1Rate,Banci2Rate,Banci3Rate,Banci4Rate,StatusID,StatusText,OrderNum,"
    "Remark,Creator,CreateDate)\n"
    "VALUES (?,NOW(),?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

std::vector<std::string> recipeStagingArgs(const std::string& date,
                                           const exchange::Vdl_senddatarecipe& r) {
  // JiaobanTime comes before JiaobanOrder here, as in the statement.
  return {date,
          r.FarmCode,
          r.RecipeCode,
          r.RecipeName,
          transtr(r.RecipeVersion),
          r.GroupTypeCode,
          r.GroupTypeName,
          transtr(r.RecipeType),
          r.FeedCode,
          r.FeedName,
          transtr(r.DryMatter),
          transtr(r.JiaobanTime),
          transtr(r.JiaobanOrder),
          transtr(r.BDWeight),
          transtr(r.BDTime),
          transtr(r.FeedWeight),
          transtr(r.FeedWeightRate),
          trandate(r.StartDate),
          trandate(r.LastAdjDate),
          trandate(r.FDate),
          r.DStatus,
          r.UserName,
          r.UserTrueName};
}

std::vector<std::string> feedStagingArgs(const std::string& date,
                                         const exchange::Vdl_senddatafeed& r) {
  // DStatus is a number here (empty stages "0"), unlike the recipe's.
  return {date,          r.FarmCode,    r.FeedCode,        r.FeedName,         r.Goods_Spec,
          r.Goods_Unit,  r.Class2_Name, trandate(r.FDate), transtr(r.DStatus), r.UserName,
          r.UserTrueName};
}

std::vector<std::string> penGroupStagingArgs(const std::string& date,
                                             const exchange::Vdl_feedgdailycost& r) {
  return {date,
          r.FarmCode,
          transtr(r.GDailyCostListID),
          r.FeedName,
          trandate(r.FeedTMR_Date),
          r.DeptGroupType_Code,
          r.DeptGroupType_Name,
          r.Group_Name,
          transtr(r.RealCowAmount),
          transtr(r.PCows),
          transtr(r.FeedCowAmount),
          r.FeedRecipe_Code,
          r.FeedRecipe_Verson,
          r.FeedRecipe_Name,
          transtr(r.FeedWeight),
          transtr(r.AverageDMIasRecipe),
          transtr(r.FeedBanciPlan),
          transtr(r.Banci1Rate),
          transtr(r.Banci2Rate),
          transtr(r.Banci3Rate),
          transtr(r.Banci4Rate),
          transtr(r.StatusID),
          r.StatusText,
          transtr(r.OrderNum),
          r.Remark,
          r.Creator,
          trandate(r.CreateDate)};
}

}  // namespace feedbridge::imports
