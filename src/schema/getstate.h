#ifndef FEEDBRIDGE_SCHEMA_GETSTATE_H_
#define FEEDBRIDGE_SCHEMA_GETSTATE_H_

#include "platform/error.h"

namespace feedbridge::schema {

// Adds the four platform mapping columns (feed.vdlFeedName,
// feedp.vdlFeedpName, feedtemplet.feedtempletCode,
// feedtemplet.vdlFeedtempletName) in one session. The server commits each
// ALTER TABLE by itself as it runs, so every column that could be added
// stays, whatever the other statements do; a statement whose column exists
// already fails quietly. Afterwards the columns are looked up: each one
// still missing is logged with the error of its statement. Returns no
// error when all four are there. Otherwise returns the error that stopped
// it: the session's transaction could not be begun (server unreachable,
// login refused; then nothing reached the database), the final commit
// failed (logged), the look-up failed (logged), or the first missing
// column with its statement's error.
Error getstate();

}  // namespace feedbridge::schema

#endif  // FEEDBRIDGE_SCHEMA_GETSTATE_H_
