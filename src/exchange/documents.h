#ifndef FEEDBRIDGE_EXCHANGE_DOCUMENTS_H_
#define FEEDBRIDGE_EXCHANGE_DOCUMENTS_H_

// The exchange documents: the head, the six record layouts and the six
// document types. Every value is text. Each record layout is described once,
// by RecordFields<Record>::kFields (element name and member, in declared
// order); the writer, the reader, the exports' column-to-field rule and the
// imports' staging inserts all work from that one description.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace feedbridge::exchange {

// The name of an element: its namespace (empty unless the document gives one)
// and its local name.
struct ElementName {
  std::string space;
  std::string local;
};

// The "Head" element of every document.
struct XMLHead {
  std::string SystemCode;
  std::string MappingID;
  std::string Type;
  std::string FarmCode;
  std::string DataNum;
  std::string Version;
};

// Pen feeding record (export getdata).
struct XMLRecord {
  std::string FeedCode;
  std::string FeedName;
  std::string FarmCode;
  std::string FeedDate;
  std::string Banci;
  std::string BarName;
  std::string GroupTypeCode;
  std::string GroupTypeName;
  std::string CowAmount;
  std::string PCows;
  std::string RecipeCode;
  std::string RecipeName;
  std::string MixBatch;
  std::string BarStartTime;
  std::string BarEndTime;
  std::string BarRecipePlanWeight;
  std::string BarRecipeRealWeight;
  std::string BarFeedPlanWeight;
  std::string BarFeedRealWeight;
  std::string FDate;
  std::string DStatus;
  std::string UserName;
  std::string UserTrueName;
};

// Mixing record (export getdatamix).
struct XMLRecordMix {
  std::string FarmCode;
  std::string MixDate;
  std::string RecipeCode;
  std::string RecipeName;
  std::string FeedCode;
  std::string FeedName;
  std::string GroupTypeCode;
  std::string GroupTypeName;
  std::string Banci;
  std::string MixBatch;
  std::string MixStartTime;
  std::string MixEndTime;
  std::string MixRound;
  std::string OutFeedTime;
  std::string FeedWeightTotal;
  std::string FeedOrder;
  std::string FeedDryMatter;
  std::string FeedAddTime;
  std::string RecipeWeight;
  std::string SystemWeight;
  std::string FDate;
  std::string DStatus;
  std::string UserName;
  std::string UserTrueName;
};

// Leftover feed record (export getdataresi).
struct XMLRecordResi {
  std::string FarmCode;
  std::string FeedDate;
  std::string ResiDate;
  std::string BarName;
  std::string GroupTypeCode;
  std::string GroupTypeName;
  std::string ResiWeight;
  std::string ResiGroupTypeCode;
  std::string ResiGroupTypeName;
  std::string FDate;
  std::string DStatus;
  std::string UserName;
  std::string UserTrueName;
};

// Recipe line record (import senddatarecipe). getDate and getTime are
// internal: never read from a file and never written.
struct Vdl_senddatarecipe {
  std::string getDate;
  std::string getTime;
  std::string FarmCode;
  std::string RecipeCode;
  std::string RecipeName;
  std::string RecipeVersion;
  std::string GroupTypeCode;
  std::string GroupTypeName;
  std::string RecipeType;
  std::string FeedCode;
  std::string FeedName;
  std::string DryMatter;
  std::string JiaobanOrder;
  std::string JiaobanTime;
  std::string BDWeight;
  std::string BDTime;
  std::string FeedWeight;
  std::string FeedWeightRate;
  std::string StartDate;
  std::string LastAdjDate;
  std::string FDate;
  std::string DStatus;
  std::string UserName;
  std::string UserTrueName;
};

// Feed record (import senddatafeed).
struct Vdl_senddatafeed {
  std::string getDate;
  std::string getTime;
  std::string FarmCode;
  std::string FeedCode;
  std::string FeedName;
  std::string Goods_Spec;
  std::string Goods_Unit;
  std::string Class2_Name;
  std::string FDate;
  std::string DStatus;
  std::string UserName;
  std::string UserTrueName;
};

