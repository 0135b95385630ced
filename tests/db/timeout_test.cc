// A server that stops answering (stopped, not gone): the connection gives up
// after its bounds and says what it waited for, while connecting and while
// waiting for a statement's answer.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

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
    stopped_ = kill(pid_, SIGSTOP) == 0 && everyThreadStopped();
  }
  ~StoppedServer() {
    if (stopped_) kill(pid_, SIGCONT);
  }
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;
  bool stopped() const { return stopped_; }

 private:
  // The signal only asks the threads to stop: one that is running goes on
  // until the kernel next takes it over. Waits (10 s at most) until each of
  // them shows as stopped, so that no query of the test can slip through.
  bool everyThreadStopped() const {
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    for (int attempt = 0; attempt < 1000; ++attempt) {
      bool all = true;
      std::error_code ec;
      for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        const std::string stat = readFile(task.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        const char state = close + 2 < stat.size() ? stat[close + 2] : '?';
        if (state != 'T' && state != 't') all = false;
      }
      if (ec) return false;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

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
