// SPDX-License-Identifier: MIT
// Direct or through a real proxy: the proxy's log tells which way a request went.
#include <gtest/gtest.h>

#include "tests/http/engine/EngineCall.h"
#include "tests/platform/inet/PrivateReceiveTimeout.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"
#include "tests/support/TinyProxy.h"

namespace {

using sonvelle::test::EngineCall;
using sonvelle::test::EngineRun;
using sonvelle::test::kAgentLine;
using sonvelle::test::kOk;
using sonvelle::test::RawPeer;
using sonvelle::test::TinyProxy;

// Sends engine calls over loopback, direct or by way of a proxy, and checks which way they went.
// The table of cases drives the first test, each row through both entries; the other tests build
// their calls by hand. The fixture starts one proxy per test, whose log serves all the calls of
// that test. A request counts as proxied when its absolute URL is in that log, while the origin
// peer's first request shows what arrived at the end.
enum class Way { Direct, ViaProxy };

struct ProxyCase {
  const char* name;
  const char* host;  // "localhost" lies in no adapter's subnet, so only the list can bypass it
  bool proxyNamed;   // proxyHost is the running proxy; otherwise proxyHost below
  // Read only when proxyNamed is false. Empty braces in the table leave it absent, so the engine
  // gets a null pointer; QString() is present but empty, so it gets a pointer to an empty text.
  // The last two rows differ in nothing else.
  std::optional<QString> otherProxyHost;
  int32_t useProxy;
  int32_t bypassCheck;
  std::optional<QString> bypassList;
  Way way;
};

// The host localhost fits local* but neither 10.* nor cam.local, which is all that separates the
// two rows with a list.
const ProxyCase kProxyCases[] = {
    {"through the proxy without a bypass check", "127.0.0.1", true, {}, 1, 0, {}, Way::ViaProxy},
    {"bypass check with a list that does not match",
     "localhost",
     true,
     {},
     1,
     1,
     QStringLiteral("10.*;cam.local"),
     Way::ViaProxy},
    {"a matching bypass pattern goes direct",
     "localhost",
     true,
     {},
     1,
     1,
     QStringLiteral("10.*;local*"),
     Way::Direct},
    {"a named proxy unused without useProxy", "127.0.0.1", true, {}, 0, 0, {}, Way::Direct},
    {"useProxy with an empty proxy host goes direct",
     "127.0.0.1",
     false,
     QString(),
     1,
     0,
     {},
     Way::Direct},
    {"useProxy with an absent proxy host goes direct",
     "127.0.0.1",
     false,
     {},
     1,
     0,
     {},
     Way::Direct},
};

class EngineProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings_.Ready());
    std::string error;
    ASSERT_TRUE(proxy_.Start(&error)) << error;
  }
  sonvelle::test::PrivateReceiveTimeout settings_;
  TinyProxy proxy_;
};