// Pen group record (import feedgdailycost). The recipe version element is
// spelled FeedRecipe_Verson.
struct Vdl_feedgdailycost {
  std::string GDailyCostListID;
  std::string getDate;
  std::string getTime;
  std::string FarmCode;
  std::string FeedName;
  std::string FeedTMR_Date;
  std::string DeptGroupType_Code;
  std::string DeptGroupType_Name;
  std::string Group_Name;
  std::string RealCowAmount;
  std::string PCows;
  std::string FeedCowAmount;
  std::string FeedRecipe_Code;
  std::string FeedRecipe_Verson;
  std::string FeedRecipe_Name;
  std::string FeedWeight;
  std::string AverageDMIasRecipe;
  std::string FeedBanciPlan;
  std::string Banci1Rate;
  std::string Banci2Rate;
  std::string Banci3Rate;
  std::string Banci4Rate;
  std::string StatusID;
  std::string StatusText;
  std::string OrderNum;
  std::string Remark;
  std::string Creator;
  std::string CreateDate;
};

// The six document types: root name, head, records. The root element is
// always written as "DataXML"; an export leaves XMLName empty, the reader
// sets it when it accepts the root.
struct DataXML {
  using RecordType = XMLRecord;
  ElementName XMLName;
  XMLHead Head;
  std::vector<XMLRecord> Record;
};

struct DataXMLMix {
  using RecordType = XMLRecordMix;
  ElementName XMLName;
  XMLHead Head;
  std::vector<XMLRecordMix> Record;
};

struct DataXMLResi {
  using RecordType = XMLRecordResi;
  ElementName XMLName;
  XMLHead Head;
  std::vector<XMLRecordResi> Record;
};

struct Senddatarecipe {
  using RecordType = Vdl_senddatarecipe;
  ElementName XMLName;
  XMLHead Head;
  std::vector<Vdl_senddatarecipe> Record;
};

struct Senddatafeed {
  using RecordType = Vdl_senddatafeed;
  ElementName XMLName;
  XMLHead Head;
  std::vector<Vdl_senddatafeed> Record;
};

struct Feedgdailycost {
  using RecordType = Vdl_feedgdailycost;
  ElementName XMLName;
  XMLHead Head;
  std::vector<Vdl_feedgdailycost> Record;
};

// One field of a record (or of the head): its element name, its member, and
// whether it is exchanged. Fields that are not exchanged (getDate, getTime)
// are never written, never read and never reached by a column label.
template <typename Record>
struct Field {
  std::string_view name;
  std::string Record::*member;
  bool exchanged = true;
};

// The field list of each record type, in declared order. Defined only for
// XMLHead and the six record types.
template <typename Record>
struct RecordFields;

template <>
struct RecordFields<XMLHead> {
  using R = XMLHead;
  static constexpr std::array<Field<R>, 6> kFields{{
      {"SystemCode", &R::SystemCode},
      {"MappingID", &R::MappingID},
      {"Type", &R::Type},
      {"FarmCode", &R::FarmCode},
      {"DataNum", &R::DataNum},
      {"Version", &R::Version},
  }};
};

template <>
struct RecordFields<XMLRecord> {
  using R = XMLRecord;
  static constexpr std::array<Field<R>, 23> kFields{{
      {"FeedCode", &R::FeedCode},
      {"FeedName", &R::FeedName},
      {"FarmCode", &R::FarmCode},
      {"FeedDate", &R::FeedDate},
      {"Banci", &R::Banci},
      {"BarName", &R::BarName},
      {"GroupTypeCode", &R::GroupTypeCode},
      {"GroupTypeName", &R::GroupTypeName},
      {"CowAmount", &R::CowAmount},
      {"PCows", &R::PCows},
      {"RecipeCode", &R::RecipeCode},
      {"RecipeName", &R::RecipeName},
      {"MixBatch", &R::MixBatch},
      {"BarStartTime", &R::BarStartTime},
      {"BarEndTime", &R::BarEndTime},
      {"BarRecipePlanWeight", &R::BarRecipePlanWeight},
      {"BarRecipeRealWeight", &R::BarRecipeRealWeight},
      {"BarFeedPlanWeight", &R::BarFeedPlanWeight},
      {"BarFeedRealWeight", &R::BarFeedRealWeight},
      {"FDate", &R::FDate},
      {"DStatus", &R::DStatus},
      {"UserName", &R::UserName},
      {"UserTrueName", &R::UserTrueName},
  }};
};

