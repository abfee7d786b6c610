// SPDX-License-Identifier: MIT
// What sonvelle-cli says about odd input: a cameras file line too long for any host is named,
// not echoed; a cameras file that cannot be read says why; user and camera text never reaches
// the terminal as a raw control character; a music list that may be incomplete is said to be,
// and its JSON rows carry bidi characters only as escapes.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/cli/fleet/FleetRows.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CliRun.h"
#include "tests/support/RawPeer.h"

namespace {

using sonvelle::test::CliResult;
using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;
using sonvelle::test::RunCli;

class CliRoughEdgesTest : public ::testing::Test {
 protected:
  PrivateRegistry m_registry;
  MusicFiles m_files;
};

TEST_F(CliRoughEdgesTest, AnOverlongCamerasLineIsAUsageErrorThatNamesTheLine) {
  const struct {
    const char* label;
    QByteArray line;
    int exitCode;
  } cases[] = {
      // A megabyte-long "host" used to be tried as a name and printed four times.
      {"a megabyte", QByteArray(1024 * 1024, 'a'), 2},
      {"one past any HOST:PORT", QByteArray(253, 'h') + ":655350", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QString file = WriteFile(m_files.Folder(), QStringLiteral("cameras.txt"),
                                   "# shop\n127.0.0.1:1\n" + c.line + "\n");
    const CliResult r = RunCli({"stop", "--cameras", file, "--time-limit", "2"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.left(300).constData();
    EXPECT_TRUE(r.err.contains("line 3:")) << r.err.left(300).constData();
    EXPECT_TRUE(r.err.contains("253")) << r.err.left(300).constData();
    EXPECT_LT(r.err.size(), 400) << "the line was echoed";
    EXPECT_TRUE(r.out.isEmpty());
  }
}

TEST_F(CliRoughEdgesTest, ACamerasFileThatCannotBeReadSaysWhy) {
  const struct {
    const char* label;
    QString path;
    const char* why;  // the system's own words
  } cases[] = {
      {"missing", m_files.Folder() + QStringLiteral("/none.txt"), "No such file or directory"},
      {"a folder", m_files.Folder(), "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CliResult r = RunCli({"list", "--cameras", c.path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("cannot be read (" + QByteArray(c.why) + ")")) << r.err.constData();
  }
}

// Whatever the user typed or a file held is echoed escaped: no ESC, BEL or bidi override
// reaches the terminal raw, and the escape shows instead.
TEST_F(CliRoughEdgesTest, EchoedTextNeverCarriesARawControlCharacter) {
  const QString esc = QStringLiteral("\x1b[31mred\x07");
  const QString rlo = QString(QChar(0x202E));
  const QString cameras = WriteFile(m_files.Folder(), QStringLiteral("c.txt"), "127.0.0.1:1\n");
  const struct {
    const char* label;
    QStringList args;
  } cases[] = {
      {"bad URL of one camera", {"list", "--camera", esc + QStringLiteral("host")}},
      {"bad URL in a fleet", {"list", "--json", "--camera", QStringLiteral("h") + esc}},
      {"no host", {"list", "--camera", QStringLiteral(":1") + esc}},
      {"not HOST:PORT", {"list", "--camera", QStringLiteral("a/") + esc}},
      {"upload file",
       {"upload", "--camera", "127.0.0.1:1", "--slot", "1",
        m_files.Folder() + QStringLiteral("/") + esc + rlo + QStringLiteral(".mp3")}},
      {"cameras file", {"list", "--cameras", m_files.Folder() + QStringLiteral("/") + esc}},
      {"jobs", {"list", "--cameras", cameras, "--jobs", esc}},
      {"time limit", {"list", "--camera", "127.0.0.1:1", "--time-limit", esc}},
      {"proxy bypass",
       {"list", "--camera", "127.0.0.1:1", "--proxy", "127.0.0.1:9", "--proxy-bypass",
        QStringLiteral("a b") + esc}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CliResult r = RunCli(c.args);
    EXPECT_NE(r.exitCode, 0);
    const QByteArray both = r.out + r.err;
    EXPECT_FALSE(both.contains('\x1b')) << both.constData();
    EXPECT_FALSE(both.contains('\x07')) << both.constData();
    EXPECT_FALSE(both.contains(rlo.toUtf8())) << both.constData();
    EXPECT_TRUE(both.contains("\\x1b[31mred")) << both.constData();
  }
}

// A camera whose list answer has no Content-Length is read up to the cap, and one whose text
// holds a NUL byte hides the rest: the reading stays, and standard error says the list may be
// incomplete. A plain answer draws no such word.
TEST_F(CliRoughEdgesTest, AListThatMayBeIncompleteIsSaidToBe) {
  // The answer's head, with a Content-Length when announced.
  const auto reply = [](const std::string& body, bool announced) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n" +
           (announced ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : "") + "\r\n" +
           body;
  };
  std::string many;
  for (int i = 0; many.size() < 20000; ++i) many += "song-" + std::to_string(i) + ".mp3\n";
  const std::string nul = std::string("01.mp3\n") + '\0' + "02.mp3\n03.mp3\n";
  const struct {
    const char* label;
    std::string reply;
    const char* said;  // empty: no warning
    const char* firstLine;
  } cases[] = {
      {"capped", reply(many, false), "only its first 16384 bytes are read", "song-0.mp3"},
      {"NUL", reply(nul, true), "a NUL byte", "01.mp3"},
      {"NUL without a length", reply(nul, false), "a NUL byte", "01.mp3"},
      {"whole", reply("01.mp3\n02.mp3\n", true), "", "02.mp3"},
      {"whole without a length", reply("01.mp3\n02.mp3\n", false), "", "02.mp3"},
  };
  for (const auto& c : cases) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (json ? " json" : ""));
      PeerScript script;
      script.replyChunks = {c.reply};
      RawPeer peer(script);
      ASSERT_TRUE(peer.Start());
      const QString camera = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
      QStringList args{"list", "--camera", camera, "--time-limit", "5"};
      if (json) args << "--json";
      const CliResult r = RunCli(args);
      EXPECT_EQ(r.exitCode, 0) << r.err.constData();
      EXPECT_TRUE(r.out.contains(c.firstLine)) << r.out.left(200).constData();
      const bool warned = r.err.contains("may be incomplete");
      EXPECT_EQ(warned, *c.said != '\0') << r.err.constData();
      if (*c.said != '\0') {
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.constData();
        EXPECT_TRUE(r.err.contains(camera.toUtf8())) << r.err.constData();
      }
    }
  }
}

TEST_F(CliRoughEdgesTest, ListJsonEscapesBidiAndC1FromTheCamera) {
  const QString name = QStringLiteral("01") + QChar(0x202E) + QStringLiteral("3pm") +
                       QChar(0x0085) + QChar(0x2066) + QStringLiteral(".mp3");
  const std::string body = name.toStdString() + "\n";
  PeerScript script;
  script.replyChunks = {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body};
  RawPeer peer(script);
  ASSERT_TRUE(peer.Start());
  const CliResult r = RunCli({"list", "--camera", QStringLiteral("127.0.0.1:%1").arg(peer.Port()),
                              "--json", "--time-limit", "5"});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  for (const char* escape : {"\\u202e", "\\u0085", "\\u2066"})
    EXPECT_TRUE(r.out.contains(escape)) << escape << ' ' << r.out.constData();
  for (const char16_t code : {0x202E, 0x0085, 0x2066})
    EXPECT_FALSE(r.out.contains(QString(QChar(code)).toUtf8())) << int(code);
  QJsonParseError error{};
  const QJsonObject row = QJsonDocument::fromJson(r.out.trimmed(), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.constData();
  EXPECT_EQ(row["list"].toArray(), QJsonArray({name}));
}

}  // namespace
