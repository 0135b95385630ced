// A server that stops answering (stopped, not gone): the connection gives up
// after its bounds and says what it waited for, while connecting and while
// waiting for a statement's answer.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>

#include "db/connection.h"
#include "db/engine.h"
#include "db/query.h"
#include "db_util.h"

namespace feedbridge::test {
namespace {

// Stops the test server's process while alive; it goes on afterwards.
class StoppedServer {
 public:
  StoppedServer() : pid_(std::stoi(readFile(sqlValue("SELECT @@pid_file")))) {
    stopped_ = kill(pid_, SIGSTOP) == 0;
  }
  ~StoppedServer() {
    if (stopped_) kill(pid_, SIGCONT);
  }
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;
  bool stopped() const { return stopped_; }

 private:
  pid_t pid_;
  bool stopped_ = false;
};

TEST(TimeoutTest, StoppedServerFailsTheOperationThatWaitsForIt) {
  const db::Timeouts kShort{1, 1};
  // A connection already open waits for the answer to its query.
  db::Engine warm(testConnectParams(), false, db::PoolLimits(), kShort);
  db::QueryResult r;
  ASSERT_TRUE(db::query(warm, "SELECT 1", {}, &r).ok());
  // A new one waits for the server's first answer at login.
  db::Engine cold(testConnectParams(), false, db::PoolLimits(), kShort);

  StoppedServer stopped;
  ASSERT_TRUE(stopped.stopped());
  Error answer = db::query(warm, "SELECT 1", {}, &r);
  EXPECT_EQ("Lost connection to server during query (no answer from the server within 1 s)",
            answer.text());
  // The client's text names the step and the system's error number.
  Error login = db::query(cold, "SELECT 1", {}, &r);
  const std::string waited = " (no answer from the server within 1 s)";
  EXPECT_EQ(0u, login.text().find("Lost connection to server at 'handshake")) << login.text();
  EXPECT_EQ(waited, login.text().substr(login.text().size() -
                                        std::min(login.text().size(), waited.size())));
}

}  // namespace
}  // namespace feedbridge::test
