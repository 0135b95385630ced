#include "fault_proxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>

#include "db_util.h"

namespace feedbridge::test {

namespace {

constexpr auto kLongestWait = std::chrono::seconds(30);

// Command bytes of the client/server protocol.
constexpr uint8_t kComQuery = 0x03;
constexpr uint8_t kComStmtPrepare = 0x16;
constexpr uint8_t kComStmtExecute = 0x17;
constexpr uint8_t kComStmtClose = 0x19;
constexpr uint8_t kComStmtBulkExecute = 0xfa;
// Capability flags the proxy cannot look through.
constexpr uint32_t kClientCompress = 0x0020;
constexpr uint32_t kClientSsl = 0x0800;
// A payload of this length goes on in the next packet.
constexpr size_t kLongestPayload = 0xffffff;

struct Packet {
  uint8_t sequence = 0;
  std::string payload;
};

bool readFull(int fd, char* into, size_t n) {
  while (n > 0) {
    ssize_t got = recv(fd, into, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool writeFull(int fd, const std::string& bytes) {
  const char* from = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    // A peer that is gone must not end the test process with SIGPIPE.
    ssize_t put = send(fd, from, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

bool readPacket(int fd, Packet* packet) {
  unsigned char head[4];
  if (!readFull(fd, reinterpret_cast<char*>(head), 4)) return false;
  size_t length = head[0] | head[1] << 8 | head[2] << 16;
  packet->sequence = head[3];
  packet->payload.resize(length);
  return length == 0 || readFull(fd, packet->payload.data(), length);
}

bool writePacket(int fd, const Packet& packet) {
  size_t length = packet.payload.size();
  std::string bytes{static_cast<char>(length & 0xff), static_cast<char>(length >> 8 & 0xff),
                    static_cast<char>(length >> 16 & 0xff), static_cast<char>(packet.sequence)};
  return writeFull(fd, bytes + packet.payload);
}

uint32_t little32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
    v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  }
  return v;
}

// Takes TLS and compression out of the capabilities that the server's
// greeting offers, so that a client never turns them on by itself.
void stripCapabilities(std::string* greeting) {
  if (greeting->empty() || (*greeting)[0] != 0x0a) return;
  size_t versionEnd = greeting->find('\0', 1);
  if (versionEnd == std::string::npos) return;
  // Connection id (4), first part of the scramble (8), filler (1), then the
  // lower two bytes of the capability flags.
  size_t at = versionEnd + 1 + 4 + 8 + 1;
  if (at + 2 > greeting->size()) return;
  uint16_t flags = static_cast<uint8_t>((*greeting)[at]) |
                   static_cast<uint16_t>(static_cast<uint8_t>((*greeting)[at + 1]) << 8);
  flags &= static_cast<uint16_t>(~(kClientSsl | kClientCompress));
  (*greeting)[at] = static_cast<char>(flags & 0xff);
  (*greeting)[at + 1] = static_cast<char>(flags >> 8);
}

int connectTo(const std::string& host) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(kTestDbPort);
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 ||
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void noDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

// One client connection and its connection to the server, with what the
// proxy knows of the statements prepared on it.
struct FaultProxy::Link {
  int clientFd = -1;
  int serverFd = -1;
  std::thread up;    // client to server
  std::thread down;  // server to client

  std::mutex mu;
  std::map<uint32_t, std::string> prepared;  // statement id to its text
  bool awaitingPrepared = false;             // a prepare was sent, its answer is due
  std::string preparing;                     // the text of that prepare
  bool dropAnswer = false;                   // cut when the server's answer comes

  // Both sides end: the pumps' reads fail and they return. The descriptors
  // stay open until the threads are joined, so that none is reused under
  // them.
  void cut() {
    shutdown(clientFd, SHUT_RDWR);
    shutdown(serverFd, SHUT_RDWR);
  }
};

FaultProxy::FaultProxy() {
  std::string server = testDbHost();
  size_t dot = server.rfind('.');
  host_ = "127.0.2." + (dot == std::string::npos ? std::string("9") : server.substr(dot + 1));
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(kTestDbPort);
  inet_pton(AF_INET, host_.c_str(), &addr.sin_addr);
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 16) != 0) {
    ADD_FAILURE() << "the proxy cannot listen on " << host_ << ":" << kTestDbPort << ": "
                  << std::strerror(errno);
    return;
  }
  acceptor_ = std::thread([this] { acceptLoop(); });
}

FaultProxy::~FaultProxy() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  if (listenFd_ >= 0) close(listenFd_);
  for (int fd : silenced_) close(fd);
  // The acceptor is gone: nobody adds links any more.
  for (auto& link : links_) {
    link->cut();
    link->up.join();
    link->down.join();
    close(link->clientFd);
    close(link->serverFd);
  }
}

db::ConnectParams FaultProxy::connectParams(const std::string& database) const {
  return db::ConnectParams{testDbUser(), testDbPassword(),
                           host_ + ":" + std::to_string(kTestDbPort), database};
}

void FaultProxy::add(Rule rule) {
  std::lock_guard<std::mutex> lock(mu_);
  rules_.push_back(std::move(rule));
  matched_.push_back(0);
}

void FaultProxy::add(Command command, const std::string& text, Fault fault, int times) {
  Rule rule;
  rule.command = command;
  rule.text = text;
  rule.fault = fault;
  rule.times = times;
  add(std::move(rule));
}

int FaultProxy::seen(Command command, const std::string& text) const {
  std::lock_guard<std::mutex> lock(mu_);
  int count = 0;
  for (const auto& [c, t] : history_) count += c == command && t.find(text) != std::string::npos;
  return count;
}

int FaultProxy::fired() const {
  std::lock_guard<std::mutex> lock(mu_);
  return fired_;
}

int FaultProxy::connections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int>(links_.size());
}

void FaultProxy::refuseConnections(unsigned code, const std::string& message) {
  std::lock_guard<std::mutex> lock(mu_);
  refusalCode_ = code;
  refusalMessage_ = message;
}

void FaultProxy::silenceConnections() {
  std::lock_guard<std::mutex> lock(mu_);
  silent_ = true;
}

bool FaultProxy::waitHeld(int count) {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, kLongestWait, [&] { return held_ >= count; });
}

