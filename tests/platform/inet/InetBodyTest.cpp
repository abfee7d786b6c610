// SPDX-License-Identifier: MIT
// The request body is sent from the caller's own bytes, which are the caller's
// again once the send returns, even when a peer answers before it has them all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/inet.h"
#include "tests/platform/inet/InetChain.h"
#include "tests/platform/inet/PrivateReceiveTimeout.h"

namespace {

using namespace platform::inet;
using sonvelle::test::InetChain;

constexpr char kHead[] = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nok";
constexpr char kRest[] = "ok";
// No wait of the peer outlasts this, so a client that stops sending cannot hang the test.
constexpr int kPeerWaitMs = 10000;

// A peer that sends the status line and half the body the moment it takes the
// connection, reads the whole request, and only then sends the rest and closes:
// the client's send is over while most of its body is still to go.
class EarlyAnswerPeer {
 public:
  EarlyAnswerPeer() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listenFd_, 1) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~EarlyAnswerPeer() {
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) close(listenFd_);
  }

  uint16_t Port() const { return port_; }
  // Everything the client sent; complete once the client has closed.
  const std::string& Finish() {
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  bool Wait(int fd, short events) {
    pollfd p{fd, events, 0};
    return poll(&p, 1, kPeerWaitMs) == 1;
  }
  bool Write(int fd, const char* text) {
    return send(fd, text, std::char_traits<char>::length(text), MSG_NOSIGNAL) > 0;
  }
  bool RequestComplete() const {
    const size_t end = request_.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const size_t at = request_.find("Content-Length: ");
    if (at == std::string::npos || at > end) return true;
    return request_.size() >= end + 4 + std::strtoull(request_.c_str() + at + 16, nullptr, 10);
  }
  // Appends what has come; false at the end of the stream or after a silent spell.
  bool ReadSome(int fd) {
    char buffer[65536];
    if (!Wait(fd, POLLIN)) return false;
    const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    request_.append(buffer, static_cast<size_t>(count));
    return true;
  }
  void Serve() {
    if (!Wait(listenFd_, POLLIN)) return;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (Write(fd, kHead)) {
      while (!RequestComplete() && ReadSome(fd)) {
      }
      if (RequestComplete() && Write(fd, kRest)) shutdown(fd, SHUT_WR);
      while (ReadSome(fd)) {
      }
    }
    close(fd);
  }

  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::string request_;
};

// Bytes that show where they came from: a shifted or stale piece cannot pass for another.
std::string PatternBody(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return body;
}

TEST(InetBody, APeerThatAnswersEarlyStillGetsTheBodyAsItWasAtTheSend) {
  sonvelle::test::PrivateReceiveTimeout settings;
  ASSERT_TRUE(settings.Ready());
  EarlyAnswerPeer peer;
  ASSERT_NE(peer.Port(), 0);
  // More than the socket buffers between the two can hold while the peer is not reading.
  const std::string original = PatternBody(12 * 1024 * 1024 + 123);
  std::vector<char> body(original.begin(), original.end());
  const std::string head = "Content-Length: " + std::to_string(body.size()) + "\r\n";

  InetChain chain(peer.Port(), QStringLiteral("POST"), QStringLiteral("/up"));
  ASSERT_NE(chain.request, nullptr);
  std::vector<std::pair<uint64_t, uint64_t>> reports;
  SetSendProgress(chain.request,
                  [&](uint64_t sent, uint64_t total) { reports.emplace_back(sent, total); });
  const QString text = QString::fromStdString(head);
  ASSERT_TRUE(HttpAddRequestHeaders(chain.request, text, text.size(), AddReqFlagAdd));
  ASSERT_TRUE(
      HttpSendRequest(chain.request, nullptr, body.data(), static_cast<uint32_t>(body.size())));
  const uint64_t sentAtReturn = reports.empty() ? 0 : reports.back().first;
  ASSERT_LT(sentAtReturn, original.size()) << "the answer did not come before the body was out";

  // The caller reuses its buffer; what is still to go must not pick that up.
  std::fill(body.begin(), body.end(), 'X');
  std::string reply;
  for (;;) {
    char buffer[64];
    uint32_t count = 0;
    ASSERT_TRUE(InternetReadFile(chain.request, buffer, sizeof buffer, &count)) << LastError();
    if (count == 0) break;
    reply.append(buffer, count);
  }
  EXPECT_EQ(reply, "okok");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), std::make_pair(uint64_t{original.size()}, uint64_t{original.size()}));

  chain.CloseAll();
  const std::string& request = peer.Finish();
  const std::string expectedHead =
      "POST /up HTTP/1.0\r\n" + head + "User-Agent: test-agent/1\r\n\r\n";
  ASSERT_EQ(request.substr(0, expectedHead.size()), expectedHead);
  const std::string sent = request.substr(expectedHead.size());
  ASSERT_EQ(sent.size(), original.size());
  // Compared whole but reported by position, so a failure does not print megabytes.
  const auto mismatch = std::mismatch(sent.begin(), sent.end(), original.begin());
  EXPECT_TRUE(mismatch.first == sent.end())
      << "body differs from byte " << (mismatch.first - sent.begin()) << ": got '"
      << *mismatch.first << "'";
}

}  // namespace
