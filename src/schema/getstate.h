#ifndef FEEDBRIDGE_SCHEMA_GETSTATE_H_
#define FEEDBRIDGE_SCHEMA_GETSTATE_H_

#include "platform/error.h"

namespace feedbridge::schema {

// Adds the four platform mapping columns (feed.vdlFeedName,
// feedp.vdlFeedpName, feedtemplet.feedtempletCode,
// feedtemplet.vdlFeedtempletName) in one session. A statement whose column
// exists already fails quietly; the outcome of the last statement decides
// between commit and roll-back. Returns an error only when the session's
// transaction cannot be begun (server unreachable, login refused): then
// nothing reached the database.
Error getstate();

}  // namespace feedbridge::schema

#endif  // FEEDBRIDGE_SCHEMA_GETSTATE_H_