void FaultProxy::release() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++releases_;
  }
  changed_.notify_all();
}

std::vector<std::string> FaultProxy::violations() const {
  std::lock_guard<std::mutex> lock(mu_);
  return violations_;
}

void FaultProxy::violation(const std::string& what) {
  std::lock_guard<std::mutex> lock(mu_);
  violations_.push_back(what);
}

std::optional<FaultProxy::Rule> FaultProxy::match(Command command, const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  history_.emplace_back(command, text);
  std::optional<Rule> acting;
  for (size_t i = 0; i < rules_.size(); ++i) {
    const Rule& rule = rules_[i];
    if (rule.command != command || text.find(rule.text) == std::string::npos) continue;
    int n = ++matched_[i];
    if (!acting && n >= rule.occurrence && n < rule.occurrence + rule.times) acting = rule;
  }
  if (acting) ++fired_;
  return acting;
}

bool FaultProxy::holdPacket(const std::string& text) {
  std::unique_lock<std::mutex> lock(mu_);
  const unsigned long releasesBefore = releases_;
  ++held_;
  changed_.notify_all();
  bool released = changed_.wait_for(lock, kLongestWait,
                                    [&] { return stopping_ || releases_ != releasesBefore; });
  --held_;
  if (!released) violations_.push_back("held and never released: " + text.substr(0, 80));
  return released && !stopping_;
}

