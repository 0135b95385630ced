#ifndef FEEDBRIDGE_IMPORTS_STAGING_H_
#define FEEDBRIDGE_IMPORTS_STAGING_H_

#include <string>
#include <string_view>
#include <vector>

#include "exchange/documents.h"

namespace feedbridge::imports {

// The text itself when it holds at least one character, else "0": the
// empty-value rule of the numeric staging columns.
std::string transtr(const std::string& text);
// The text itself when it holds at least one character, else the current
// local date and time as "YYYY-MM-DD HH:MM:SS": the empty-value rule of the
// date-time staging columns.
std::string trandate(const std::string& text);

// The staging INSERT of each import, with "?" for every value but getTime,
// which is NOW(). Its columns are getDate, getTime and every staged field of
// the record (each once), in an order of the statement's own.
extern const std::string_view kRecipeStagingInsert;
extern const std::string_view kFeedStagingInsert;
extern const std::string_view kPenGroupStagingInsert;

// The arguments of the staging INSERT of Record (Vdl_senddatarecipe,
// Vdl_senddatafeed or Vdl_feedgdailycost) for one record staged under
// `date`, in the statement's column order: getDate takes `date`, getTime
// takes none, and every other column the record's field of the same name,
// by the field's treatment (unchanged, transtr or trandate).
template <typename Record>
std::vector<std::string> stagingArgs(const std::string& date, const Record& record);

}  // namespace feedbridge::imports

#endif  // FEEDBRIDGE_IMPORTS_STAGING_H_
