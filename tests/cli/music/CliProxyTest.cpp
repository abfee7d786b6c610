// SPDX-License-Identifier: MIT
// sonvelle-cli's proxy options against a real tinyproxy and the simulated camera, all on
// loopback: the proxy's log tells which requests went through it.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"
#include "tests/support/TinyProxy.h"

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;
using sonvelle::test::TinyProxy;

namespace {

// Every proxy variable is cleared unless a case sets it, whatever the test's own environment.
const QStringList kNoProxyEnvironment = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                         "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// The bare names that clear variables come first and the case's NAME=value entries after them, so
// http_proxy=... follows the entry that clears http_proxy. Each run is bounded at 30 seconds.
CliRunOptions WithEnvironment(const QStringList& set) {
  CliRunOptions options;
  options.env = kNoProxyEnvironment + set;
  options.timeoutMs = 30000;
  return options;
}

// Each test gets its own camera and its own proxy, so the proxy log starts anew and holds nothing
// from other tests. The one camera is addressed in two ways, by number and as localhost; the log
// keeps the spelling used, which lets Proxied count the two apart.
class CliProxyTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs without both the
  // camera and the proxy.
  void SetUp() override {
    ASSERT_TRUE(m_sim.Started()) << m_sim.Error();
    std::string error;
    ASSERT_TRUE(m_proxy.Start(&error)) << error;
  }
  QString Proxy() const { return QString::fromStdString(m_proxy.Address()); }
  QString ByAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_sim.Port()); }
  QString ByName() const { return QStringLiteral("localhost:%1").arg(m_sim.Port()); }
  // How many requests for this camera the proxy has logged.
  int Proxied(const QString& camera) const {
    // The log is read once, so the whole count comes from one state of it.
    const std::string log = m_proxy.Log();
    // A request sent through an HTTP proxy carries the full URL, which is what is searched for.
    // The closing slash ends the port: without it, port 5000 would also match a request to port
    // 50001.
    const std::string needle = "http://" + camera.toStdString() + "/";
    int count = 0;
    // Searching on from at + 1 steps past the match just counted; starting at the same place again
    // would never end.
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
      ++count;
    return count;
  }

  PrivateRegistry m_registry;
  MusicFiles m_files;
  CamSimProcess m_sim;
  TinyProxy m_proxy;
};

