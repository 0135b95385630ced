#ifndef FEEDBRIDGE_TESTS_FAULT_PROXY_H_
#define FEEDBRIDGE_TESTS_FAULT_PROXY_H_

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/connection.h"

namespace feedbridge::test {

// A loopback proxy in front of the test server that reads the client's
// commands and, at a chosen statement, breaks the connection, holds the
// statement back until the test lets it go, or answers it with an error of
// its own. It listens on 127.0.2.n:3326, n being the last number of the test
// server's address, so that tests against different servers never share it;
// the bridge always connects to port 3326 of its host. One proxy at a time,
// then.
//
// The proxy reads the client/server packet framing and nothing that TLS or
// compression would hide: it strips both from the server's greeting, and a
// client that asks for either is refused and named in violations().
class FaultProxy {
 public:
  // Which packets a fault looks at: statements that run (a text query or
  // the execution of a prepared statement, matched by the prepared text) or
  // the preparation of a statement.
  enum class Command { kRun, kPrepare };

  enum class Fault {
    // Closes both sides before the packet is sent on: the server never sees
    // the statement.
    kCutBefore,
    // Sends the packet on, waits for the server's answer and closes both
    // sides instead of passing it back: the server has run the statement,
    // the client cannot know how it ended.
    kCutAfter,
    // Keeps the packet until release(), then sends it on.
    kHold,
    // Answers the packet with an error packet of `errorCode`; the server
    // never sees it.
    kRefuse,
  };

  struct Rule {
    Command command = Command::kRun;
    std::string text;  // a text the statement contains
    Fault fault = Fault::kCutBefore;
    int occurrence = 1;  // the first matching packet (counted from 1) it acts on
    int times = 1;       // how many matching packets from there on
    unsigned errorCode = 0;
    std::string errorMessage;
  };

  // Starts listening; a failure to do so fails the test.
  FaultProxy();
  // Lets every held packet go, closes every connection and joins its
  // threads.
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  // The address clients connect to (without the port).
  const std::string& host() const { return host_; }
  // The test login, through the proxy.
  db::ConnectParams connectParams(const std::string& database = "feedhall2") const;

  // Adds a fault; matching packets are counted from now on.
  void add(Rule rule);
  // Adds a fault on the first `times` packets of `command` containing `text`.
  void add(Command command, const std::string& text, Fault fault, int times = 1);
  // How many packets of `command` containing `text` passed so far, through
  // any connection.
  int seen(Command command, const std::string& text) const;
  // How many packets the rules have acted on so far.
  int fired() const;
  // How many client connections the proxy has taken so far.
  int connections() const;
  // From now on answers every new connection, in place of the server's
  // greeting, with an error packet of `code` and `message`, as a server does
  // that takes no more connections (1040); the server never sees them.
  void refuseConnections(unsigned code, const std::string& message);
  // From now on takes every new connection and answers nothing on it, not
  // even the server's greeting, as a server does whose process is stopped:
  // the client waits as long as its own bounds let it. The server never
  // sees them; they close with the proxy.
  void silenceConnections();
  // Waits until `count` packets are held, at most 30 s. False on timeout.
  bool waitHeld(int count);
  // Sends every held packet on; packets held later wait again.
  void release();
  // What went wrong inside the proxy (TLS asked for, a hold never released,
  // the server unreachable), one line each; empty when nothing did.
  std::vector<std::string> violations() const;

 private:
  struct Link;
  void acceptLoop();
  void clientToServer(Link* link);
  void serverToClient(Link* link);
  // Counts this statement packet; returns the rule that acts on it, if any.
  std::optional<Rule> match(Command command, const std::string& text);
  // Keeps the calling pump until release(); false when that did not come
  // within 30 s or the proxy is stopping.
  bool holdPacket(const std::string& text);
  void violation(const std::string& what);

  std::string host_;
  int listenFd_ = -1;
  bool stopping_ = false;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<Rule> rules_;
  std::vector<int> matched_;                              // per rule, packets matched so far
  std::vector<std::pair<Command, std::string>> history_;  // every statement packet
  std::vector<std::string> violations_;
  int fired_ = 0;
  int held_ = 0;
  unsigned refusalCode_ = 0;  // 0: connections go through to the server
  std::string refusalMessage_;
  bool silent_ = false;
  std::vector<int> silenced_;  // connections taken and never answered
  unsigned long releases_ = 0;
  std::vector<std::unique_ptr<Link>> links_;
  std::thread acceptor_;
};

}  // namespace feedbridge::test

#endif  // FEEDBRIDGE_TESTS_FAULT_PROXY_H_
