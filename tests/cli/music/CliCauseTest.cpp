// SPDX-License-Identifier: MIT
// sonvelle-cli names why a request failed, against raw peers that refuse,
// reset, answer something that is not HTTP, ask for credentials, cut the body
// short, drip it or fall silent; none of them counts as success.
#include <gtest/gtest.h>

#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CliRun.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"

using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;

using sonvelle::test::CliResult;
using sonvelle::test::RunCli;

namespace {

// Scripts a peer that sends the chunks and then ends the connection as told. An empty list gives a
// peer that ends without sending a byte, as the reset case needs.
PeerScript CauseReply(std::vector<std::string> chunks,
                      PeerScript::End end = PeerScript::End::Close) {
  PeerScript script;
  script.replyChunks = std::move(chunks);
  script.end = end;
  return script;
}

TEST(CliCauseTest, EachFailureIsNamed) {
  PrivateRegistry registry;
  // Promises 100 bytes of body, so a peer that sends fewer leaves the answer unfinished.
  const std::string announced = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n";
  PeerScript drip = CauseReply({announced});
  for (int i = 0; i < 100; ++i) drip.replyChunks.push_back("x");
  // At one byte a second the body would need well over a minute, yet data keeps arriving. Only a
  // limit on the whole request, not one restarted by each byte, ends this run at 2 s.
  drip.pause = std::chrono::milliseconds(1000);
  struct Case {
    const char* name;
    PeerScript script;
    const char* says;
  };
  // The two body cases differ in what gives them away: one sends 7 of 100 announced bytes and
  // closes, while the other announces 999999999 bytes, above the 67108864 of 64 MiB.
  const Case cases[] = {
      {"dripped at a byte a second", drip, "the time limit passed (2 s)"},
      {"silence after the headers", CauseReply({announced}, PeerScript::End::Stall),
       "the time limit passed (2 s)"},
      {"body cut short", CauseReply({announced, "01.mp3\n"}), "was cut short"},
      {"a body announced past 64 MiB",
       CauseReply({"HTTP/1.0 200 OK\r\nContent-Length: 999999999\r\n\r\n01.mp3\n"}),
       "announced a body of over 64 MiB"},
      {"reset", CauseReply({}, PeerScript::End::Reset), "was reset or dropped"},
      {"not HTTP", CauseReply({"SSH-2.0-hello\r\n\r\n"}), "is not HTTP"},
      {"credentials", CauseReply({"HTTP/1.0 401 Unauthorized\r\n\r\n"}),
       "status 401: it wants credentials, which music requests do not carry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer peer(c.script);
    ASSERT_TRUE(peer.Start());
    const CliResult r = RunCli(
        {"list", "--camera", QStringLiteral("127.0.0.1:%1").arg(peer.Port()), "--time-limit", "2"});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    // Two peers do send "01.mp3", so this also shows that a partial list is not printed as if it
    // were the answer.
    EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
  }
}

TEST(CliCauseTest, ARefusedConnectionSaysSo) {
  PrivateRegistry registry;
  const CliResult r = RunCli(
      {"play", "--camera",
       QStringLiteral("127.0.0.1:%1").arg(sonvelle::test::RefusingLoopbackPort()), "--slot", "1"});
  EXPECT_EQ(r.exitCode, 1);
  // Matched only up to the colon, since the port is picked at run time.
  EXPECT_TRUE(r.err.contains("no connection to 127.0.0.1:")) << r.err.constData();
  EXPECT_TRUE(r.err.contains("connection refused")) << r.err.constData();
}

}  // namespace
