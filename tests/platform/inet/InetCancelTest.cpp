// SPDX-License-Identifier: MIT
// Waits that must end: a close from another thread, and a peer that stops
// sending for longer than the user's receive time-out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/inet.h"
#include "tests/platform/inet/InetChain.h"
#include "tests/platform/inet/PrivateReceiveTimeout.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"

namespace {

using namespace platform::inet;
using namespace std::chrono_literals;
using sonvelle::test::InetChain;
using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;
using Clock = std::chrono::steady_clock;

// What a call returned and the error read right after it on the same thread, so that a background
// call can hand both to the test through its future.
struct Outcome {
  bool ok;
  uint32_t error;
};

class InetCancel : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on with a
    // time-out it did not choose.
    ASSERT_TRUE(settings_.Ready());
    // Long enough that only a close can end the waits below.
    ASSERT_TRUE(settings_.Set(60000));
  }
  sonvelle::test::PrivateReceiveTimeout settings_;
};

// The peer takes the connection and never answers, so the send hangs waiting for a reply until the
// handles are closed.
TEST_F(InetCancel, ClosingFromAnotherThreadEndsABlockedSend) {
  PeerScript script;
  script.hang = true;
  RawPeer peer(script);
  ASSERT_TRUE(peer.Start());
  InetChain chain(peer.Port(), QStringLiteral("GET"), QStringLiteral("/"));
  ASSERT_NE(chain.request, nullptr);
  // The async policy matters: a deferred call would start only at get(), and wait_for would never
  // see it running.
  auto send = std::async(std::launch::async, [&] {
    const bool ok = HttpSendRequest(chain.request, nullptr, nullptr, 0);
    return Outcome{ok, LastError()};
  });
  // Once the peer has the connection, the close below meets a send under way and not one that has
  // yet to connect.
  ASSERT_TRUE(peer.WaitForConnections(1, 5s));
  ASSERT_EQ(send.wait_for(300ms), std::future_status::timeout) << "send did not block";
  const auto closedAt = Clock::now();
  chain.CloseAll();
  ASSERT_EQ(send.wait_for(5s), std::future_status::ready);
  // Two seconds are far below the 60-second time-out, so an end within them must come from the
  // close.
  EXPECT_LT(Clock::now() - closedAt, 2s);
  const Outcome outcome = send.get();
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, ErrorOperationCancelled);
  EXPECT_TRUE(peer.WaitForClientClose(0, 5s)) << "the connection was left open";
}

TEST_F(InetCancel, ClosingFromAnotherThreadEndsABlockedRead) {
  PeerScript script;
  // The header promises 100 bytes but only the 5 of "first" come with it; the next chunk is held
  // back for 60 seconds.
  script.replyChunks = {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nfirst", "never seen"};
  script.pause = 60s;
  RawPeer peer(script);
  ASSERT_TRUE(peer.Start());
  InetChain chain(peer.Port(), QStringLiteral("GET"), QStringLiteral("/"));
  ASSERT_TRUE(HttpSendRequest(chain.request, nullptr, nullptr, 0));
  char buffer[100] = {};
  uint32_t count = 0;
  // The read hands over the 5 bytes that are there instead of waiting for a full buffer.
  ASSERT_TRUE(InternetReadFile(chain.request, buffer, sizeof buffer, &count));
  EXPECT_EQ(std::string(buffer, count), "first");
  // With 95 bytes still due, this read can neither return data nor report the end, so it has to
  // wait.
  auto read = std::async(std::launch::async, [&] {
    uint32_t more = 0;
    const bool ok = InternetReadFile(chain.request, buffer, sizeof buffer, &more);
    return Outcome{ok, LastError()};
  });
  ASSERT_EQ(read.wait_for(300ms), std::future_status::timeout) << "read did not block";
  chain.CloseAll();
  ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
  const Outcome outcome = read.get();
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, ErrorOperationCancelled);
}

TEST_F(InetCancel, APeerSilentPastTheReceiveTimeOutFailsTheWait) {
  // Replaces the fixture's 60 seconds with 400 milliseconds, since here the time-out itself must
  // end the wait.
  ASSERT_TRUE(settings_.Set(400));
  struct Case {
    const char* name;
    PeerScript script;
    bool sendSucceeds;
  };
  // The two peers fall silent at different points. Without any reply the send itself times out;
  // with the header received the send succeeds, and the time-out falls on the read after "abc".
  PeerScript silent;
  silent.hang = true;
  PeerScript stalledBody;
  stalledBody.replyChunks = {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", "rest"};
  stalledBody.pause = 30s;
  const Case cases[] = {{"no reply at all", silent, false},
                        {"body stops half-way", stalledBody, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer peer(c.script);
    ASSERT_TRUE(peer.Start());
    InetChain chain(peer.Port(), QStringLiteral("GET"), QStringLiteral("/"));
    // Started before the send, so the measured time covers the silent spell in either case.
    const auto start = Clock::now();
    ASSERT_EQ(HttpSendRequest(chain.request, nullptr, nullptr, 0), c.sendSucceeds);
    char buffer[16] = {};
    uint32_t count = 0;
    if (c.sendSucceeds) {
      ASSERT_TRUE(InternetReadFile(chain.request, buffer, sizeof buffer, &count));
      EXPECT_EQ(std::string(buffer, count), "abc");
      EXPECT_FALSE(InternetReadFile(chain.request, buffer, sizeof buffer, &count));
    }
    const auto waited = Clock::now() - start;
    EXPECT_EQ(LastError(), ErrorTimeout);
    // The lower bound shows that the wait was not cut short. The upper one is below the stalled
    // peer's 30-second pause, so the read cannot have ended because the rest arrived.
    EXPECT_GE(waited, 400ms);
    EXPECT_LT(waited, 10s);
  }
}

// Tells two failures apart by their error: a peer that takes the connection and closes it without
// a byte, and a port where the connection itself is refused.
TEST_F(InetCancel, APeerThatRefusesOrHangsUpFailsTheSend) {
  PeerScript hangUp;
  hangUp.closeWithoutReply = true;
  RawPeer peer(hangUp);
  ASSERT_TRUE(peer.Start());
  InetChain chain(peer.Port(), QStringLiteral("GET"), QStringLiteral("/"));
  EXPECT_FALSE(HttpSendRequest(chain.request, nullptr, nullptr, 0));
  EXPECT_EQ(LastError(), ErrorConnectionAborted);

  InetChain nobody(sonvelle::test::RefusingLoopbackPort(), QStringLiteral("GET"),
                   QStringLiteral("/"));
  EXPECT_FALSE(HttpSendRequest(nobody.request, nullptr, nullptr, 0));
  EXPECT_EQ(LastError(), ErrorCannotConnect);
}

}  // namespace
