/*
 * Gives the tests side access to the database server, a way to run the built executable, and
 * guards whose destructors undo what a test changed. The SQL helpers open a connection of their
 * own through connect() and close it on return, so session settings and open transactions do not
 * carry over between calls. sqlExec(), sqlTry() and sqlRows() select kTestDatabase while
 * connecting, so it must exist by then. A failed connection is reported as a non-fatal test
 * failure, after which the test goes on.
 */
#include "db_util.h"

#include <gtest/gtest.h>
#include <mysql.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

#include "schema/getstate.h"

namespace feedbridge::test {

namespace {

// A variable that is set but empty counts as unset, so an empty password cannot be chosen this
// way.
std::string envOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// Returns nullptr after reporting the failure, so callers check the handle before using it.
std::unique_ptr<MYSQL, db::MysqlCloser> connect(const std::string& database) {
  std::unique_ptr<MYSQL, db::MysqlCloser> h(mysql_init(nullptr));
  // Without this the client library would take a host of "localhost" to mean the Unix socket and
  // ignore the port.
  unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(h.get(), MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(h.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(h.get(), testDbHost().c_str(), testDbUser().c_str(),
                          testDbPassword().c_str(), database.empty() ? nullptr : database.c_str(),
                          kTestDbPort, nullptr, CLIENT_MULTI_STATEMENTS)) {
    ADD_FAILURE() << "cannot connect to the test server (scripts/localdb start): "
                  << mysql_error(h.get());
    return nullptr;
  }
  return h;
}

// The server stops at the first statement that fails; the ones before it have already taken
// effect.
void runMulti(MYSQL* h, const std::string& sql) {
  if (mysql_real_query(h, sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << mysql_error(h) << "\nin: " << sql.substr(0, 400);
    return;
  }
  // Each result has to be taken off the connection, even an unwanted one, or the next command
  // fails as out of sync.
  do {
    MYSQL_RES* r = mysql_store_result(h);
    if (r) mysql_free_result(r);
  } while (mysql_next_result(h) == 0);
  // The loop ends both when no result is left and when a later statement failed; only the error
  // number tells the two apart.
  if (mysql_errno(h) != 0) ADD_FAILURE() << mysql_error(h) << "\nin: " << sql.substr(0, 400);
}

// Splits a script written for the command-line client: "DELIMITER x" lines
// change the statement end; everything else goes to the server.
void runScript(MYSQL* h, const std::string& script) {
  // Lines pile up in `current` until the text ends with the delimiter. After "DELIMITER //", a
  // body line ending in ";" keeps collecting and "END//" sends the whole routine without the "//".
  // A delimiter counts only at the end of a line, so the last statement of a script needs one too.
  std::istringstream in(script);
  std::string line, delimiter = ";", current;
  while (std::getline(in, line)) {
    if (line.rfind("DELIMITER ", 0) == 0) {
      delimiter = line.substr(10);
      while (!delimiter.empty() && (delimiter.back() == '\r' || delimiter.back() == ' ')) {
        delimiter.pop_back();
      }
      continue;
    }
    current += line + "\n";
    std::string trimmed = current;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' ')) {
      trimmed.pop_back();
    }
    if (trimmed.size() >= delimiter.size() &&
        trimmed.compare(trimmed.size() - delimiter.size(), delimiter.size(), delimiter) == 0) {
      std::string statement = trimmed.substr(0, trimmed.size() - delimiter.size());
      // Blank text between two delimiters is skipped, since the server answers an empty query with
      // an error.
      if (statement.find_first_not_of(" \n\t") != std::string::npos) runMulti(h, statement);
      current.clear();
    }
  }
}

}  // namespace

std::string testDbHost() { return envOr("FEEDBRIDGE_DB_HOST", "127.0.0.1"); }
std::string testDbUser() { return envOr("FEEDBRIDGE_DB_USER", "feedbridge"); }
std::string testDbPassword() { return envOr("FEEDBRIDGE_DB_PASSWORD", "feedbridge-local"); }

db::ConnectParams testConnectParams(const std::string& database) {
  return db::ConnectParams{testDbUser(), testDbPassword(),
                           testDbHost() + ":" + std::to_string(kTestDbPort), database};
}

void resetDatabase(bool mappingColumns) {
  // Connects without a database because it may not exist yet; the USE below then holds for both
  // scripts, which run on this same connection.
  auto h = connect("");
  if (!h) return;
  // The database takes the server's own character set and collation, as
  // scripts/localdb's does: the suite runs under each server's defaults.
  runMulti(h.get(), "DROP DATABASE IF EXISTS feedhall2; CREATE DATABASE feedhall2; USE feedhall2;");
  runScript(h.get(), readFile(std::string(FEEDBRIDGE_SOURCE_DIR) + "/db/schema.sql"));
  runScript(h.get(), readFile(std::string(FEEDBRIDGE_SOURCE_DIR) + "/db/procedures.sql"));
  if (mappingColumns) {
    std::string sql;
    for (const schema::MappingColumn& m : schema::kMappingColumns) {
      sql += std::string(m.statement) + ";";
    }
    runMulti(h.get(), sql);
  }
}

void sqlExec(const std::string& sql) {
  auto h = connect(kTestDatabase);
  if (h) runMulti(h.get(), sql);
}

// Returns the error text instead of failing the test, for statements that may be refused; an empty
// string means success. Only the first statement's outcome is looked at.
std::string sqlTry(const std::string& sql) {
  auto h = connect(kTestDatabase);
  if (!h) return "no connection";
  if (mysql_real_query(h.get(), sql.data(), sql.size()) != 0) return mysql_error(h.get());
  MYSQL_RES* res = mysql_store_result(h.get());
  if (res) mysql_free_result(res);
  return "";
}

std::vector<std::vector<std::string>> sqlRows(const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  auto h = connect(kTestDatabase);
  if (!h) return rows;
  if (mysql_real_query(h.get(), sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << mysql_error(h.get()) << "\nin: " << sql;
    return rows;
  }
  MYSQL_RES* res = mysql_store_result(h.get());
  if (!res) return rows;
  unsigned n = mysql_num_fields(res);
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    unsigned long* lengths = mysql_fetch_lengths(res);
    std::vector<std::string> r;
    // The lengths keep values with embedded zero bytes whole. SQL NULL becomes the text "NULL",
    // which a caller cannot tell from a string of that content.
    for (unsigned i = 0; i < n; ++i) r.push_back(row[i] ? std::string(row[i], lengths[i]) : "NULL");
    rows.push_back(std::move(r));
  }
  mysql_free_result(res);
  return rows;
}

// No row at all is a failure too, not an empty value.
std::string sqlValue(const std::string& sql) {
  auto rows = sqlRows(sql);
  if (rows.size() != 1 || rows[0].size() != 1) {
    ADD_FAILURE() << "expected one value from: " << sql;
    return "";
  }
  return rows[0][0];
}

BridgeDir::BridgeDir(const std::string& extraIni) {
  std::string exe = std::string(FEEDBRIDGE_EXE);
  if (symlink(exe.c_str(), (dir_.path() + "feedbridge").c_str()) != 0) {
    ADD_FAILURE() << "cannot link " << exe;
  }
  writeIni(iniFor(extraIni));
}

// `extra` follows the [database] keys, so lines in it before any section header of their own
// belong to that section.
std::string BridgeDir::iniFor(const std::string& extra, const std::string& host) {
  return "[database]\nHost = " + host + "\nUser = " + testDbUser() + "\nPassword = `" +
         testDbPassword() + "`\n" + extra;
}

void BridgeDir::writeIni(const std::string& content) {
  writeFile(dir_.path() + "app.ini", content);
}

// The status is the exit code, 127 also when the child could not change directory or start the
// executable, and -1 when a signal ended it.
RunResult BridgeDir::run(const std::vector<std::string>& words) const {
  RunResult result;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    ADD_FAILURE() << "pipe";
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (chdir(dir_.path().c_str()) != 0) _exit(127);
    std::vector<std::string> argvStore{"./feedbridge"};
    argvStore.insert(argvStore.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // The pointers lead into argvStore, which must not change from here on.
    for (auto& w : argvStore) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv("./feedbridge", argv.data());
    // _exit skips the exit handlers and the stdio buffers inherited from the test process, whose
    // pending output would otherwise be printed twice.
    _exit(127);
  }
  // While the parent holds a write end open, the reads below never see the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  // Read both pipes without blocking either writer for long: stdout first is
  // enough here, since the bridge writes little to stderr.
  auto drain = [](int fd, std::string* into) {
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) into->append(buf, static_cast<size_t>(n));
    close(fd);
  };
  drain(outPipe[0], &result.out);
  drain(errPipe[0], &result.err);
  int status = 0;
  // Waits only after draining: a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Cuts the changing time and the colour codes from error lines, leaving "[E]" and the message;
// other lines stay as they are.
std::string normalizeLog(const std::string& out) {
  static const std::regex stamp(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \x1b\[1;31m\[E\]\x1b\[0m)");
  return std::regex_replace(out, stamp, "[E]");
}

// Connects without a database: a fixture may record the settings before its
// SetUp has made feedhall2.
SavedGlobals::SavedGlobals(const std::vector<std::string>& names) {
  auto h = connect("");
  if (!h) return;
  for (const std::string& name : names) {
    // LIKE reads "_" as any character: only the row of the name counts.
    const std::string show = "SHOW GLOBAL VARIABLES LIKE '" + name + "'";
    if (mysql_query(h.get(), show.c_str()) != 0) {
      ADD_FAILURE() << mysql_error(h.get()) << "\nin: " << show;
      continue;
    }
    MYSQL_RES* res = mysql_store_result(h.get());
    if (!res) continue;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
      // A setting this server lacks yields no row, so it is not recorded and restore() leaves it
      // alone.
      if (row[0] && row[1] && name == row[0]) saved_.emplace_back(name, row[1]);
    }
    mysql_free_result(res);
  }
}

SavedGlobals::~SavedGlobals() { restore(); }

void SavedGlobals::restore() const {
  if (saved_.empty()) return;
  auto h = connect("");
  if (!h) return;
  // Goes in the order the names were given, which matters where setting one variable changes
  // another.
  for (const auto& [name, value] : saved_) {
    // A number goes back as a number: the server refuses a text for one.
    const bool number =
        !value.empty() && value.find_first_not_of("0123456789.") == std::string::npos;
    // For example 0.000000 goes back bare, REPEATABLE-READ in quotes, and an empty value as ''.
    runMulti(h.get(), "SET GLOBAL " + name + " = " + (number ? value : "'" + value + "'"));
  }
}

// A new global value reaches only connections opened afterwards.
PacketLimit::PacketLimit(int bytes) {
  sqlExec("SET GLOBAL max_allowed_packet = " + std::to_string(bytes));
}

// Needs both sessions inside a transaction and rows 1 and 2 in table t. Each first locks its own
// row, then asks for the other's. From zeros, the rows end as 1,1 if `a` wins and commits, or
// 10,10 if `b` does.
bool runIntoDeadlock(db::Session& a, db::Session& b, bool* aWon, Error* lost) {
  if (!a.exec("UPDATE t SET v = v + 1 WHERE id = ?", {"1"}).ok()) return false;
  if (!b.exec("UPDATE t SET v = v + 10 WHERE id = ?", {"2"}).ok()) return false;
  // The two crossing requests need no order: whichever the server sees
  // first waits for the other's row, and the second closes the cycle.
  Error fromA;
  // One request has to run on a second thread, because it blocks until the server picks a victim.
  std::thread waiter([&] { fromA = a.exec("UPDATE t SET v = v + 1 WHERE id = ?", {"2"}); });
  Error fromB = b.exec("UPDATE t SET v = v + 10 WHERE id = ?", {"1"});
  waiter.join();
  // A deadlock fails exactly one side; any other outcome is not the one wanted, and the out
  // parameters stay untouched.
  if (fromA.ok() == fromB.ok()) return false;
  *aWon = fromA.ok();
  *lost = fromA.ok() ? fromB : fromA;
  return true;
}

CaptureStdout::CaptureStdout() : path_(dir_.path() + "out") {
  // Text buffered before the capture must still go to the real stdout.
  std::fflush(stdout);
  saved_ = dup(1);
  FILE* f = std::fopen(path_.c_str(), "w");
  dup2(fileno(f), 1);
  // Closes only the file's own descriptor; descriptor 1 is a duplicate and keeps the file open.
  std::fclose(f);
}

CaptureStdout::~CaptureStdout() { restore(); }

// Ends the capture: later output goes to the real stdout, and a second call reads the same file
// again.
std::string CaptureStdout::text() {
  restore();
  return readFile(path_);
}

void CaptureStdout::restore() {
  if (saved_ >= 0) {
    // Flushes before switching back, or buffered text would miss the file.
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
  }
}

// The account is dropped first in case an earlier run left it behind. `grants` is the part between
// GRANT and TO, privileges and object together.
LimitedLogin::LimitedLogin(const std::string& grants) {
  sqlExec(
      "DROP USER IF EXISTS 'feedbridge_limited'@'%';"
      "CREATE USER 'feedbridge_limited'@'%' IDENTIFIED BY 'Pw-9q7Lt';"
      "GRANT " +
      grants + " TO 'feedbridge_limited'@'%'");
}

LimitedLogin::~LimitedLogin() { sqlExec("DROP USER IF EXISTS 'feedbridge_limited'@'%'"); }

std::string LimitedLogin::ini(const std::string& extra) {
  return "[database]\nHost = " + testDbHost() +
         "\nUser = feedbridge_limited\nPassword = Pw-9q7Lt\n" + extra;
}

// The host in the server's messages depends on where the client connects from, so
// 'feedbridge_limited'@'localhost' becomes 'feedbridge_limited'@'client'.
std::string LimitedLogin::maskAddress(const std::string& log) {
  static const std::regex kLogin("'feedbridge_limited'@'[^']*'");
  return std::regex_replace(log, kLogin, "'feedbridge_limited'@'client'");
}

// Reads the server's setting at the time of the call, so a test that switches local_infile must do
// so first.
std::string stagingStatementText(const std::string& table) {
  const bool loads = sqlValue("SELECT @@GLOBAL.local_infile") == "1";
  return (loads ? "INTO TABLE " : "INSERT INTO ") + table;
}

}  // namespace feedbridge::test
