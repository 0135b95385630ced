#ifndef FEEDBRIDGE_TESTS_DB_UTIL_H_
#define FEEDBRIDGE_TESTS_DB_UTIL_H_

#include <string>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "db/session.h"
#include "test_util.h"

namespace feedbridge::test {

// The port the bridge always connects to and the database it always uses,
// as the test server serves them (scripts/localdb, scripts/lib/testdb.sh).
inline constexpr unsigned kTestDbPort = 3326;
inline constexpr const char* kTestDatabase = "feedhall2";

// The local test server (scripts/localdb): host from FEEDBRIDGE_DB_HOST
// (default 127.0.0.1), port kTestDbPort, login from FEEDBRIDGE_DB_USER and
// FEEDBRIDGE_DB_PASSWORD (defaults of scripts/lib/testdb.sh).
std::string testDbHost();
std::string testDbUser();
std::string testDbPassword();
db::ConnectParams testConnectParams(const std::string& database = kTestDatabase);

// Drops and recreates feedhall2 from db/*.sql. With `mappingColumns` the four
// platform mapping columns are added too, as getstate would.
void resetDatabase(bool mappingColumns = true);

// A text of the statement that stages records into `table` (a staging
// table): the LOAD DATA LOCAL statement where the server allows local loads,
// else the INSERT.
std::string stagingStatementText(const std::string& table);

// Runs SQL (several statements allowed) on feedhall2; fails the test on an
// error.
void sqlExec(const std::string& sql);
// Runs one statement on feedhall2; the server's error text, empty when it
// succeeded. For statements a test expects some servers to refuse.
std::string sqlTry(const std::string& sql);
// Runs one query on feedhall2 and returns its rows as the server's text
// ("NULL" for NULL).
std::vector<std::vector<std::string>> sqlRows(const std::string& sql);
// The single value of a one-row, one-column query.
std::string sqlValue(const std::string& sql);

// What a run of the built executable left.
struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status
};

// A scratch directory holding a link to the built executable and an app.ini
// for the test server; runs the bridge from there.
class BridgeDir {
 public:
  // `extraIni` lines are appended to the [database] section.
  explicit BridgeDir(const std::string& extraIni = "FarmCode = F01\n");
  const std::string& path() const { return dir_.path(); }
  // Replaces app.ini with exactly `content`.
  void writeIni(const std::string& content);
  // The standard app.ini body for the test server (or another host, such
  // as a proxy in front of it) plus `extra` lines.
  static std::string iniFor(const std::string& extra, const std::string& host = testDbHost());
  // Runs the executable with the given words after the program name, in
  // this directory as working directory.
  RunResult run(const std::vector<std::string>& words) const;

 private:
  ScopedTempDir dir_;
};

// Replaces the "YYYY/MM/DD HH:MM:SS.mmm " prefix of every log line and the
// ESC sequences around "[E]" so that log output can be compared exactly:
// each error line becomes "[E]  message values".
std::string normalizeLog(const std::string& out);

// Records the test server's global settings `names` (those this server
// has) and sets them back, in that order, when it goes away, however the
// test ends: a test that changes a server-wide setting makes one first, as
// a member of its fixture or before its first ASSERT.
class SavedGlobals {
 public:
  explicit SavedGlobals(const std::vector<std::string>& names);
  ~SavedGlobals();
  SavedGlobals(const SavedGlobals&) = delete;
  SavedGlobals& operator=(const SavedGlobals&) = delete;

  // Sets them back now.
  void restore() const;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;  // name, value
};

// Lowers the test server's max_allowed_packet while alive, for the
// connections opened meanwhile (those open already keep theirs), and
// restores it.
class PacketLimit {
 public:
  explicit PacketLimit(int bytes);

 private:
  SavedGlobals saved_{{"max_allowed_packet"}};
};

// Runs sessions `a` and `b` (both begun) into a deadlock over rows 1 and 2 of
// the table t (id, v): each updates one row, then waits for the other's.
// True when the server chose exactly one victim; then *aWon tells whether
// that was b, and *lost holds the victim's error.
bool runIntoDeadlock(db::Session& a, db::Session& b, bool* aWon, Error* lost);

// Sends this process's standard output to a file while alive; text() gives
// what was written.
class CaptureStdout {
 public:
  CaptureStdout();
  ~CaptureStdout();
  CaptureStdout(const CaptureStdout&) = delete;
  CaptureStdout& operator=(const CaptureStdout&) = delete;
  std::string text();

 private:
  void restore();
  ScopedTempDir dir_;
  std::string path_;
  int saved_ = -1;
};

// A second login on the test server, 'feedbridge_limited'@'%', holding
// only the privileges given (such as "SELECT, DELETE ON feedhall2.*"), as
// farms set their logins up; dropped again when the object goes away.
class LimitedLogin {
 public:
  explicit LimitedLogin(const std::string& grants);
  ~LimitedLogin();
  LimitedLogin(const LimitedLogin&) = delete;
  LimitedLogin& operator=(const LimitedLogin&) = delete;

  // An app.ini body that logs in as it, plus `extra` lines.
  static std::string ini(const std::string& extra);
  // `log` with the address by which the server names the login written as
  // 'client': 'feedbridge_limited'@'client'.
  static std::string maskAddress(const std::string& log);
};

}  // namespace feedbridge::test

#endif  // FEEDBRIDGE_TESTS_DB_UTIL_H_
