#include "app/dispatcher.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/process_values.h"
#include "app/version.h"
#include "check/check.h"
#include "db/engine.h"
#include "exports/exports.h"
#include "exports/queries.h"
#include "imports/imports.h"
#include "imports/staging.h"
#include "imports/statements.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/utf8.h"
#include "schema/getstate.h"
#include "setting/setting.h"

namespace feedbridge::app {

namespace {

constexpr std::string_view kBadPath = "输入的保存路径不存在，请核对";
constexpr std::string_view kNoPath = "输入的路径不存在";

enum class PathCheck { kNone, kCreate, kExist };

struct Action {
  std::string_view name;
  PathCheck check;
  Error (*run)(db::Engine& engine, const Request& request);
  // The statements the action sends, which the check prepares; none for
  // getstate (the check looks its columns up) and the check itself.
  std::vector<check::ActionStatement> (*statements)();
  std::string_view summary;  // one sentence for the help text
};

Error runCheck(db::Engine& engine, const Request&);

const Action kActions[] = {
    {"getdata", PathCheck::kCreate, exports::getData,
     [] { return check::exportStatements(exports::kPenFeedingQuery); },
     "writes to the file at -p what each pen received of each feed on the working date."},
    {"getdatamix", PathCheck::kCreate, exports::getDataMix,
     [] { return check::exportStatements(exports::kMixingQuery); },
     "writes to the file at -p what each mixer load held on the working date."},
    {"getdataresi", PathCheck::kCreate, exports::getDataResi,
     [] { return check::exportStatements(exports::kLeftoverQuery); },
     "writes to the file at -p what each pen left over the day before the working date."},
    {"senddatarecipe", PathCheck::kExist, imports::sendDataRecipe,
     [] {
       return check::importStatements(imports::kRecipeDeleteSql, imports::kRecipeStagingInsert,
                                      imports::recipeMerges());
     },
     "reads the recipes of the file at -p into the mixing system's feeds and recipe templates."},
    {"senddatafeed", PathCheck::kExist, imports::sendDataFeed,
     [] {
       return check::importStatements(imports::kFeedDeleteSql, imports::kFeedStagingInsert,
                                      imports::feedMerges());
     },
     "reads the feed list of the file at -p and hands it to the procedure vdl_synfeeddata."},
    {"feedgdailycost", PathCheck::kExist, imports::feedGDailyCost,
     [] {
       return check::importStatements(imports::kPenGroupDeleteSql, imports::kPenGroupStagingInsert,
                                      imports::penGroupMerges());
     },
     "reads the pen groups and cow counts of the file at -p into the mixing system's pens."},
    {"getstate", PathCheck::kNone,
     [](db::Engine& engine, const Request&) { return schema::getstate(engine); },
     [] { return std::vector<check::ActionStatement>(); },
     "adds the four platform mapping columns to the mixing system's tables, for good (once per "
     "database, after a backup)."},
    {"check", PathCheck::kNone, runCheck, [] { return std::vector<check::ActionStatement>(); },
     "changes nothing and says whether app.ini, the server and the database let every action "
     "work."},
};

// The check walks this table: every action's statements.
Error runCheck(db::Engine& engine, const Request&) {
  std::vector<check::ActionUse> actions;
  for (const Action& a : kActions) actions.push_back({a.name, a.statements()});
  return check::check(engine, kVersion, actions);
}

}  // namespace

void writeResultLine() { platform::writeStdout("1\n"); }

void writeActionList() {
  std::string text =
      "actions (-a), with -p the exchange file and -d the working date "
      "(YYYY-MM-DD, today when left out):\n";
  for (const Action& a : kActions) {
    text += "  ";
    text += a.name;
    text.append(16 - a.name.size(), ' ');
    text += a.summary;
    text += '\n';
  }
  text += "feedbridge --version shows the version.\n";
  platform::writeStdout(text);
}

// Whether the export can write its path: a file there is opened for writing
// and left as it is (the export replaces it only with a whole document), a
// missing one is created empty.
Error checkpathCreat() {
  if (strOutFilePath.empty()) strOutFilePath = setting::CurrentPath + strMethod + strDate;
  platform::File file;
  Error e = platform::File::openForWriting(strOutFilePath, &file);
  if (!e.ok()) {
    logError(kBadPath, {e.text()});
    return e;
  }
  return Error();
}

Error checkpathExist() {
  if (strOutFilePath.empty()) {
    logError(kNoPath);
    return Error(std::string(kNoPath));
  }
  platform::File file;
  Error e = platform::File::openForReading(strOutFilePath, &file);
  if (!e.ok()) {
    logError(kBadPath, {e.text()});
    return e;
  }
  return Error();
}

// The error of an action name that matches no row of kActions; it lists the
// names of the table, so that a new action shows up in it by itself. The
// name is a value from the command line and shows as one.
Error unknownAction(std::string_view name) {
  std::string text = "unknown action \"" + logValue(name) + "\"; the actions are ";
  for (const Action& a : kActions) {
    if (&a != kActions) text += ", ";
    text += a.name;
  }
  return Error(text);
}

// The farm code as the exports write it into every file: text that is not
// UTF-8 (an app.ini saved in a code page such as GBK) would reach the
// platform as replacement characters, so such a run fails instead.
Error checkFarmCode() {
  if (platform::isValidUtf8(FarmCode)) return Error();
  return Error(
      "FarmCode in app.ini is not valid UTF-8, and every export writes it into its file: save "
      "app.ini again with the encoding UTF-8");
}

Error SelectApi() {
  const Action* action = nullptr;
  for (const Action& a : kActions) {
    if (a.name == strMethod) action = &a;
  }
  Error e;
  if (action == nullptr) {
    // A mistyped or missing action is a failure: a scheduled task that
    // names no action must never read as a run that succeeded.
    e = unknownAction(strMethod);
    logError(e.text());
  } else if (action->check == PathCheck::kCreate && !(e = checkFarmCode()).ok()) {
    logError(e.text());
  } else {
    if (action->check == PathCheck::kCreate) {
      e = checkpathCreat();
    } else if (action->check == PathCheck::kExist) {
      e = checkpathExist();
    }
    // A refused path has logged its own line, which is the run's report:
    // no "fail" follows it, and the action does not run.
    if (!e.ok()) return e;
    // The path check may have filled in the default export path.
    db::Engine* engine = db::engine();
    e = engine ? action->run(*engine, Request{strDate, strOutFilePath, FarmCode}) : db::noEngine();
  }
  if (!e.ok()) {
    logError("fail", {e.text()});
    return e;
  }
  writeResultLine();
  return Error();
}

}  // namespace feedbridge::app