void FaultProxy::acceptLoop() {
  const std::string server = testDbHost();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return;
    }
    // Polled with a short period only to notice the end of the test.
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    int client = accept(listenFd_, nullptr, nullptr);
    if (client < 0) continue;
    Packet refusal;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (silent_) {
        silenced_.push_back(client);
        continue;
      }
      if (refusalCode_ != 0) {
        // What a server writes before its greeting: 0xff, the code and the
        // message, with no state (the client has not said what it reads).
        refusal.payload = std::string{'\xff', static_cast<char>(refusalCode_ & 0xff),
                                      static_cast<char>(refusalCode_ >> 8 & 0xff)} +
                          refusalMessage_;
        ++fired_;
      }
    }
    if (!refusal.payload.empty()) {
      (void)writePacket(client, refusal);
      close(client);
      continue;
    }
    int upstream = connectTo(server);
    if (upstream < 0) {
      violation("the server " + server + " cannot be reached: " + std::strerror(errno));
      close(client);
      continue;
    }
    noDelay(client);
    noDelay(upstream);
    auto link = std::make_unique<Link>();
    link->clientFd = client;
    link->serverFd = upstream;
    Link* l = link.get();
    std::lock_guard<std::mutex> lock(mu_);
    links_.push_back(std::move(link));
    l->up = std::thread([this, l] { clientToServer(l); });
    l->down = std::thread([this, l] { serverToClient(l); });
  }
}

void FaultProxy::clientToServer(Link* link) {
  Packet packet;
  bool first = true;
  bool continuing = false;  // the packet before was full: this one goes on with it
  while (readPacket(link->clientFd, &packet)) {
    if (first) {
      first = false;
      const uint32_t asked = little32(packet.payload, 0);
      if (asked & (kClientSsl | kClientCompress)) {
        violation("the client asked for TLS or compression, which the proxy cannot read");
        break;
      }
    }
    // A command starts a new exchange at sequence number 0; whatever else
    // the client sends belongs to the log-in or to a command that was split.
    const bool command = packet.sequence == 0 && !continuing && !packet.payload.empty();
    continuing = packet.payload.size() == kLongestPayload;
    std::optional<Rule> rule;
    if (command) {
      const uint8_t code = static_cast<uint8_t>(packet.payload[0]);
      std::lock_guard<std::mutex> lock(link->mu);
      if (code == kComQuery) {
        rule = match(Command::kRun, packet.payload.substr(1));
      } else if (code == kComStmtPrepare) {
        link->awaitingPrepared = true;
        link->preparing = packet.payload.substr(1);
        rule = match(Command::kPrepare, link->preparing);
      } else if (code == kComStmtExecute || code == kComStmtBulkExecute) {
        rule = match(Command::kRun, link->prepared[little32(packet.payload, 1)]);
      } else if (code == kComStmtClose) {
        link->prepared.erase(little32(packet.payload, 1));
      }
    }
    if (rule) {
      if (rule->fault == Fault::kCutBefore) break;
      if (rule->fault == Fault::kHold && !holdPacket(rule->text)) break;
      if (rule->fault == Fault::kRefuse) {
        // Error packet: 0xff, the code, "#", a five-character state, the
        // message.
        Packet error;
        error.sequence = static_cast<uint8_t>(packet.sequence + 1);
        error.payload = std::string{'\xff', static_cast<char>(rule->errorCode & 0xff),
                                    static_cast<char>(rule->errorCode >> 8 & 0xff)} +
                        "#HY000" + rule->errorMessage;
        {
          std::lock_guard<std::mutex> lock(link->mu);
          link->awaitingPrepared = false;
        }
        if (!writePacket(link->clientFd, error)) break;
        continue;
      }
      if (rule->fault == Fault::kCutAfter) {
        std::lock_guard<std::mutex> lock(link->mu);
        link->dropAnswer = true;
      }
    }
    if (!writePacket(link->serverFd, packet)) break;
  }
  link->cut();
}

void FaultProxy::serverToClient(Link* link) {
  Packet packet;
  bool first = true;
  while (readPacket(link->serverFd, &packet)) {
    if (first) {
      first = false;
      stripCapabilities(&packet.payload);
    }
    {
      std::lock_guard<std::mutex> lock(link->mu);
      if (link->dropAnswer) break;
      // The answer to a prepare starts with 0x00 and the new statement's id.
      if (link->awaitingPrepared && packet.sequence == 1) {
        link->awaitingPrepared = false;
        if (!packet.payload.empty() && packet.payload[0] == 0) {
          link->prepared[little32(packet.payload, 1)] = link->preparing;
        }
      }
    }
    if (!writePacket(link->clientFd, packet)) break;
  }
  link->cut();
}

}  // namespace feedbridge::test
