// SPDX-License-Identifier: MIT
// sonvelle-cli list against a camera whose list reply carries terminal controls and
// bytes that are not UTF-8: one output line per line of the reply, each shown as data.
#include <gtest/gtest.h>

#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CliRun.h"
#include "tests/support/RawPeer.h"

using sonvelle::test::CliResult;
using sonvelle::test::RunCli;

namespace {

std::string Reply(const std::string& body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(CliListHostile, ListLinesAreShownAsData) {
  struct Case {
    const char* what;
    std::string body;
    QByteArray out;
  };
  const Case cases[] = {
      {"plain LF lines", "01.mp3\n02.mp3\n", "01.mp3\n02.mp3\n"},
      {"CR LF lines, last without end", "01.mp3\r\n02.mp3", "01.mp3\n02.mp3\n"},
      {"window title and clear screen", "\x1b]0;owned\x07\n03.mp3\x1b[2J\x1b[H\n",
       "\\x1b]0;owned\\x07\n03.mp3\\x1b[2J\\x1b[H\n"},
      {"lone CR overwriting a line", "01.mp3\rgone.mp3\n", "01.mp3\\rgone.mp3\n"},
      {"C1 and bidi controls",
       "a\xc2\x9b"
       "b\xe2\x80\xae"
       "c\n",
       "a\\u009bb\\u202ec\n"},
      {"Latin-1 byte", "Caf\xe9.mp3\n", "Caf\xc3\xa9.mp3\n"},
  };
  for (const Case& c : cases) {
    PrivateRegistry registry;
    sonvelle::test::RawPeer peer({{Reply(c.body)}});
    ASSERT_TRUE(peer.Start());
    const CliResult r =
        RunCli({"list", "--camera", QStringLiteral("127.0.0.1:%1").arg(peer.Port())});
    EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err.constData();
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

}  // namespace
