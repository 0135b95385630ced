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

// The staging INSERT of each import: its statement text (with "?" for every
// value but getTime, which is NOW()) and the builder of its arguments for one
// record staged under `date`, each value with its column's treatment
// (unchanged, transtr or trandate). The arguments follow the statement's
// column order, not the record's declared order.
extern const std::string_view kRecipeStagingInsert;
extern const std::string_view kFeedStagingInsert;
extern const std::string_view kPenGroupStagingInsert;

std::vector<std::string> recipeStagingArgs(const std::string& date,
                                           const exchange::Vdl_senddatarecipe& r);
std::vector<std::string> feedStagingArgs(const std::string& date,
                                         const exchange::Vdl_senddatafeed& r);
std::vector<std::string> penGroupStagingArgs(const std::string& date,
                                             const exchange::Vdl_feedgdailycost& r);

}  // namespace feedbridge::imports

#endif  // FEEDBRIDGE_IMPORTS_STAGING_H_