TEST_F(EngineProxy, GoesTheWayTheArgumentsSay) {
  for (const ProxyCase& c : kProxyCases)
    for (const sonvelle::test::Entry entry : sonvelle::test::kEntries) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(sonvelle::test::EntryName(entry));
      RawPeer peer({{kOk}});
      ASSERT_TRUE(peer.Start());
      const std::string origin = std::string(c.host) + ":" + std::to_string(peer.Port());
      // The proxy's log is shared by the whole loop, so the row index and the entry make each path
      // unique: row 2 through the positional entry asks for case=2&entry=1. Without them an
      // earlier run's log line could satisfy the search below.
      const std::string path = "/music/music_list.cgi?case=" + std::to_string(&c - kProxyCases) +
                               "&entry=" + std::to_string(static_cast<int>(entry));
      EngineCall call{QString::fromStdString("http://" + origin + path)};
      call.proxyHost =
          c.proxyNamed ? std::optional<QString>(QStringLiteral("127.0.0.1")) : c.otherProxyHost;
      call.proxyPort = proxy_.Port();
      call.useProxy = c.useProxy;
      call.bypassCheck = c.bypassCheck;
      call.bypassList = c.bypassList;
      call.timeLimitMs = 10000;
      EngineRun run(call, entry);
      EXPECT_EQ(run->status, 200);
      // Two announced bytes come back as three, because the buffer's size counts the closing NUL.
      EXPECT_EQ(run->Bytes(), std::string("ok\0", 3));

      const bool proxied = proxy_.Log().find("GET http://" + origin + path) != std::string::npos;
      EXPECT_EQ(proxied, c.way == Way::ViaProxy) << proxy_.Log();
      if (c.way == Way::Direct) {
        EXPECT_EQ(peer.FirstRequest(), "GET " + path + " HTTP/1.0\r\nHost: " + origin +
                                           "\r\nAccept: */*\r\n" + kAgentLine + "\r\n");
      } else {
        // The proxy forwards the request line in origin form and keeps the engine's lines.
        EXPECT_EQ(peer.FirstRequest().rfind("GET " + path + " HTTP/1.0\r\n", 0), 0u)
            << peer.FirstRequest();
        EXPECT_NE(peer.FirstRequest().find(kAgentLine), std::string::npos);
      }
    }
}

// A raw peer in the proxy's place shows the exact bytes a proxy receives.
TEST_F(EngineProxy, AProxyReceivesTheAbsoluteUrlAndOnlyTheEnginesLines) {
  RawPeer fakeProxy({{kOk}});
  ASSERT_TRUE(fakeProxy.Start());
  // Nothing has to listen on port 9: the call connects to the proxy, and this port only shows up
  // in the request line and the Host line.
  EngineCall call{QStringLiteral("http://127.0.0.1:9/music/music_play.cgi?name=01.mp3")};
  call.proxyHost = QStringLiteral("127.0.0.1");
  call.proxyPort = fakeProxy.Port();
  call.useProxy = 1;
  call.verb = QStringLiteral("POST");
  call.userName = QStringLiteral("admin");
  // Present but empty, so the credentials are "admin:", which is YWRtaW46 in Base64. Leaving the
  // password absent would drop the Authorization line.
  call.password = QString();
  EngineRun run(call);
  EXPECT_EQ(run->status, 200);
  EXPECT_EQ(fakeProxy.FirstRequest(),
            "POST http://127.0.0.1:9/music/music_play.cgi?name=01.mp3 HTTP/1.0\r\n"
            "Host: 127.0.0.1:9\r\nAccept: */*\r\nAuthorization: Basic YWRtaW46\r\n" +
                kAgentLine + "\r\n");
}

TEST_F(EngineProxy, ADeadProxyIsAFailedSend) {
  // The origin is up and reachable, so an engine that fell back to a direct connection would be
  // counted here and would return 200.
  RawPeer peer({{kOk}});
  ASSERT_TRUE(peer.Start());
  EngineCall call{QStringLiteral("http://127.0.0.1:%1/").arg(peer.Port())};
  call.proxyHost = QStringLiteral("127.0.0.1");
  call.proxyPort = sonvelle::test::RefusingLoopbackPort();
  call.useProxy = 1;
  EngineRun run(call);
  EXPECT_EQ(run->status, http::kStatusSendFailed);
  EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(EngineProxy, DirectAccessIgnoresTheEnvironmentsProxy) {
  const std::string dead =
      "http://127.0.0.1:" + std::to_string(sonvelle::test::RefusingLoopbackPort());
  // The last argument of 1 replaces values that are already set. An engine that took its proxy
  // from any of these would run into the refusing port instead of reaching the peer.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
    setenv(name, dead.c_str(), 1);
  RawPeer peer({{kOk}});
  ASSERT_TRUE(peer.Start());
  EngineCall call{QStringLiteral("http://127.0.0.1:%1/env").arg(peer.Port())};
  EngineRun run(call);
  EXPECT_EQ(run->status, 200);
  EXPECT_EQ(peer.FirstRequest().rfind("GET /env HTTP/1.0\r\n", 0), 0u);
}

}  // namespace
