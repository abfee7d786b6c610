// SPDX-License-Identifier: MIT
// A server that accepts and never answers: the time limit or the user's
// receive time-out, whichever comes first, ends the call, and the call
// returns only after its send thread has let go of the connection.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/http/engine/EngineCall.h"
#include "tests/platform/inet/PrivateReceiveTimeout.h"
#include "tests/support/RawPeer.h"

namespace {

using namespace std::chrono_literals;
using sonvelle::test::EngineCall;
using sonvelle::test::EngineRun;
using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;
using Clock = std::chrono::steady_clock;

struct LimitCase {
  const char* name;
  uint32_t receiveTimeoutMs;
  uint32_t timeLimitMs;
  int32_t status;
  std::chrono::milliseconds atLeast;
};

const LimitCase kLimitCases[] = {
    {"time limit first", 60000, 700, http::kStatusTimeLimit, 700ms},
    {"receive time-out first", 400, 20000, http::kStatusSendFailed, 400ms},
    {"receive time-out without a time limit", 400, http::kNoTimeLimit, http::kStatusSendFailed,
     400ms},
};

TEST(EngineTimeLimit, AHangingServerEndsTheCallAtTheFirstLimit) {
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.name);
    sonvelle::test::PrivateReceiveTimeout settings;
    ASSERT_TRUE(settings.Set(c.receiveTimeoutMs));
    PeerScript script;
    script.hang = true;
    RawPeer peer(script);
    ASSERT_TRUE(peer.Start());
    EngineCall call{QStringLiteral("http://127.0.0.1:%1/music/music_list.cgi").arg(peer.Port())};
    call.timeLimitMs = c.timeLimitMs;
    const auto start = Clock::now();
    EngineRun run(call);
    const auto took = Clock::now() - start;
    EXPECT_EQ(run->status, c.status);
    EXPECT_TRUE(run->OutputsUntouched());
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, 10s);
    EXPECT_EQ(peer.Connections(), 1);
    // The request was fully sent before the wait, and nothing holds the connection now.
    EXPECT_NE(peer.FirstRequest().find("\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(peer.WaitForClientClose(0, 3s));
  }
}

// The limit bounds the whole exchange: a body that comes after it is not
// waited for, however quickly its headers came.
TEST(EngineTimeLimit, ABodyAfterTheLimitIsNotWaitedFor) {
  sonvelle::test::PrivateReceiveTimeout settings;
  ASSERT_TRUE(settings.Set(60000));
  RawPeer peer({{"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n", "late"}, 3000ms});
  ASSERT_TRUE(peer.Start());
  EngineCall call{QStringLiteral("http://127.0.0.1:%1/").arg(peer.Port())};
  call.timeLimitMs = 300;
  EngineRun run(call);
  EXPECT_EQ(run->status, http::kStatusTimeLimit);
  EXPECT_TRUE(run->OutputsUntouched());
  EXPECT_TRUE(peer.WaitForClientClose(0, 3s));
}

TEST(EngineTimeLimit, AnAnswerWithinTheLimitIsNotCutShort) {
  sonvelle::test::PrivateReceiveTimeout settings;
  ASSERT_TRUE(settings.Set(60000));
  RawPeer peer({{"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n", "late"}, 300ms});
  ASSERT_TRUE(peer.Start());
  EngineCall call{QStringLiteral("http://127.0.0.1:%1/").arg(peer.Port())};
  call.timeLimitMs = 20000;
  EngineRun run(call);
  EXPECT_EQ(run->status, 200);
  EXPECT_EQ(run->Bytes(), std::string("late\0", 5));
}

}  // namespace
