/*
 * Turns one exchange record into the positional arguments of its staging INSERT. The statement's
 * own column list decides which fields are taken and in what order, so statement and arguments are
 * kept in step by column name. That mapping is worked out once per record type, and each value is
 * then passed on by its field's treatment.
 */
#include "imports/staging.h"

#include <cstddef>

#include "db/sql_text.h"
#include "platform/clock.h"

namespace feedbridge::imports {

// Only empty text becomes "0"; a blank or a non-numeric value passes through unchanged.
std::string transtr(const std::string& text) { return text.empty() ? "0" : text; }

// Empty text becomes the local time of this call, so records of one run can get different times.
// Other text is not checked.
std::string trandate(const std::string& text) {
  if (!text.empty()) return text;
  return platform::isoDateTime(platform::localNow());
}

// This text also goes into the log line of a failed recipe INSERT, so its
// layout (line breaks, the blanks around the values) is kept exactly.
const std::string_view kRecipeStagingInsert =
    "INSERT INTO vdl_senddatarecipe (\n"
    "  getDate,getTime,FarmCode,RecipeCode,RecipeName,RecipeVersion,GroupTypeCode,GroupTypeName,"
    "RecipeType,FeedCode,FeedName,DryMatter,JiaobanTime,JiaobanOrder,BDWeight,BDTime,FeedWeight,"
    "FeedWeightRate,StartDate,LastAdjDate,FDate,DStatus,UserName,UserTrueName\n"
    " ) VALUES ( ?,NOW(),?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,? ) ";

// Twelve columns but eleven arguments: getTime is filled by NOW() and takes none.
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

namespace {

// The argument only selects the overload by its type; its value is never read.
std::string_view stagingInsert(const exchange::Vdl_senddatarecipe&) { return kRecipeStagingInsert; }
std::string_view stagingInsert(const exchange::Vdl_senddatafeed&) { return kFeedStagingInsert; }
std::string_view stagingInsert(const exchange::Vdl_feedgdailycost&) {
  return kPenGroupStagingInsert;
}

// What gives each "?" of a staging INSERT its value, in column order: the
// working date where `field` is null, else that field of the record.
template <typename Record>
std::vector<const exchange::Field<Record>*> valueSources() {
  std::vector<const exchange::Field<Record>*> sources;
  for (std::string_view column : db::insertColumns(stagingInsert(Record{}))) {
    // Tested before the field lookup, so the date comes from the request and not from the record.
    if (column == "getDate") {
      sources.push_back(nullptr);
      continue;
    }
    for (const exchange::Field<Record>& field : exchange::fields<Record>()) {
      // A column without an exchanged field of exactly this name adds no argument, and those
      // behind it would move up one place.
      if (field.exchanged && field.name == column) sources.push_back(&field);
    }
  }
  return sources;
}

}  // namespace

// Each record type has its own kSources. It keeps pointers to the field descriptions, so these
// must outlive every call.
template <typename Record>
std::vector<std::string> stagingArgs(const std::string& date, const Record& record) {
  // Worked out once from the statement's own column list.
  static const std::vector<const exchange::Field<Record>*> kSources = valueSources<Record>();
  std::vector<std::string> args;
  args.reserve(kSources.size());
  for (const exchange::Field<Record>* field : kSources) {
    if (field == nullptr) {
      args.push_back(date);
      continue;
    }
    const std::string& value = record.*field->member;
    switch (field->treatment) {
      case exchange::Treatment::kTranstr:
        args.push_back(transtr(value));
        break;
      case exchange::Treatment::kTrandate:
        args.push_back(trandate(value));
        break;
      default:
        args.push_back(value);
    }
  }
  return args;
}

// The template's body is visible only here, so another record type needs its own instantiation as
// well as a stagingInsert() overload.
template std::vector<std::string> stagingArgs(const std::string&,
                                              const exchange::Vdl_senddatarecipe&);
template std::vector<std::string> stagingArgs(const std::string&,
                                              const exchange::Vdl_senddatafeed&);
template std::vector<std::string> stagingArgs(const std::string&,
                                              const exchange::Vdl_feedgdailycost&);

}  // namespace feedbridge::imports
