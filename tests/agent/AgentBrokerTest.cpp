// SPDX-License-Identifier: MIT
// sonvelle-agent and brokers that ask who it is: a password file's broker admits the agent
// with the credentials of its file or its environment, and nothing shows the password; a TLS
// broker is reached with the CA file the configuration names and refused with another.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/agent/AgentPeers.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace agenttest;

// Runs real agent processes against real brokers and judges them by what they log, since the log
// tells admission from refusal. The first test starts one broker with a password file and sends it
// a new agent per case, each with a freshly written agent.conf; the second makes two CAs with
// openssl and gives the agent one, then the other. Each agent is stopped with SIGTERM and must
// exit with 0, whether it was admitted or not. The programs mosquitto_passwd and openssl must be
// on the path.
TEST(AgentCredentials, ABrokerWithPasswordsTakesTheFileOrTheEnvironmentAndNothingShowsThePassword) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString passwords = dir.filePath(QStringLiteral("passwords"));
  QProcess make;
  make.start(QStringLiteral("mosquitto_passwd"),
             {QStringLiteral("-c"), QStringLiteral("-b"), passwords, QStringLiteral("shop"),
              QStringLiteral("pw-4711-secret")});
  ASSERT_TRUE(make.waitForFinished(10000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  Broker broker(0, passwords);
  ASSERT_TRUE(broker.Started()) << broker.Error().toStdString();
  AgentFiles files{dir.path(), dir.filePath(QStringLiteral("agent.conf")),
                   dir.filePath(QStringLiteral("cameras.json"))};
  // Rewrites the whole file, so no credentials line is left over from the case before. It returns
  // nothing because ASSERT_TRUE can only be used in a function returning void.
  auto config = [&](const QByteArray& extra) {
    ASSERT_TRUE(WriteFile(
        files.config,
        QStringLiteral("site = shop-12\nbroker = 127.0.0.1:%1\ninventory = cameras.json\n")
                .arg(broker.Port())
                .toUtf8() +
            extra));
  };
  // The two admitted cases bring the same user and password by different routes. The wrong
  // password differs from the right one in the case of its last letter alone, and the last case
  // brings no credentials at all.
  const struct {
    const char* name;
    QByteArray credentials;  // the file's text; empty: none
    QStringList env;
    bool admitted;
  } cases[] = {
      {"file", "shop:pw-4711-secret\n", {}, true},
      {"environment",
       {},
       {QStringLiteral("SONVELLE_BROKER_USER=shop"),
        QStringLiteral("SONVELLE_BROKER_PASSWORD=pw-4711-secret")},
       true},
      {"wrong password", "shop:pw-4711-secreT\n", {}, false},
      {"none", {}, {}, false},
  };
  for (const auto& c : cases) {
    // The credentials file of an earlier case may still lie in the folder; without the line that
    // names it, the configuration does not point to it.
    if (c.credentials.isEmpty()) {
      config({});
    } else {
      // Mode 0600 is needed: the agent rejects a credentials file that others can read, as
      // AgentCheckTest.cpp shows.
      ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral("credentials")), c.credentials, 0600));
      config("broker-credentials = credentials\n");
    }
    AgentProcess agent(files, {}, c.env);
    ASSERT_TRUE(agent.Started());
    if (c.admitted) {
      // Only a client with the password may read the status: mosquitto_sub has none, so the
      // agent's admission shows in its log instead.
      EXPECT_TRUE(sonvelle::test::WaitUntil(
          [&] { return agent.Stderr().contains("connected to the broker"); }, 15000))
          << c.name << ": " << agent.Stderr().toStdString();
    } else {
      EXPECT_TRUE(sonvelle::test::WaitUntil(
          [&] { return agent.Stderr().contains("refused the connection"); }, 15000))
          << c.name << ": " << agent.Stderr().toStdString();
      // Looked at after the refusal has been logged, so an agent that was let in first and refused
      // later would fail here.
      EXPECT_FALSE(agent.Stderr().contains("connected to the broker")) << c.name;
    }
    // Read while the agent still runs, because the entry under /proc goes away with the process.
    // The digits searched for occur in the right and the wrong password alike, so the check also
    // holds for the refused case.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(agent.Pid()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    EXPECT_FALSE(cmdline.readAll().contains("4711")) << c.name;
    agent.Signal(SIGTERM);
    // Waiting first means that the log searched next includes what the agent wrote while shutting
    // down.
    EXPECT_EQ(agent.Wait(), 0) << c.name;
    EXPECT_FALSE(agent.Stderr().contains("4711")) << c.name << ": " << agent.Stderr().toStdString();
  }
}

