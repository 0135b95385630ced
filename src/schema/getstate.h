#ifndef FEEDBRIDGE_SCHEMA_GETSTATE_H_
#define FEEDBRIDGE_SCHEMA_GETSTATE_H_

#include <string_view>

#include "platform/error.h"

namespace feedbridge::db {
class Engine;
}  // namespace feedbridge::db

namespace feedbridge::schema {

// One platform mapping column and the statement that adds it. Each statement
// is sent as a line feed, a tab, the statement and a line feed; the SQL log
// shows them so. The column comments name the herd platform on purpose: the
// mixing system's screens show them as they are.
struct MappingColumn {
  std::string_view table;
  std::string_view column;
  std::string_view statement;
};

// The four mapping columns, in the order getstate adds them.
inline constexpr MappingColumn kMappingColumns[] = {
    {"feed", "vdlFeedName",
     "\n\tALTER TABLE feed ADD COLUMN vdlFeedName VARCHAR(50) DEFAULT NULL COMMENT "
     "'Velora饲料名称'\n"},
    {"feedp", "vdlFeedpName",
     "\n\tALTER TABLE feedp ADD COLUMN vdlFeedpName VARCHAR(50) DEFAULT NULL COMMENT "
     "'Velora栏舍名称'\n"},
    {"feedtemplet", "feedtempletCode",
     "\n\tALTER TABLE feedtemplet ADD COLUMN feedtempletCode VARCHAR(50) DEFAULT NULL COMMENT "
     "'Velora配方模板编码'\n"},
    {"feedtemplet", "vdlFeedtempletName",
     "\n\tALTER TABLE feedtemplet ADD COLUMN vdlFeedtempletName VARCHAR(50) DEFAULT NULL COMMENT "
     "'Velora配方模板名称'\n"},
};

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
Error getstate(db::Engine& engine);

}  // namespace feedbridge::schema

#endif  // FEEDBRIDGE_SCHEMA_GETSTATE_H_
