#include "app/entry.h"

#include <exception>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/dispatcher.h"
#include "app/process_values.h"
#include "app/version.h"
#include "db/engine.h"
#include "platform/console.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/text.h"
#include "setting/setting.h"

namespace feedbridge::app {

namespace {

// Creates the database engine from the settings, with the pool's standard
// limits. The connection settings go to the client as separate values
// rather than one "user:password@tcp(host)/name" text, so no character of
// the password can change their meaning.
void setupDatabase() {
  const setting::Database& s = setting::DatabaseSetting;
  db::SQLInit(db::ConnectParams{s.User, s.Password, s.Host, s.Name}, db::PoolLimits(),
              s.ShowSqllog);
}

// A request for help: the first word after the program name asks for it
// in one of the ways people type on Windows and elsewhere.
bool asksForHelp(const std::vector<std::string>& words) {
  if (words.size() < 2) return false;
  const std::string& first = words[1];
  return first == "-h" || first == "--help" || first == "/?";
}

// The start-up steps and the action; see run().
int start(int argc, char** argv) {
  platform::setCommandLine(argc, argv);
  // The recorded words are UTF-8 on every system, also where argv is not.
  const std::vector<std::string>& words = platform::commandLine();
  // The version needs no settings: it answers also where app.ini is
  // missing or broken.
  if (words.size() >= 2 && words[1] == "--version") {
    platform::writeStdout(std::string("feedbridge ") + kVersion + "\n");
    return 0;
  }
  const bool help = asksForHelp(words);
  if (words.size() <= 1 || help) {
    // The example names the Windows executable and a D: path on every build,
    // on purpose: it is the text farm integrators know.
    logError(
        "参数输入错误：例 ： feedbridge.exe -a getData -p d:\\202101011getData.txt -d "
        "2021-01-01");
    if (help) writeActionList();
    return 0;
  }
  ArgumentMap args(std::vector<std::string>(words.begin() + 1, words.end()));
  strMethod = args.get("-a");
  strDate = args.get("-d");
  if (!checkDate().ok()) {
    logError("日期格式错误 例 ： 2021-01-01");
    return 0;
  }
  strOutFilePath = platform::kLowerCasePaths ? args.get("-p") : args.getKeepingCase("-p");
  // The check reports an app.ini saved as UTF-16 itself, among its findings.
  Error setup = setting::Setup(
      "", strMethod == "check" ? setting::Utf16Settings::kDecode : setting::Utf16Settings::kRefuse);
  if (!setup.ok()) fatal(setting::kSetupFailure, {setup.text()});
  setupDatabase();
  FarmCode = setting::DatabaseSetting.FarmCode;
  // The outcome is on standard output ("1" or "fail") and in the log already.
  (void)SelectApi();
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  // Whatever escapes (std::bad_alloc on a file too large for memory) ends
  // the run as a fatal failure, after the stack is unwound: an import's
  // transaction is then rolled back on the way up, and the caller sees a
  // line and exit status 1 rather than a process that vanished.
  try {
    return start(argc, argv);
  } catch (const std::exception& e) {
    fatal("stopped by an unexpected error:", {e.what()});
  } catch (...) {
    fatal("stopped by an unexpected error");
  }
}

}  // namespace feedbridge::app
