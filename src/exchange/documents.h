#ifndef FEEDBRIDGE_EXCHANGE_DOCUMENTS_H_
#define FEEDBRIDGE_EXCHANGE_DOCUMENTS_H_

// The exchange documents: the head, the six record layouts and the six
// document types. Every value is text. In the code each record layout is
// described once, by its FEEDBRIDGE_..._FIELDS list below (element name, and
// for the import records how the field is staged, in declared order). The
// struct and its field table, RecordFields<Record>::kFields, are generated
// from that list; the writer, the reader, the exports' column-to-field rule
// and the imports' staging inserts all work from the field table.
//
// To add a field, put its X(...) line in the list where the exchange format
// places it. The SQL outside the list must follow by hand:
// - an export field needs a column labelled with its name in the export's
//   query (exports/*_query.cc); without one it is written empty;
// - an import field needs its column in the record's staging INSERT
//   (imports/staging.cc) and in the staging table (db/schema.sql), and
//   whatever moves it on to the farm's tables must read it: the import's
//   merge statements (imports/*_import.cc) or the feed procedure
//   (db/procedures.sql).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The field lists, one per record layout, in the declared order of the
// exchange format (the writer writes the fields in it). The head and an
// export record list X(element name); an import record lists
// X(element name, Treatment), the treatment saying how the field is staged.
// The lists stand outside the namespace because they are macros.

// The "Head" element of every document.
#define FEEDBRIDGE_XMLHEAD_FIELDS(X) \
  X(SystemCode)                      \
  X(MappingID)                       \
  X(Type)                            \
  X(FarmCode)                        \
  X(DataNum)                         \
  X(Version)

// Pen feeding record (export getdata). The feed comes first, although the
// statement returns FarmCode first.
#define FEEDBRIDGE_XMLRECORD_FIELDS(X) \
  X(FeedCode)                          \
  X(FeedName)                          \
  X(FarmCode)                          \
  X(FeedDate)                          \
  X(Banci)                             \
  X(BarName)                           \
  X(GroupTypeCode)                     \
  X(GroupTypeName)                     \
  X(CowAmount)                         \
  X(PCows)                             \
  X(RecipeCode)                        \
  X(RecipeName)                        \
  X(MixBatch)                          \
  X(BarStartTime)                      \
  X(BarEndTime)                        \
  X(BarRecipePlanWeight)               \
  X(BarRecipeRealWeight)               \
  X(BarFeedPlanWeight)                 \
  X(BarFeedRealWeight)                 \
  X(FDate)                             \
  X(DStatus)                           \
  X(UserName)                          \
  X(UserTrueName)

// Mixing record (export getdatamix).
#define FEEDBRIDGE_XMLRECORDMIX_FIELDS(X) \
  X(FarmCode)                             \
  X(MixDate)                              \
  X(RecipeCode)                           \
  X(RecipeName)                           \
  X(FeedCode)                             \
  X(FeedName)                             \
  X(GroupTypeCode)                        \
  X(GroupTypeName)                        \
  X(Banci)                                \
  X(MixBatch)                             \
  X(MixStartTime)                         \
  X(MixEndTime)                           \
  X(MixRound)                             \
  X(OutFeedTime)                          \
  X(FeedWeightTotal)                      \
  X(FeedOrder)                            \
  X(FeedDryMatter)                        \
  X(FeedAddTime)                          \
  X(RecipeWeight)                         \
  X(SystemWeight)                         \
  X(FDate)                                \
  X(DStatus)                              \
  X(UserName)                             \
  X(UserTrueName)

// Leftover feed record (export getdataresi).
#define FEEDBRIDGE_XMLRECORDRESI_FIELDS(X) \
  X(FarmCode)                              \
  X(FeedDate)                              \
  X(ResiDate)                              \
  X(BarName)                               \
  X(GroupTypeCode)                         \
  X(GroupTypeName)                         \
  X(ResiWeight)                            \
  X(ResiGroupTypeCode)                     \
  X(ResiGroupTypeName)                     \
  X(FDate)                                 \
  X(DStatus)                               \
  X(UserName)                              \
  X(UserTrueName)