template <>
struct RecordFields<XMLRecordMix> {
  using R = XMLRecordMix;
  static constexpr std::array<Field<R>, 24> kFields{{
      {"FarmCode", &R::FarmCode},
      {"MixDate", &R::MixDate},
      {"RecipeCode", &R::RecipeCode},
      {"RecipeName", &R::RecipeName},
      {"FeedCode", &R::FeedCode},
      {"FeedName", &R::FeedName},
      {"GroupTypeCode", &R::GroupTypeCode},
      {"GroupTypeName", &R::GroupTypeName},
      {"Banci", &R::Banci},
      {"MixBatch", &R::MixBatch},
      {"MixStartTime", &R::MixStartTime},
      {"MixEndTime", &R::MixEndTime},
      {"MixRound", &R::MixRound},
      {"OutFeedTime", &R::OutFeedTime},
      {"FeedWeightTotal", &R::FeedWeightTotal},
      {"FeedOrder", &R::FeedOrder},
      {"FeedDryMatter", &R::FeedDryMatter},
      {"FeedAddTime", &R::FeedAddTime},
      {"RecipeWeight", &R::RecipeWeight},
      {"SystemWeight", &R::SystemWeight},
      {"FDate", &R::FDate},
      {"DStatus", &R::DStatus},
      {"UserName", &R::UserName},
      {"UserTrueName", &R::UserTrueName},
  }};
};

template <>
struct RecordFields<XMLRecordResi> {
  using R = XMLRecordResi;
  static constexpr std::array<Field<R>, 13> kFields{{
      {"FarmCode", &R::FarmCode},
      {"FeedDate", &R::FeedDate},
      {"ResiDate", &R::ResiDate},
      {"BarName", &R::BarName},
      {"GroupTypeCode", &R::GroupTypeCode},
      {"GroupTypeName", &R::GroupTypeName},
      {"ResiWeight", &R::ResiWeight},
      {"ResiGroupTypeCode", &R::ResiGroupTypeCode},
      {"ResiGroupTypeName", &R::ResiGroupTypeName},
      {"FDate", &R::FDate},
      {"DStatus", &R::DStatus},
      {"UserName", &R::UserName},
      {"UserTrueName", &R::UserTrueName},
  }};
};

template <>
struct RecordFields<Vdl_senddatarecipe> {
  using R = Vdl_senddatarecipe;
  static constexpr std::array<Field<R>, 24> kFields{{
      {"getDate", &R::getDate, false},
      {"getTime", &R::getTime, false},
      {"FarmCode", &R::FarmCode},
      {"RecipeCode", &R::RecipeCode},
      {"RecipeName", &R::RecipeName},
      {"RecipeVersion", &R::RecipeVersion},
      {"GroupTypeCode", &R::GroupTypeCode},
      {"GroupTypeName", &R::GroupTypeName},
      {"RecipeType", &R::RecipeType},
      {"FeedCode", &R::FeedCode},
      {"FeedName", &R::FeedName},
      {"DryMatter", &R::DryMatter},
      {"JiaobanOrder", &R::JiaobanOrder},
      {"JiaobanTime", &R::JiaobanTime},
      {"BDWeight", &R::BDWeight},
      {"BDTime", &R::BDTime},
      {"FeedWeight", &R::FeedWeight},
      {"FeedWeightRate", &R::FeedWeightRate},
      {"StartDate", &R::StartDate},
      {"LastAdjDate", &R::LastAdjDate},
      {"FDate", &R::FDate},
      {"DStatus", &R::DStatus},
      {"UserName", &R::UserName},
      {"UserTrueName", &R::UserTrueName},
  }};
};

