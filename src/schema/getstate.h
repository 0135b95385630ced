#ifndef FEEDBRIDGE_SCHEMA_GETSTATE_H_
#define FEEDBRIDGE_SCHEMA_GETSTATE_H_

#include "platform/error.h"

namespace feedbridge::schema {

// Adds the four platform mapping columns (feed.vdlFeedName,
// feedp.vdlFeedpName, feedtemplet.feedtempletCode,
// feedtemplet.vdlFeedtempletName) in one session. The server commits each
// ALTER TABLE by itself as it runs, so every column that could be added
// stays, whatever the other statements do; a statement whose column exists
// already fails quietly. Returns an error only when the session's
// transaction cannot be begun (server unreachable, login refused): then
// nothing reached the database.
Error getstate();

}  // namespace feedbridge::schema

#endif  // FEEDBRIDGE_SCHEMA_GETSTATE_H_