// Recipe line record (import senddatarecipe).
#define FEEDBRIDGE_VDL_SENDDATARECIPE_FIELDS(X) \
  X(getDate, kInternal)                         \
  X(getTime, kInternal)                         \
  X(FarmCode, kUnchanged)                       \
  X(RecipeCode, kUnchanged)                     \
  X(RecipeName, kUnchanged)                     \
  X(RecipeVersion, kTranstr)                    \
  X(GroupTypeCode, kUnchanged)                  \
  X(GroupTypeName, kUnchanged)                  \
  X(RecipeType, kTranstr)                       \
  X(FeedCode, kUnchanged)                       \
  X(FeedName, kUnchanged)                       \
  X(DryMatter, kTranstr)                        \
  X(JiaobanOrder, kTranstr)                     \
  X(JiaobanTime, kTranstr)                      \
  X(BDWeight, kTranstr)                         \
  X(BDTime, kTranstr)                           \
  X(FeedWeight, kTranstr)                       \
  X(FeedWeightRate, kTranstr)                   \
  X(StartDate, kTrandate)                       \
  X(LastAdjDate, kTrandate)                     \
  X(FDate, kTrandate)                           \
  X(DStatus, kUnchanged)                        \
  X(UserName, kUnchanged)                       \
  X(UserTrueName, kUnchanged)

// Feed record (import senddatafeed). DStatus is a number here (empty stages
// "0"), unlike the recipe's.
#define FEEDBRIDGE_VDL_SENDDATAFEED_FIELDS(X) \
  X(getDate, kInternal)                       \
  X(getTime, kInternal)                       \
  X(FarmCode, kUnchanged)                     \
  X(FeedCode, kUnchanged)                     \
  X(FeedName, kUnchanged)                     \
  X(Goods_Spec, kUnchanged)                   \
  X(Goods_Unit, kUnchanged)                   \
  X(Class2_Name, kUnchanged)                  \
  X(FDate, kTrandate)                         \
  X(DStatus, kTranstr)                        \
  X(UserName, kUnchanged)                     \
  X(UserTrueName, kUnchanged)

// Pen group record (import feedgdailycost). The recipe version element is
// spelled FeedRecipe_Verson.
#define FEEDBRIDGE_VDL_FEEDGDAILYCOST_FIELDS(X) \
  X(GDailyCostListID, kTranstr)                 \
  X(getDate, kInternal)                         \
  X(getTime, kInternal)                         \
  X(FarmCode, kUnchanged)                       \
  X(FeedName, kUnchanged)                       \
  X(FeedTMR_Date, kTrandate)                    \
  X(DeptGroupType_Code, kUnchanged)             \
  X(DeptGroupType_Name, kUnchanged)             \
  X(Group_Name, kUnchanged)                     \
  X(RealCowAmount, kTranstr)                    \
  X(PCows, kTranstr)                            \
  X(FeedCowAmount, kTranstr)                    \
  X(FeedRecipe_Code, kUnchanged)                \
  X(FeedRecipe_Verson, kUnchanged)              \
  X(FeedRecipe_Name, kUnchanged)                \
  X(FeedWeight, kTranstr)                       \
  X(AverageDMIasRecipe, kTranstr)               \
  X(FeedBanciPlan, kTranstr)                    \
  X(Banci1Rate, kTranstr)                       \
  X(Banci2Rate, kTranstr)                       \
  X(Banci3Rate, kTranstr)                       \
  X(Banci4Rate, kTranstr)                       \
  X(StatusID, kTranstr)                         \
  X(StatusText, kUnchanged)                     \
  X(OrderNum, kTranstr)                         \
  X(Remark, kUnchanged)                         \
  X(Creator, kUnchanged)                        \
  X(CreateDate, kTrandate)

