// SPDX-License-Identifier: MIT
// Hostile bodies: the caller's time limit bounds the body read as it bounds the
// send, a body that ends before its Content-Length is a failure, and a control
// abandons a request from another thread. Each case names why it failed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/http/engine/EngineCall.h"
#include "tests/platform/inet/PrivateReceiveTimeout.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"

namespace {

using namespace std::chrono_literals;
using http::RequestCause;
using sonvelle::test::EngineCall;
using sonvelle::test::EngineRun;
using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;

// Sends single requests through the HTTP engine to a scripted loopback peer and checks the status,
// the cause and whether the caller's outputs were touched. A script is a list of reply chunks plus
// the way the connection ends. The tests with a peer set the private receive time-out far above
// the time a case should need, start the peer, and only then build the call, because the URL needs
// the peer's port. The control attached to the call gives the cause once EngineRun is done, and
// can also cancel the request from another thread.
PeerScript Drip(const std::string& head, int bytes, std::chrono::milliseconds pause) {
  PeerScript script;
  script.replyChunks.push_back(head);
  // One chunk per byte, so the pause falls between single bytes: 100 bytes at 200 ms would take
  // about 20 seconds, far past a limit of 1500 ms.
  for (int i = 0; i < bytes; ++i) script.replyChunks.push_back("x");
  script.pause = pause;
  return script;
}

// The chunks go out first, then end decides what the client meets: a close, a reset or silence.
PeerScript Reply(std::vector<std::string> chunks, PeerScript::End end) {
  PeerScript script;
  script.replyChunks = std::move(chunks);
  script.end = end;
  return script;
}

// A peer script and how the request against it has to end.
struct BodyCase {
  const char* name;
  PeerScript script;
  uint32_t timeLimitMs;
  int32_t status;
  RequestCause cause;
  // A reset may overtake bytes the client has not read yet.
  RequestCause orCause = cause;
};

TEST(EngineBodyLimit, HostileBodiesFailWithTheirCauseAndLeaveTheOutputsAlone) {
  // Promises 100 bytes, so the cases that send ten digits after it stop 90 short.
  const std::string announced100 = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n";
  const BodyCase cases[] = {
      // One byte every 200 ms never stalls long enough for the receive time-out.
      {"dripped body past the time limit", Drip(announced100, 100, 200ms), 1500,
       http::kStatusTimeLimit, RequestCause::NoAnswer},
      {"silence after the headers", Reply({announced100}, PeerScript::End::Stall), 1000,
       http::kStatusTimeLimit, RequestCause::NoAnswer},
      {"silence after part of the body",
       Reply({announced100, "0123456789"}, PeerScript::End::Stall), 1000, http::kStatusTimeLimit,
       RequestCause::NoAnswer},
      {"body cut short", Reply({announced100, "0123456789"}, PeerScript::End::Close), 20000,
       http::kStatusSendFailed, RequestCause::CutShort},
      {"body cut short without a time limit",
       Reply({announced100, "0123456789"}, PeerScript::End::Close), http::kNoTimeLimit,
       http::kStatusSendFailed, RequestCause::CutShort},
      {"connection reset in the body", Reply({announced100, "0123456789"}, PeerScript::End::Reset),
       20000, http::kStatusSendFailed, RequestCause::CutShort, RequestCause::Dropped},
      {"a body announced past 64 MiB",
       Reply({"HTTP/1.0 200 OK\r\nContent-Length: 999999999\r\n\r\n", "01.mp3\n"},
             PeerScript::End::Close),
       20000, http::kStatusSendFailed, RequestCause::TooLarge},
      {"connection reset before any answer", Reply({}, PeerScript::End::Reset), 20000,
       http::kStatusSendFailed, RequestCause::Dropped},
      {"not HTTP", Reply({"SSH-2.0-hello\r\n\r\n"}, PeerScript::End::Close), 20000,
       http::kStatusSendFailed, RequestCause::NotHttp},
      {"the camera's status", Reply({"HTTP/1.0 401 Unauthorized\r\n\r\n"}, PeerScript::End::Close),
       20000, 401, RequestCause::Status},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    sonvelle::test::PrivateReceiveTimeout settings;
    // Longer than the largest limit in the table, 20 seconds, so a request that ends in time was
    // not ended by the receive time-out.
    ASSERT_TRUE(settings.Set(60000));
    RawPeer peer(c.script);
    ASSERT_TRUE(peer.Start());
    EngineCall call{QStringLiteral("http://127.0.0.1:%1/list").arg(peer.Port())};
    call.timeLimitMs = c.timeLimitMs;
    // Declared before the run because the call holds a pointer to it, and read afterwards, since
    // several cases share one status and differ only in cause.
    http::RequestControl control;
    call.control = &control;
    EngineRun run(call);
    EXPECT_EQ(run->status, c.status);
    // Holds even where ten bytes of the body had arrived: part of a body is not handed to the
    // caller.
    EXPECT_TRUE(run->OutputsUntouched());
    // orCause defaults to cause, so this is a single comparison except for the reset in the body,
    // which may show as CutShort or Dropped.
    EXPECT_TRUE(control.LastCause() == c.cause || control.LastCause() == c.orCause)
        << int(control.LastCause());
    // A silent peer only learns of the close by reading it.
    if (c.script.end == PeerScript::End::Stall) {
      EXPECT_TRUE(peer.WaitForClientClose(0, 5s)) << "the connection was left open";
    }
  }
}

// The counterpart to the failures above: the body comes in two pieces, once with a length and once
// ended by the close, and has to arrive joined.
TEST(EngineBodyLimit, WholeBodiesStillArrive) {
  const BodyCase cases[] = {
      {"announced body",
       Reply({"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n", "ab", "cd"}, PeerScript::End::Close),
       20000, 200, RequestCause::None},
      {"unannounced body read to its end",
       Reply({"HTTP/1.0 200 OK\r\n\r\n", "ab", "cd"}, PeerScript::End::Close), 20000, 200,
       RequestCause::None},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    sonvelle::test::PrivateReceiveTimeout settings;
    ASSERT_TRUE(settings.Set(60000));
    RawPeer peer(c.script);
    ASSERT_TRUE(peer.Start());
    EngineCall call{QStringLiteral("http://127.0.0.1:%1/list").arg(peer.Port())};
    call.timeLimitMs = c.timeLimitMs;
    http::RequestControl control;
    call.control = &control;
    EngineRun run(call);
    EXPECT_EQ(run->status, 200);
    // Fatal, because the next line reads four bytes from the body and needs the engine to have set
    // it.
    ASSERT_FALSE(run->OutputsUntouched());
    EXPECT_EQ(std::string(run->body, 4), "abcd");
    EXPECT_EQ(control.LastCause(), RequestCause::None);
  }
}

// Cancel from another thread abandons the request in either phase, at once and
// long before the time limit, and a cancelled control sends nothing more.
TEST(EngineBodyLimit, CancelAbandonsTheRequestInFlight) {
  struct CancelCase {
    const char* name;
    PeerScript script;
  };
  // This peer takes the connection and sends no reply, which holds the engine in its wait for the
  // headers.
  PeerScript hang;
  hang.hang = true;
  const CancelCase cases[] = {
      {"waiting for the headers", hang},
      {"waiting for the body",
       Reply({"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n"}, PeerScript::End::Stall)},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    sonvelle::test::PrivateReceiveTimeout settings;
    // This and the call's own limit are both ten minutes, so a run that ends promptly was ended by
    // Cancel.
    ASSERT_TRUE(settings.Set(600000));
    RawPeer peer(c.script);
    ASSERT_TRUE(peer.Start());
    EngineCall call{QStringLiteral("http://127.0.0.1:%1/list").arg(peer.Port())};
    call.timeLimitMs = 600000;
    http::RequestControl control;
    call.control = &control;
    // EngineRun blocks this thread, so the cancel has to come from another. If no connection shows
    // up within 10 seconds it cancels all the same, and the test does not sit out the ten minutes.
    std::thread canceller([&] {
      if (peer.WaitForConnections(1, 10s)) {
        // The request is in; give the engine the moment to reach its wait.
        std::this_thread::sleep_for(200ms);
      }
      control.Cancel();
    });
    EngineRun run(call);
    // The thread uses peer and control by reference and must be finished before they go out of
    // scope; destroying a thread that was not joined would end the program.
    canceller.join();
    // A cancelled request has the same status as one that ran out of time; only the cause tells
    // them apart.
    EXPECT_EQ(run->status, http::kStatusTimeLimit);
    EXPECT_TRUE(run->OutputsUntouched());
    EXPECT_EQ(control.LastCause(), RequestCause::Cancelled);
    EXPECT_TRUE(peer.WaitForClientClose(0, 5s));

    // Uses the same call, and with it the control that is already cancelled. The connection count
    // staying at 1 shows that the engine gave up before it connected.
    EngineRun again(call);
    EXPECT_EQ(again->status, http::kStatusTimeLimit);
    EXPECT_EQ(peer.Connections(), 1) << "a cancelled control sent another request";
  }
}

// No peer here, just a loopback port that refuses connections. The status is the one a dropped
// connection gives too, so the cause has to name the refusal.
TEST(EngineBodyLimit, NamesAConnectionNobodyAccepts) {
  EngineCall call{
      QStringLiteral("http://127.0.0.1:%1/list").arg(sonvelle::test::RefusingLoopbackPort())};
  call.timeLimitMs = 20000;
  http::RequestControl control;
  call.control = &control;
  EngineRun run(call);
  EXPECT_EQ(run->status, http::kStatusSendFailed);
  EXPECT_EQ(control.LastCause(), RequestCause::Refused);
}

}  // namespace
