// SPDX-License-Identifier: MIT
// What the engine makes of what a server answers, honest or hostile.
#include <gtest/gtest.h>

#include "tests/http/engine/EngineCall.h"
#include "tests/platform/inet/PrivateReceiveTimeout.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"

namespace {

using namespace std::chrono_literals;
using sonvelle::test::EngineCall;
using sonvelle::test::EngineRun;
using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;

// Plays scripted server replies to the engine and checks the status, whether the outputs were
// touched, and the bytes handed over. Each table row is a raw reply that a fresh peer sends on
// loopback; the main test runs the whole table without and then with a time limit and expects the
// same results. The long bodies are a repeating alphabet, so lost or shifted bytes show up in the
// comparison. The last test has no server at all.
std::string Letters(size_t n) {
  std::string text(n, '\0');
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

// The size is that of the whole expected buffer, NUL included. For "hello" and 16385 the result is
// the five letters and 16380 zero bytes, as the engine's buffer has its full size even when less
// arrives.
std::string ZeroPadded(const std::string& bytes, size_t size) {
  std::string padded = bytes;
  padded.resize(size, '\0');
  return padded;
}

struct ReplyCase {
  const char* name;
  PeerScript script;
  int32_t status;
  // When true, the bytes of the row are not compared and stay empty.
  bool untouched;     // bodySizeOut and bodyOut left alone
  // A literal needs its length spelled out, as in std::string("hello\0", 6); without it the text
  // would end before the NUL.
  std::string bytes;  // the whole handed-over buffer, its NUL included
};

PeerScript Say(std::string reply) { return PeerScript{{std::move(reply)}}; }

// Only 200 and 202 hand over a body, and only a non-empty one. Replies whose status line, header
// end or Content-Length cannot be used give 444; an announced body that is too large or falls
// short gives kStatusSendFailed. Without a length the buffer is 16384 bytes plus the NUL, so 20000
// letters are cut to 16384. 64 MiB is 67108864: exactly that is still tried and fails for want of
// bytes, more is refused. A length text of ten characters counts as absent, hence 16385 and not 6
// for 0000000005.
const ReplyCase kReplyCases[] = {
    {"200 with its body", Say("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"), 200, false,
     std::string("hello\0", 6)},
    {"202 is handled like 200", Say("HTTP/1.1 202 Accepted\r\nContent-Length: 3\r\n\r\nabc"), 202,
     false, std::string("abc\0", 4)},
    {"an interim 100 block is skipped",
     Say("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), 200, false,
     std::string("ok\0", 3)},
    {"204 unchanged", Say("HTTP/1.0 204 No Content\r\n\r\n"), 204, true, ""},
    {"301 unchanged, its body not read",
     Say("HTTP/1.0 301 Moved\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 4\r\n\r\nmove"),
     301, true, ""},
    {"404 unchanged", Say("HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnone"), 404, true,
     ""},
    {"500 unchanged", Say("HTTP/1.0 500 Oops\r\nContent-Length: 4\r\n\r\nfail"), 500, true, ""},
    {"no status line at all", Say("hello there\r\n\r\n"), 444, true, ""},
    {"a status line without a number", Say("HTTP/1.0 OK\r\nContent-Length: 2\r\n\r\nok"), 444, true,
     ""},
    {"a status of four digits", Say("HTTP/1.1 2010 OK\r\nContent-Length: 2\r\n\r\nok"), 444, true,
     ""},
    {"a status too long for any number",
     Say("HTTP/1.1 99999999999999999999 OK\r\nContent-Length: 2\r\n\r\nok"), 444, true, ""},
    {"a status of two digits", Say("HTTP/1.1 20 OK\r\nContent-Length: 2\r\n\r\nok"), 444, true, ""},
    {"headers that never end", Say("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n"), 444, true, ""},
    {"hang-up before a byte", PeerScript{{}, 0ms, false, true}, 444, true, ""},
    {"no Content-Length takes at most 16384 bytes", Say("HTTP/1.0 200 OK\r\n\r\n" + Letters(20000)),
     200, false, ZeroPadded(Letters(16384), 16385)},
    {"no Content-Length and a short body", Say("HTTP/1.0 200 OK\r\n\r\n0123456789"), 200, false,
     ZeroPadded("0123456789", 16385)},
    {"Content-Length 0 hands nothing over", Say("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"),
     200, true, ""},
    {"a negative Content-Length is refused as a broken reply",
     Say("HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nhello"), 444, true, ""},
    {"a Content-Length that is no number",
     Say("HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\nhello"), 444, true, ""},
    {"a Content-Length past 64 MiB is not believed, and is no success",
     Say("HTTP/1.0 200 OK\r\nContent-Length: 999999999\r\n\r\nhello"), http::kStatusSendFailed,
     true, ""},
    {"a Content-Length of exactly 64 MiB is still read (and found short)",
     Say("HTTP/1.0 200 OK\r\nContent-Length: 67108864\r\n\r\nhello"), http::kStatusSendFailed, true,
     ""},
    {"a body shorter than announced is a failed read",
     Say("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc"), http::kStatusSendFailed, true, ""},
    {"a Content-Length text of ten characters counts as absent",
     Say("HTTP/1.0 200 OK\r\nContent-Length: 0000000005\r\n\r\nhello"), 200, false,
     ZeroPadded("hello", 16385)},
    {"an announced empty body with bytes nobody asked for",
     Say("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\nextra"), 200, true, ""},
    {"a body far larger than one read",
     Say("HTTP/1.0 200 OK\r\nContent-Length: 1048576\r\n\r\n" + Letters(1048576)), 200, false,
     ZeroPadded(Letters(1048576), 1048577)},
    {"the body in several writes with pauses",
     PeerScript{{"HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\nfir", "st ", "second", ""}, 200ms},
     200, false, std::string("first second\0", 13)},
};

class EngineReply : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(settings_.Ready()); }
  sonvelle::test::PrivateReceiveTimeout settings_;
};

TEST_F(EngineReply, StatusAndBodyAsTheServerSentThem) {
  // A call with a limit sends on a thread of its own, so each row covers both ways of sending. Ten
  // seconds leave ample room for the row that pauses 200 ms between writes.
  for (uint32_t limit : {http::kNoTimeLimit, 10000u}) {
    for (const ReplyCase& c : kReplyCases) {
      SCOPED_TRACE(std::string(c.name) + (limit == http::kNoTimeLimit ? "" : " (with time limit)"));
      RawPeer peer(c.script);
      ASSERT_TRUE(peer.Start());
      EngineCall call{QStringLiteral("http://127.0.0.1:%1/r").arg(peer.Port())};
      call.timeLimitMs = limit;
      EngineRun run(call);
      EXPECT_EQ(run->status, c.status);
      EXPECT_EQ(run->OutputsUntouched(), c.untouched);
      if (!c.untouched) {
        // If nothing was handed over, the size is still kUntouchedSize and Bytes() is empty, so
        // the checks below fail without reading the marker buffer.
        EXPECT_EQ(run->bodySize, static_cast<int32_t>(c.bytes.size()));
        // EXPECT_EQ would print both strings on a mismatch, more than a million bytes each in the
        // largest row; this form prints the first 60.
        EXPECT_TRUE(run->Bytes() == c.bytes) << run->Bytes().substr(0, 60);
      }
    }
  }
}

TEST_F(EngineReply, NobodyListeningIsAFailedSend) {
  // The outputs must keep their markers here too, since no reply ever came to fill them.
  EngineCall call{
      QStringLiteral("http://127.0.0.1:%1/").arg(sonvelle::test::RefusingLoopbackPort())};
  EngineRun run(call);
  EXPECT_EQ(run->status, http::kStatusSendFailed);
  EXPECT_TRUE(run->OutputsUntouched());
}

}  // namespace
