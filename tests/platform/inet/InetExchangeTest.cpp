// SPDX-License-Identifier: MIT
// One exchange through the HTTP service against a raw peer: what goes on the
// wire, what the header queries give, and how the body comes out of reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/inet.h"
#include "tests/platform/inet/InetChain.h"
#include "tests/platform/inet/PrivateReceiveTimeout.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"

namespace {

using namespace platform::inet;
using sonvelle::test::InetChain;
using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;
using namespace std::chrono_literals;

std::string Reply(const std::string& head, const std::string& body) { return head + body; }

// Reads the whole body in reads of at most `step` bytes.
bool ReadAll(Handle request, uint32_t step, std::string* body, int* reads) {
  std::vector<char> buffer(step);
  for (;;) {
    uint32_t count = 0;
    if (!InternetReadFile(request, buffer.data(), step, &count)) return false;
    if (count == 0) return true;
    EXPECT_LE(count, step);
    body->append(buffer.data(), count);
    ++*reads;
  }
}

QString Query(Handle request, QueryKind kind) {
  char16_t buffer[10] = {};
  uint32_t bytes = sizeof buffer;
  if (!HttpQueryInfo(request, kind, buffer, &bytes)) return QStringLiteral("<failed>");
  EXPECT_EQ(bytes % 2, 0u);
  return QString::fromUtf16(buffer, bytes / 2);
}

class InetExchange : public ::testing::Test {
 protected:
  sonvelle::test::PrivateReceiveTimeout settings_;
};

TEST_F(InetExchange, PutsExactlyTheRequestOnTheWireAndReadsTheReply) {
  RawPeer peer({{Reply("HTTP/1.0 200 OK\r\nContent-Length: 5\r\nX-Other: 1\r\n\r\n", "hello")}});
  ASSERT_TRUE(peer.Start());
  InetChain chain(peer.Port(), QStringLiteral("PUT"), QStringLiteral("/a/b?c=1"));
  ASSERT_NE(chain.request, nullptr);
  const QString headers = QStringLiteral("Host: h:1\r\nX-Empty:\r\nContent-Length: 3\r\n");
  ASSERT_TRUE(HttpAddRequestHeaders(chain.request, headers, headers.size(),
                                    AddReqFlagAdd | AddReqFlagReplace));
  ASSERT_TRUE(HttpSendRequest(chain.request, nullptr, "xyz", 3));

  EXPECT_EQ(Query(chain.request, QueryStatusCode), QStringLiteral("200"));
  EXPECT_EQ(Query(chain.request, QueryContentLength), QStringLiteral("5"));
  std::string body;
  int reads = 0;
  ASSERT_TRUE(ReadAll(chain.request, 64, &body, &reads));
  EXPECT_EQ(body, "hello");
  EXPECT_EQ(peer.FirstRequest(),
            "PUT /a/b?c=1 HTTP/1.0\r\n"
            "Host: h:1\r\n"
            "X-Empty:\r\n"
            "Content-Length: 3\r\n"
            "User-Agent: test-agent/1\r\n"
            "\r\n"
            "xyz");
}

TEST_F(InetExchange, ReplacingAHeaderKeepsItsPlaceAndACallersAgentWins) {
  RawPeer peer({{"HTTP/1.0 204 No Content\r\n\r\n"}});
  ASSERT_TRUE(peer.Start());
  InetChain chain(peer.Port(), QString(), QString());
  ASSERT_NE(chain.request, nullptr);
  const QString first = QStringLiteral("Accept: text/plain\r\nUser-Agent: mine\r\n");
  const QString second = QStringLiteral("accept: */*\r\nX-Late: 2\r\n");
  ASSERT_TRUE(HttpAddRequestHeaders(chain.request, first, first.size(), AddReqFlagAdd));
  ASSERT_TRUE(
      HttpAddRequestHeaders(chain.request, second, 0xFFFFFFFFu, AddReqFlagAdd | AddReqFlagReplace));
  ASSERT_TRUE(HttpSendRequest(chain.request, nullptr, nullptr, 0));
  EXPECT_EQ(Query(chain.request, QueryStatusCode), QStringLiteral("204"));
  EXPECT_EQ(peer.FirstRequest(),
            "GET / HTTP/1.0\r\n"
            "accept: */*\r\n"
            "User-Agent: mine\r\n"
            "X-Late: 2\r\n"
            "\r\n");
}

TEST_F(InetExchange, RefusesHeaderTextThatCouldSmuggleALine) {
  const char* refused[] = {
      "X-A: 1\nX-B: 2\r\n", "X-A: 1\rX-B: 2\r\n", "NoColon\r\n",
      ": empty name\r\n",   " X-Lead: 1\r\n",     "X-A: 1\r\nbroken\r\n",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    InetChain chain(1, QStringLiteral("GET"), QStringLiteral("/"));
    ASSERT_NE(chain.request, nullptr);
    const QString headers = QString::fromUtf8(text);
    EXPECT_FALSE(HttpAddRequestHeaders(chain.request, headers, headers.size(), AddReqFlagAdd));
    EXPECT_EQ(LastError(), ErrorInvalidParameter);
  }
}

TEST_F(InetExchange, HeaderQueriesReportSmallBuffersAndAbsentHeaders) {
  RawPeer peer({{"HTTP/1.0 200 OK\r\nContent-Length: 1234567890\r\n\r\nabc"}});
  ASSERT_TRUE(peer.Start());
  InetChain chain(peer.Port(), QStringLiteral("GET"), QStringLiteral("/"));
  ASSERT_TRUE(HttpSendRequest(chain.request, nullptr, nullptr, 0));

  char16_t buffer[10] = {};
  uint32_t bytes = sizeof buffer;  // room for nine units and the terminator
  EXPECT_FALSE(HttpQueryInfo(chain.request, QueryContentLength, buffer, &bytes));
  EXPECT_EQ(LastError(), ErrorInsufficientBuffer);
  EXPECT_EQ(bytes, 22u);
  char16_t wide[16] = {};
  bytes = sizeof wide;
  ASSERT_TRUE(HttpQueryInfo(chain.request, QueryContentLength, wide, &bytes));
  EXPECT_EQ(QString::fromUtf16(wide), QStringLiteral("1234567890"));
  EXPECT_EQ(bytes, 20u);

  RawPeer bare({{"HTTP/1.0 200 OK\r\n\r\nabc"}});
  ASSERT_TRUE(bare.Start());
  InetChain second(bare.Port(), QStringLiteral("GET"), QStringLiteral("/"));
  ASSERT_TRUE(HttpSendRequest(second.request, nullptr, nullptr, 0));
  bytes = sizeof buffer;
  EXPECT_FALSE(HttpQueryInfo(second.request, QueryContentLength, buffer, &bytes));
  EXPECT_EQ(LastError(), ErrorHeaderNotFound);
  std::string body;
  int reads = 0;
  ASSERT_TRUE(ReadAll(second.request, 100, &body, &reads));
  EXPECT_EQ(body, "abc");
}

TEST_F(InetExchange, ABodyInPiecesWithPausesComesOutWhole) {
  std::string big(600 * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::chrono::milliseconds pause;
    std::string body;
  };
  const std::string head =
      "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n";
  const Case cases[] = {
      {"small pieces",
       {"HTTP/1.0 200 OK\r\nContent-Le", "ngth: 11\r\n\r\nhel", "lo wo", "rld"},
       150ms,
       "hello world"},
      // Larger than what is buffered ahead of the reader, so the transfer pauses and resumes.
      {"large body", {head + big.substr(0, 300000), big.substr(300000)}, 100ms, big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer peer({c.chunks, c.pause});
    ASSERT_TRUE(peer.Start());
    InetChain chain(peer.Port(), QStringLiteral("GET"), QStringLiteral("/"));
    ASSERT_TRUE(HttpSendRequest(chain.request, nullptr, nullptr, 0));
    std::string body;
    int reads = 0;
    ASSERT_TRUE(ReadAll(chain.request, 4096, &body, &reads));
    EXPECT_EQ(body.size(), c.body.size());
    EXPECT_TRUE(body == c.body);
    EXPECT_GT(reads, 1);
  }
}

TEST_F(InetExchange, ReportsUploadProgressWithoutChangingTheBody) {
  std::string body(700 * 1024, 'q');
  body[0] = 'A';
  body.back() = 'Z';
  const std::string headers = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  RawPeer peer({{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  ASSERT_TRUE(peer.Start());
  InetChain chain(peer.Port(), QStringLiteral("POST"), QStringLiteral("/up"));
  std::vector<std::pair<uint64_t, uint64_t>> reports;
  SetSendProgress(chain.request,
                  [&](uint64_t sent, uint64_t total) { reports.emplace_back(sent, total); });
  const QString text = QString::fromStdString(headers);
  ASSERT_TRUE(HttpAddRequestHeaders(chain.request, text, text.size(), AddReqFlagAdd));
  ASSERT_TRUE(
      HttpSendRequest(chain.request, nullptr, body.data(), static_cast<uint32_t>(body.size())));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), std::make_pair(uint64_t{body.size()}, uint64_t{body.size()}));
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
  EXPECT_EQ(peer.FirstRequest(),
            "POST /up HTTP/1.0\r\n" + headers + "User-Agent: test-agent/1\r\n\r\n" + body);
}

TEST_F(InetExchange, DirectAccessIgnoresProxiesFromTheEnvironment) {
  const std::string dead =
      "http://127.0.0.1:" + std::to_string(sonvelle::test::RefusingLoopbackPort());
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
    setenv(name, dead.c_str(), 1);
  setenv("no_proxy", "", 1);
  RawPeer peer({{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  ASSERT_TRUE(peer.Start());
  InetChain chain(peer.Port(), QStringLiteral("GET"), QStringLiteral("/direct"));
  EXPECT_TRUE(HttpSendRequest(chain.request, nullptr, nullptr, 0));
  EXPECT_EQ(Query(chain.request, QueryStatusCode), QStringLiteral("200"));
  EXPECT_EQ(peer.FirstRequest().rfind("GET /direct HTTP/1.0\r\n", 0), 0u) << peer.FirstRequest();
}

TEST_F(InetExchange, ARequestOutlivesItsClosedParentsAndAClosedHandleIsRefused) {
  RawPeer peer({{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  ASSERT_TRUE(peer.Start());
  InetChain chain(peer.Port(), QStringLiteral("GET"), QStringLiteral("/"));
  ASSERT_TRUE(InternetCloseHandle(chain.internet));
  ASSERT_TRUE(InternetCloseHandle(chain.connection));
  const Handle closedConnection = chain.connection;
  chain.internet = chain.connection = nullptr;
  EXPECT_EQ(HttpOpenRequest(closedConnection, QStringLiteral("GET"), QStringLiteral("/"),
                            QStringLiteral("HTTP/1.0"), nullptr, {}, 0, 0),
            nullptr);
  EXPECT_EQ(LastError(), ErrorInvalidHandle);
  EXPECT_FALSE(InternetCloseHandle(closedConnection));

  ASSERT_TRUE(HttpSendRequest(chain.request, nullptr, nullptr, 0));
  std::string body;
  int reads = 0;
  ASSERT_TRUE(ReadAll(chain.request, 16, &body, &reads));
  EXPECT_EQ(body, "ok");
  const Handle request = chain.request;
  chain.CloseAll();
  uint32_t count = 7;
  char byte = 0;
  EXPECT_FALSE(InternetReadFile(request, &byte, 1, &count));
  EXPECT_EQ(LastError(), ErrorInvalidHandle);
  EXPECT_EQ(count, 0u);
}

TEST_F(InetExchange, ASecondSendOnTheSameRequestIsRefused) {
  RawPeer peer({{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  ASSERT_TRUE(peer.Start());
  InetChain chain(peer.Port(), QStringLiteral("GET"), QStringLiteral("/"));
  ASSERT_TRUE(HttpSendRequest(chain.request, nullptr, nullptr, 0));
  EXPECT_FALSE(HttpSendRequest(chain.request, nullptr, nullptr, 0));
  EXPECT_EQ(LastError(), ErrorInvalidParameter);
}

}  // namespace