// Makes a CA and a certificate for 127.0.0.1 signed by it, in dir; false when openssl failed.
bool MakeCertificates(const QString& dir, const QString& prefix) {
  // The prefix becomes part of each file name, so two sets can share a folder: "good-" gives
  // good-ca.crt and good-server.crt.
  const QString ca = dir + u'/' + prefix;
  // The order matters: the self-signed CA, then the server's key and request, then the certificate
  // that the CA signs from that request. Keys are left unencrypted (-nodes) so that openssl does
  // not ask for a passphrase.
  const QList<QStringList> steps = {
      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=test CA"),
       QStringLiteral("-keyout"), ca + QStringLiteral("ca.key"), QStringLiteral("-out"),
       ca + QStringLiteral("ca.crt")},
      {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
       QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
       QStringLiteral("-keyout"), ca + QStringLiteral("server.key"), QStringLiteral("-out"),
       ca + QStringLiteral("server.csr")},
      {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
       ca + QStringLiteral("server.csr"), QStringLiteral("-CA"), ca + QStringLiteral("ca.crt"),
       QStringLiteral("-CAkey"), ca + QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
       ca + QStringLiteral("san.ext"), QStringLiteral("-out"), ca + QStringLiteral("server.crt")},
  };
  // The third step reads this file. The agent connects to an IP address, and TLS clients match
  // that against an IP entry in the subject alternative names.
  if (!WriteFile(ca + QStringLiteral("san.ext"), "subjectAltName = IP:127.0.0.1\n")) return false;
  for (const QStringList& args : steps) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), args);
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return false;
  }
  return true;
}

// The broker keeps the "good-" certificate throughout and only the CA that the agent is told to
// use changes. Both CAs carry the same subject name, so what sets them apart is the key, not the
// name.
TEST(AgentTls, ABrokerOverTlsIsReachedWithItsCaAndRefusedWithAnother) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(MakeCertificates(dir.path(), QStringLiteral("good-")));
  ASSERT_TRUE(MakeCertificates(dir.path(), QStringLiteral("other-")));
  Broker broker(
      0, {},
      QStringLiteral(
          "cafile %1/good-ca.crt\ncertfile %1/good-server.crt\nkeyfile %1/good-server.key\n")
          .arg(dir.path()));
  ASSERT_TRUE(broker.Started()) << broker.Error().toStdString();
  AgentFiles files{dir.path(), dir.filePath(QStringLiteral("agent.conf")),
                   dir.filePath(QStringLiteral("cameras.json"))};
  // The CA is named without a folder; it lies beside agent.conf.
  for (const char* ca : {"good-ca.crt", "other-ca.crt"}) {
    ASSERT_TRUE(WriteFile(files.config,
                          QStringLiteral("site = shop-12\nbroker = 127.0.0.1:%1\nbroker-ca = %2\n")
                              .arg(broker.Port())
                              .arg(QLatin1String(ca))
                              .toUtf8()));
    AgentProcess agent(files, {});
    ASSERT_TRUE(agent.Started());
    if (QByteArray(ca) == "good-ca.crt") {
      EXPECT_TRUE(sonvelle::test::WaitUntil(
          [&] { return agent.Stderr().contains("connected to the broker"); }, 15000))
          << agent.Stderr().toStdString();
    } else {
      // The log differs from that of a wrong password: here the TLS handshake fails, so the broker
      // never gets to judge any credentials.
      EXPECT_TRUE(sonvelle::test::WaitUntil(
          [&] { return agent.Stderr().contains("cannot be reached"); }, 15000))
          << agent.Stderr().toStdString();
      EXPECT_FALSE(agent.Stderr().contains("connected to the broker"));
    }
    agent.Signal(SIGTERM);
    // An agent still without a connection must also stop cleanly on SIGTERM.
    EXPECT_EQ(agent.Wait(), 0);
  }
}

}  // namespace
