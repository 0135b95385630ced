#include "schema/getstate.h"

#include <string>

#include "db/engine.h"
#include "db/session.h"

namespace feedbridge::schema {

namespace {

// Each statement is sent as a line feed, a tab, the statement and a line
// feed; the SQL log shows them so. The column comments name the herd
// platform on purpose: the mixing system's screens show them as they are.
const char* const kStatements[] = {
    "\n\tALTER TABLE feed ADD COLUMN vdlFeedName VARCHAR(50) DEFAULT NULL COMMENT "
    "'Velora饲料名称'\n",
    "\n\tALTER TABLE feedp ADD COLUMN vdlFeedpName VARCHAR(50) DEFAULT NULL COMMENT "
    "'Velora栏舍名称'\n",
    "\n\tALTER TABLE feedtemplet ADD COLUMN feedtempletCode VARCHAR(50) DEFAULT NULL COMMENT "
    "'Velora配方模板编码'\n",
    "\n\tALTER TABLE feedtemplet ADD COLUMN vdlFeedtempletName VARCHAR(50) DEFAULT NULL COMMENT "
    "'Velora配方模板名称'\n",
};

}  // namespace

Error getstate() {
  db::Session session(*db::engine());
  Error last = session.begin();
  if (!last.ok()) {
    // Nothing can have reached the database: say so rather than report a
    // schema that is not there.
    session.close();
    return last;
  }
  for (const char* statement : kStatements) last = session.exec(statement);
  // The server has already committed every ALTER TABLE that succeeded; the
  // end step only closes the transaction that begin() opened.
  if (!last.ok()) {
    session.rollback();
  } else {
    last = session.commit();
  }
  session.close();
  return Error();
}

}  // namespace feedbridge::schema