template <>
struct RecordFields<Vdl_senddatafeed> {
  using R = Vdl_senddatafeed;
  static constexpr std::array<Field<R>, 12> kFields{{
      {"getDate", &R::getDate, false},
      {"getTime", &R::getTime, false},
      {"FarmCode", &R::FarmCode},
      {"FeedCode", &R::FeedCode},
      {"FeedName", &R::FeedName},
      {"Goods_Spec", &R::Goods_Spec},
      {"Goods_Unit", &R::Goods_Unit},
      {"Class2_Name", &R::Class2_Name},
      {"FDate", &R::FDate},
      {"DStatus", &R::DStatus},
      {"UserName", &R::UserName},
      {"UserTrueName", &R::UserTrueName},
  }};
};

template <>
struct RecordFields<Vdl_feedgdailycost> {
  using R = Vdl_feedgdailycost;
  static constexpr std::array<Field<R>, 28> kFields{{
      {"GDailyCostListID", &R::GDailyCostListID},
      {"getDate", &R::getDate, false},
      {"getTime", &R::getTime, false},
      {"FarmCode", &R::FarmCode},
      {"FeedName", &R::FeedName},
      {"FeedTMR_Date", &R::FeedTMR_Date},
      {"DeptGroupType_Code", &R::DeptGroupType_Code},
      {"DeptGroupType_Name", &R::DeptGroupType_Name},
      {"Group_Name", &R::Group_Name},
      {"RealCowAmount", &R::RealCowAmount},
      {"PCows", &R::PCows},
      {"FeedCowAmount", &R::FeedCowAmount},
      {"FeedRecipe_Code", &R::FeedRecipe_Code},
      {"FeedRecipe_Verson", &R::FeedRecipe_Verson},
      {"FeedRecipe_Name", &R::FeedRecipe_Name},
      {"FeedWeight", &R::FeedWeight},
      {"AverageDMIasRecipe", &R::AverageDMIasRecipe},
      {"FeedBanciPlan", &R::FeedBanciPlan},
      {"Banci1Rate", &R::Banci1Rate},
      {"Banci2Rate", &R::Banci2Rate},
      {"Banci3Rate", &R::Banci3Rate},
      {"Banci4Rate", &R::Banci4Rate},
      {"StatusID", &R::StatusID},
      {"StatusText", &R::StatusText},
      {"OrderNum", &R::OrderNum},
      {"Remark", &R::Remark},
      {"Creator", &R::Creator},
      {"CreateDate", &R::CreateDate},
  }};
};

// The fields of Record (or of XMLHead) in declared order, the internal ones
// included; test Field::exchanged to leave those out.
template <typename Record>
constexpr std::span<const Field<Record>> fields() {
  return RecordFields<Record>::kFields;
}

// True when `label` and `name` are equal when letter case is ignored (Unicode
// simple case folding, as far as it can make a text equal to an ASCII name).
bool equalFoldToAscii(std::string_view label, std::string_view name);

// The column-to-field rule: the index in fields<Record>() of the exchanged
// field named exactly `label`, else of the one whose name equals `label` when
// letter case is ignored, else -1 (the column is dropped). Resolve it once per
// column, not per row.
template <typename Record>
int fieldIndexForColumn(std::string_view label) {
  constexpr auto kAll = fields<Record>();
  for (std::size_t i = 0; i < kAll.size(); ++i) {
    if (kAll[i].exchanged && kAll[i].name == label) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < kAll.size(); ++i) {
    if (kAll[i].exchanged && equalFoldToAscii(label, kAll[i].name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace feedbridge::exchange

#endif  // FEEDBRIDGE_EXCHANGE_DOCUMENTS_H_
