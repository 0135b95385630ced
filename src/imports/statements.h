#ifndef FEEDBRIDGE_IMPORTS_STATEMENTS_H_
#define FEEDBRIDGE_IMPORTS_STATEMENTS_H_

#include <span>
#include <string_view>

#include "imports/frame.h"

namespace feedbridge::imports {

// The statements each import sends besides its staging INSERT (staging.h),
// for callers that look at them without running an import: the delete of
// the working date's staged rows (one "?") and the merge statements in the
// order they run.
extern const std::string_view kRecipeDeleteSql;
extern const std::string_view kFeedDeleteSql;
extern const std::string_view kPenGroupDeleteSql;
std::span<const MergeStatement> recipeMerges();
std::span<const MergeStatement> feedMerges();
std::span<const MergeStatement> penGroupMerges();

}  // namespace feedbridge::imports

#endif  // FEEDBRIDGE_IMPORTS_STATEMENTS_H_
