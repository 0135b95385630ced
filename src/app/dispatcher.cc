#include "app/dispatcher.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "check/check.h"
#include "exports/exports.h"
#include "exports/queries.h"
#include "imports/imports.h"
#include "imports/staging.h"
#include "imports/statements.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/log.h"
#include "schema/getstate.h"
#include "setting/process_values.h"
#include "setting/setting.h"

namespace feedbridge::app {

namespace {

constexpr std::string_view kBadPath = "输入的保存路径不存在，请核对";
constexpr std::string_view kNoPath = "输入的路径不存在";

enum class PathCheck { kNone, kCreate, kExist };

struct Action {
  std::string_view name;
  PathCheck check;
  Error (*run)(const Request& request);
  // The statements the action sends, which the check prepares; none for
  // getstate (the check looks its columns up) and the check itself.
  std::vector<check::ActionStatement> (*statements)();
};

Error runCheck(const Request&);

const Action kActions[] = {
    {"getdata", PathCheck::kCreate, exports::getData,
     [] { return check::exportStatements(exports::kPenFeedingQuery); }},
    {"getdatamix", PathCheck::kCreate, exports::getDataMix,
     [] { return check::exportStatements(exports::kMixingQuery); }},
    {"getdataresi", PathCheck::kCreate, exports::getDataResi,
     [] { return check::exportStatements(exports::kLeftoverQuery); }},
    {"senddatarecipe", PathCheck::kExist, imports::sendDataRecipe,
     [] {
       return check::importStatements(imports::kRecipeDeleteSql, imports::kRecipeStagingInsert,
                                      imports::recipeMerges());
     }},
    {"senddatafeed", PathCheck::kExist, imports::sendDataFeed,
     [] {
       return check::importStatements(imports::kFeedDeleteSql, imports::kFeedStagingInsert,
                                      imports::feedMerges());
     }},
    {"feedgdailycost", PathCheck::kExist, imports::feedGDailyCost,
     [] {
       return check::importStatements(imports::kPenGroupDeleteSql,
                                      imports::kPenGroupStagingInsert, imports::penGroupMerges());
     }},
    {"getstate", PathCheck::kNone, [](const Request&) { return schema::getstate(); },
     [] { return std::vector<check::ActionStatement>(); }},
    {"check", PathCheck::kNone, runCheck, [] { return std::vector<check::ActionStatement>(); }},
};

// The check walks this table: every action's statements.
Error runCheck(const Request&) {
  std::vector<check::ActionUse> actions;
  for (const Action& a : kActions) actions.push_back({a.name, a.statements()});
  return check::check(kVersion, actions);
}

}  // namespace

void writeResultLine() { platform::writeStdout("1\n"); }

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
// names of the table, so that a new action shows up in it by itself.
Error unknownAction(std::string_view name) {
  std::string text = "unknown action \"" + std::string(name) + "\"; the actions are ";
  for (const Action& a : kActions) {
    if (&a != kActions) text += ", ";
    text += a.name;
  }
  return Error(text);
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
  } else {
    if (action->check == PathCheck::kCreate) {
      e = checkpathCreat();
    } else if (action->check == PathCheck::kExist) {
      e = checkpathExist();
    }
    if (!e.ok()) return e;
    // The path check may have filled in the default export path.
    e = action->run(Request{strDate, strOutFilePath, FarmCode});
  }
  if (!e.ok()) {
    logError("fail", {e.text()});
    return e;
  }
  writeResultLine();
  return Error();
}

}  // namespace feedbridge::app
