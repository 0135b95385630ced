#ifndef FEEDBRIDGE_EXPORTS_QUERIES_H_
#define FEEDBRIDGE_EXPORTS_QUERIES_H_

#include <string_view>

namespace feedbridge::exports {

// The export statements, sent to the server exactly as written here. Each
// returns one column per field of its record type (the pen feeding statement
// also returns the plan's id, which has no field).

// Pen feeding (getdata): what each pen got of each feed per shift on the
// working date. Two branches joined by UNION ALL: the pen lines of each
// completed plan, then the pen lines that name a completed plan in FLPID.
// Arguments: FarmCode, strDate, FarmCode, strDate.
extern const std::string_view kPenFeedingQuery;

// Mixing (getdatamix): what each mixer load held per recipe, shift, batch and
// feed on the working date. Two branches joined by UNION ALL: the recipe
// taken from the plan's own pen line, then from the pen line naming the plan
// in FLPID. Arguments: FarmCode, strDate, strDate, FarmCode, strDate, strDate.
extern const std::string_view kMixingQuery;

// Leftover feed (getdataresi): for each pen line of each completed plan of
// the working date, what its pen left the day before.
// Arguments: FarmCode, strDate.
extern const std::string_view kLeftoverQuery;

}  // namespace feedbridge::exports

#endif  // FEEDBRIDGE_EXPORTS_QUERIES_H_