TEST_F(CliProxyTest, RequestsGoThroughTheProxyOrAroundItAsAsked) {
  const QByteArray song = QByteArray("ID3") + PatternBytes(3000, 6);
  const QString path = m_files.Write(QStringLiteral("song.mp3"), song);
  struct Case {
    const char* name;
    QStringList args;  // after the command: the camera and the proxy options
    QString camera;
    QStringList env;
    bool viaProxy;
  };
  const QString address = ByAddress();
  const QString name = ByName();
  const QString proxy = Proxy();
  const Case cases[] = {
      {"upload through the proxy",
       {"upload", "--camera", address, "--slot", "1", path, "--proxy", proxy},
       address,
       {},
       true},
      {"list through the proxy",
       {"list", "--camera", address, "--proxy=" + proxy},
       address,
       {},
       true},
      {"play through the proxy, named as a URL",
       {"play", "--camera", address, "--slot", "1", "--proxy", "http://" + proxy + "/"},
       address,
       {},
       true},
      {"stop through the proxy",
       {"stop", "--camera", address, "--proxy", proxy},
       address,
       {},
       true},
      {"the camera's name in the bypass list",
       {"list", "--camera", name, "--proxy", proxy, "--proxy-bypass", "10.*;local*"},
       name,
       {},
       false},
      {"a bypass list that does not name the camera",
       {"list", "--camera", name, "--proxy", proxy, "--proxy-bypass=10.*;cam.example"},
       name,
       {},
       true},
      {"an address on the loopback subnet with --bypass-local",
       {"list", "--camera", address, "--proxy", proxy, "--bypass-local"},
       address,
       {},
       false},
      {"a name is not resolved for --bypass-local",
       {"list", "--camera", name, "--proxy", proxy, "--bypass-local"},
       name,
       {},
       true},
      {"--proxy env takes http_proxy",
       {"list", "--camera", address, "--proxy", "env"},
       address,
       {"http_proxy=http://" + proxy},
       true},
      {"--proxy env takes HTTP_PROXY",
       {"list", "--camera", address, "--proxy", "env"},
       address,
       {"HTTP_PROXY=" + proxy},
       true},
      {"no_proxy names the camera",
       {"list", "--camera", name, "--proxy", "env"},
       name,
       {"http_proxy=http://" + proxy, "no_proxy=example.org,localhost"},
       false},
      {"NO_PROXY holds the camera's range",
       {"list", "--camera", address, "--proxy", "env"},
       address,
       {"http_proxy=http://" + proxy, "NO_PROXY=.example.org 127.0.0.0/8"},
       false},
      {"no_proxy that does not name the camera",
       {"list", "--camera", address, "--proxy", "env"},
       address,
       {"http_proxy=http://" + proxy, "no_proxy=.example.org,10.0.0.0/8"},
       true},
      {"the environment's proxy is not used unasked",
       {"list", "--camera", address},
       address,
       {"http_proxy=http://" + proxy, "HTTP_PROXY=http://" + proxy},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log grows over the rows, and many of them use the same camera spelling, so only growth
    // during this run counts.
    const int before = Proxied(c.camera);
    const CliResult r = RunCli(c.args, WithEnvironment(c.env));
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Any growth counts as going through the proxy, so the check does not depend on how many
    // requests a command makes. The exit status above covers the direct rows, which must still
    // reach the camera.
    EXPECT_EQ(Proxied(c.camera) > before, c.viaProxy) << m_proxy.Log();
  }
  // The upload row went through the proxy, so this shows that the body came out whole at the other
  // end.
  EXPECT_TRUE(ReadWhole(QString::fromStdString(m_sim.StorageDir()) + "/01.mp3") == song);
  // One row uploads, so a second request would mean that the file was sent again.
  EXPECT_EQ(m_sim.Status()[QStringLiteral("requests")].toObject()[QStringLiteral("upload")].toInt(),
            1);
}

// In a set, each camera's own host decides whether it goes around the proxy.
TEST_F(CliProxyTest, EachCameraOfASetIsBypassedByItsOwnHost) {
  const QString address = ByAddress();
  const QString name = ByName();
  for (const QStringList& order : {QStringList{address, name}, QStringList{name, address}}) {
    SCOPED_TRACE(order.join(u' ').toStdString());
    const int viaAddress = Proxied(address);
    const int viaName = Proxied(name);
    const CliResult r = RunCli({"list", "--camera", order[0], "--camera", order[1], "--json",
                                "--proxy", Proxy(), "--proxy-bypass", "local*"},
                               WithEnvironment({}));
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // With --json each camera takes one output line, hence two line ends for two cameras.
    EXPECT_EQ(r.out.count('\n'), 2) << r.out.constData();
    // A list for one camera is one proxied request, so the count must rise by exactly one, while
    // the count for the bypassed name stays as it was.
    EXPECT_EQ(Proxied(address), viaAddress + 1) << m_proxy.Log();
    EXPECT_EQ(Proxied(name), viaName) << m_proxy.Log();
  }
}

TEST_F(CliProxyTest, ProxyArgumentsThatCannotBeUsedAreRefused) {
  struct Case {
    QStringList args;
    QStringList env;
    const char* says;
  };
  const QString proxy = Proxy();
  // The secret comes in by three routes: as a separate value, joined with an equals sign, and
  // through the environment. The other rows cover a bad scheme, port or host, repeated options,
  // and bypass options that lack a proxy or are malformed.
  const Case cases[] = {
      {{"--proxy", "alice:s3cret@" + proxy}, {}, "a proxy with credentials"},
      {{"--proxy=alice:s3cret@" + proxy}, {}, "no secret goes on a command line"},
      {{"--proxy", "env"}, {"http_proxy=http://alice:s3cret@" + proxy}, "http_proxy: a proxy with"},
      {{"--proxy", "env"}, {}, "neither http_proxy nor HTTP_PROXY is set"},
      {{"--proxy", "socks5://" + proxy}, {}, "only an HTTP proxy"},
      {{"--proxy", "127.0.0.1:0"}, {}, "'0' is no port from 1 to 65535"},
      {{"--proxy", ":3128"}, {}, "is not HOST[:PORT]"},
      {{"--proxy", proxy, "--proxy", proxy}, {}, "--proxy is given twice"},
      {{"--proxy-bypass", "10.*"}, {}, "--proxy-bypass needs --proxy"},
      {{"--bypass-local"}, {}, "--bypass-local needs --proxy"},
      {{"--proxy", proxy, "--bypass-local=yes"}, {}, "--bypass-local takes no value"},
      {{"--proxy", proxy, "--proxy-bypass", "10.*, cam"}, {}, "separated by ';'"},
      {{"--proxy", proxy, "--proxy-bypass", ";"}, {}, "needs at least one pattern"},
  };
  for (const Case& c : cases) {
    // The command and the camera are valid in all rows, so the proxy arguments or the environment
    // are the one cause of a refusal.
    const QStringList args = QStringList{"list", "--camera", ByAddress()} + c.args;
    const std::string what = args.join(u' ').toStdString();
    const CliResult r = RunCli(args, WithEnvironment(c.env));
    EXPECT_EQ(r.exitCode, 2) << what << "\n" << r.err.constData();
    EXPECT_TRUE(r.err.contains(c.says)) << what << "\n" << r.err.constData();
    // The whole error output is searched, so the secret may not appear even as part of a quoted
    // argument.
    EXPECT_FALSE(r.err.contains("s3cret")) << what << ": a secret was echoed";
  }
  // The log belongs to this test alone, so one URL in it would mean that a refused command still
  // sent a request.
  EXPECT_EQ(m_proxy.Log().find("http://"), std::string::npos) << m_proxy.Log();
}

TEST_F(CliProxyTest, AFailureThroughTheProxySaysSo) {
  // The camera is up and just the proxy's port refuses, so the message has to name the proxy for
  // the user to look in the right place. The status is 1, a failed run, and not 2, a usage error.
  const QString dead = QStringLiteral("127.0.0.1:%1").arg(sonvelle::test::RefusingLoopbackPort());
  const CliResult r = RunCli({"stop", "--camera", ByAddress(), "--proxy", dead});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("(through the proxy " + dead.toLatin1() + ")")) << r.err.constData();
}

TEST_F(CliProxyTest, NoProxyEntriesThePatternsCannotHoldAreNamed) {
  const CliResult r =
      RunCli({"list", "--camera", ByAddress(), "--proxy", "env"},
             WithEnvironment({"http_proxy=" + Proxy(), "no_proxy=10.0.0.0/12,example.org"}));
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.err.contains("no_proxy entry '10.0.0.0/12' is not used")) << r.err.constData();
  EXPECT_FALSE(r.err.contains("example.org")) << r.err.constData();
}

}  // namespace