namespace feedbridge::exchange {

// The name of an element: its namespace (empty unless the document gives one)
// and its local name.
struct ElementName {
  std::string space;
  std::string local;
};

// How a field of an import record reaches its staging column. kInternal
// fields (getDate, getTime) are never read from a file nor written; their
// columns take the working date and NOW(). The others are staged unchanged,
// through transtr (empty stages "0") or through trandate (empty stages the
// current time). The head and the export records are never staged.
enum class Treatment : unsigned char { kNotStaged, kInternal, kUnchanged, kTranstr, kTrandate };

// A member per field, in declared order. An import record's getDate and
// getTime are internal: never read from a file and never written.
// X(FeedWeight, kTranstr) in the pen group list, for instance, becomes the
// member `std::string FeedWeight;` of Vdl_feedgdailycost here and the row
// `Field<R>{"FeedWeight", &R::FeedWeight, Treatment::kTranstr}` of its field
// table below.
#define FEEDBRIDGE_DOCUMENTS_MEMBER(name, ...) std::string name;

struct XMLHead {
  FEEDBRIDGE_XMLHEAD_FIELDS(FEEDBRIDGE_DOCUMENTS_MEMBER)
};
struct XMLRecord {
  FEEDBRIDGE_XMLRECORD_FIELDS(FEEDBRIDGE_DOCUMENTS_MEMBER)
};
struct XMLRecordMix {
  FEEDBRIDGE_XMLRECORDMIX_FIELDS(FEEDBRIDGE_DOCUMENTS_MEMBER)
};
struct XMLRecordResi {
  FEEDBRIDGE_XMLRECORDRESI_FIELDS(FEEDBRIDGE_DOCUMENTS_MEMBER)
};
struct Vdl_senddatarecipe {
  FEEDBRIDGE_VDL_SENDDATARECIPE_FIELDS(FEEDBRIDGE_DOCUMENTS_MEMBER)
};
struct Vdl_senddatafeed {
  FEEDBRIDGE_VDL_SENDDATAFEED_FIELDS(FEEDBRIDGE_DOCUMENTS_MEMBER)
};
struct Vdl_feedgdailycost {
  FEEDBRIDGE_VDL_FEEDGDAILYCOST_FIELDS(FEEDBRIDGE_DOCUMENTS_MEMBER)
};

#undef FEEDBRIDGE_DOCUMENTS_MEMBER

// The six document types: root name, head, records. The root element is
// always written as "DataXML"; an export leaves XMLName empty, the reader
// sets it when it accepts the root.
template <typename R>
struct DocumentOf {
  using RecordType = R;
  ElementName XMLName;
  XMLHead Head;
  std::vector<R> Record;
};

using DataXML = DocumentOf<XMLRecord>;
using DataXMLMix = DocumentOf<XMLRecordMix>;
using DataXMLResi = DocumentOf<XMLRecordResi>;
using Senddatarecipe = DocumentOf<Vdl_senddatarecipe>;
using Senddatafeed = DocumentOf<Vdl_senddatafeed>;
using Feedgdailycost = DocumentOf<Vdl_feedgdailycost>;

// One field of a record (or of the head): its element name, its member, how
// it is staged, and whether it is exchanged, which follows from the
// treatment: every field is but the internal ones (getDate, getTime), which
// are never written, never read and never reached by a column label.
template <typename Record>
struct Field {
  constexpr Field(std::string_view fieldName, std::string Record::*fieldMember,
                  Treatment staging = Treatment::kNotStaged)
      : name(fieldName),
        member(fieldMember),
        exchanged(staging != Treatment::kInternal),
        treatment(staging) {}

  std::string_view name;
  std::string Record::*member;
  bool exchanged;
  Treatment treatment;
};

// The field table of each record type, in declared order. Defined only for
// XMLHead and the six record types.
template <typename Record>
struct RecordFields;

#define FEEDBRIDGE_DOCUMENTS_FIELD(fieldName, ...) \
  Field<R>{#fieldName, &R::fieldName __VA_OPT__(, Treatment::__VA_ARGS__)},
#define FEEDBRIDGE_DOCUMENTS_FIELDS(Type, LIST)                               \
  template <>                                                                 \
  struct RecordFields<Type> {                                                 \
    using R = Type;                                                           \
    static constexpr Field<R> kFields[] = {LIST(FEEDBRIDGE_DOCUMENTS_FIELD)}; \
  };

FEEDBRIDGE_DOCUMENTS_FIELDS(XMLHead, FEEDBRIDGE_XMLHEAD_FIELDS)
FEEDBRIDGE_DOCUMENTS_FIELDS(XMLRecord, FEEDBRIDGE_XMLRECORD_FIELDS)
FEEDBRIDGE_DOCUMENTS_FIELDS(XMLRecordMix, FEEDBRIDGE_XMLRECORDMIX_FIELDS)
FEEDBRIDGE_DOCUMENTS_FIELDS(XMLRecordResi, FEEDBRIDGE_XMLRECORDRESI_FIELDS)
FEEDBRIDGE_DOCUMENTS_FIELDS(Vdl_senddatarecipe, FEEDBRIDGE_VDL_SENDDATARECIPE_FIELDS)
FEEDBRIDGE_DOCUMENTS_FIELDS(Vdl_senddatafeed, FEEDBRIDGE_VDL_SENDDATAFEED_FIELDS)
FEEDBRIDGE_DOCUMENTS_FIELDS(Vdl_feedgdailycost, FEEDBRIDGE_VDL_FEEDGDAILYCOST_FIELDS)

#undef FEEDBRIDGE_DOCUMENTS_FIELDS
#undef FEEDBRIDGE_DOCUMENTS_FIELD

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
