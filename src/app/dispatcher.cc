#include "app/dispatcher.h"

#include <string>
#include <string_view>

#include "app/process_values.h"
#include "app/version.h"
#include "check/check.h"
#include "db/engine.h"
#include "exports/exports.h"
#include "imports/imports.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/log.h"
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
};

const Action kActions[] = {
    {"getdata", PathCheck::kCreate, exports::getData},
    {"getdatamix", PathCheck::kCreate, exports::getDataMix},
    {"getdataresi", PathCheck::kCreate, exports::getDataResi},
    {"senddatarecipe", PathCheck::kExist, imports::sendDataRecipe},
    {"senddatafeed", PathCheck::kExist, imports::sendDataFeed},
    {"feedgdailycost", PathCheck::kExist, imports::feedGDailyCost},
    {"getstate", PathCheck::kNone,
     [](db::Engine& engine, const Request&) { return schema::getstate(engine); }},
    {"check", PathCheck::kNone,
     [](db::Engine& engine, const Request&) { return check::check(engine, kVersion); }},
};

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
