// SPDX-License-Identifier: MIT
// sonvelle-cli sites as the head office runs it, against a real mosquitto broker on loopback that
// holds the retained messages the agents leave: the JSON and the table, a broker that is not
// there, and one that wants a password, which comes from a file or the environment only.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/agent/AgentPeers.h"
#include "tests/support/CliRun.h"
#include "tests/support/PortHold.h"

namespace {

using sonvelle::test::RunCli;

// Each test runs `sites` through RunCli and judges it by exit code, stdout and stderr. Retain
// fills a broker beforehand with messages the command will receive as soon as it subscribes, and
// Args builds the matching command line. Publishing with `-r` at QoS 1 means mosquitto_pub ends
// once the broker has acknowledged the message, so a true result lets the next step rely on it. A
// tool that cannot start, takes over ten seconds or exits non-zero gives false. The password test
// has to write its password file before it starts the broker that reads it.
bool Retain(uint16_t port, const QString& topic, const QByteArray& payload) {
  QProcess pub;
  pub.start(QStringLiteral("mosquitto_pub"),
            {"-h", "127.0.0.1", "-p", QString::number(port), "-q", "1", "-r", "-t", topic, "-m",
             QString::fromUtf8(payload)});
  return pub.waitForFinished(10000) && pub.exitCode() == 0;
}

// Words in `more` go last, after the common options, so a test can add `--json` or `--credentials`
// without repeating the broker address.
QStringList Args(uint16_t port, QStringList more = {}) {
  return QStringList{QStringLiteral("sites"), QStringLiteral("--broker"),
                     QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--wait"),
                     QStringLiteral("1")} +
         more;
}

TEST(SitesCli, ListsEverySiteAndCameraFromTheRetainedMessages) {
  agenttest::Broker broker;
  ASSERT_TRUE(broker.Started()) << broker.Error().toStdString();
  ASSERT_TRUE(Retain(broker.Port(), "sonvelle/shop-a/status", "online"));
  ASSERT_TRUE(Retain(broker.Port(), "sonvelle/shop-b/status", "offline"));
  // The camera's key in the topic is its MAC without the colons: 02:ab:cd:00:00:01 becomes
  // 02abcd000001.
  ASSERT_TRUE(Retain(
      broker.Port(), "sonvelle/shop-a/camera/02abcd000001/state",
      R"({"name":"front","mac":"02:ab:cd:00:00:01","address":"127.0.0.1:8080","state":"online",)"
      R"("cause":"","since":"2027-01-04T01:00:00Z","last_seen":"2027-01-04T02:00:00Z","last_result":""})"));
  // This state leaves out last_seen and last_result, and the camera must still be read. Its cause
  // is the text looked for in both the JSON and the table.
  ASSERT_TRUE(
      Retain(broker.Port(), "sonvelle/shop-b/camera/02abcd000002/state",
             R"({"name":"till","mac":"02:ab:cd:00:00:02","address":"127.0.0.2","state":"offline",)"
             R"("cause":"no answer","since":"2027-01-04T01:30:00Z"})"));
  // The topic is valid and only the payload is bad, so the camera must stay in the list with a
  // problem instead of vanishing or failing the run.
  ASSERT_TRUE(Retain(broker.Port(), "sonvelle/shop-b/camera/02abcd000003/state", "not json"));

  const auto json = RunCli(Args(broker.Port(), {QStringLiteral("--json")}));
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  // Output that does not parse turns into an empty array here, so the size check below catches it
  // and prints what was received.
  const QJsonArray sites = QJsonDocument::fromJson(json.out).object().value("sites").toArray();
  ASSERT_EQ(sites.size(), 2) << json.out.toStdString();
  const QJsonObject a = sites[0].toObject(), b = sites[1].toObject();
  EXPECT_EQ(a.value("site").toString(), QStringLiteral("shop-a"));
  EXPECT_EQ(a.value("status").toString(), QStringLiteral("online"));
  // at(0) on an empty array gives an undefined value and then an empty name, so a lost camera
  // fails this comparison without a crash.
  EXPECT_EQ(a.value("cameras").toArray().at(0).toObject().value("name").toString(),
            QStringLiteral("front"));
  EXPECT_EQ(b.value("status").toString(), QStringLiteral("offline"));
  const QJsonArray bCameras = b.value("cameras").toArray();
  ASSERT_EQ(bCameras.size(), 2);
  // The cameras are expected in key order, 02abcd000002 before 02abcd000003, and the indexing
  // relies on the size asserted just above.
  EXPECT_EQ(bCameras[0].toObject().value("cause").toString(), QStringLiteral("no answer"));
  EXPECT_FALSE(bCameras[1].toObject().value("problem").toString().isEmpty());

  const auto table = RunCli(Args(broker.Port()));
  ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
  const QStringList lines = QString::fromUtf8(table.out).split(u'\n', Qt::SkipEmptyParts);
  // Four lines are the header, one camera of shop-a and two of shop-b.
  ASSERT_EQ(lines.size(), 4) << table.out.toStdString();
  EXPECT_TRUE(lines[1].contains(QStringLiteral("shop-a")) &&
              lines[1].contains(QStringLiteral("front")));
  EXPECT_TRUE(lines[2].contains(QStringLiteral("02:ab:cd:00:00:02")) &&
              lines[2].contains(QStringLiteral("no answer")));
  EXPECT_TRUE(lines[3].contains(QStringLiteral("unreadable")));

  // A broker with nothing retained lists nothing and is no failure.
  agenttest::Broker empty;
  ASSERT_TRUE(empty.Started());
  const auto none = RunCli(Args(empty.Port(), {QStringLiteral("--json")}));
  EXPECT_EQ(none.exitCode, 0);
  // Comparing the whole text pins that `sites` is present as an empty array; trimmed() only drops
  // the line end.
  EXPECT_EQ(none.out.trimmed(), QByteArray(R"({"sites":[]})"));
}

// Two kinds of failure are told apart by exit code: 1 when the broker cannot be reached, 2 when
// the command line itself is wrong.
TEST(SitesCli, ABrokerThatCannotBeReachedOrUsedFailsWithWhy) {
  sonvelle::test::TcpPortHold hold;  // a port nothing listens on
  const auto refused = RunCli({QStringLiteral("sites"), QStringLiteral("--broker"),
                               QStringLiteral("127.0.0.1:%1").arg(hold.Port())});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("cannot be reached")) << refused.err.toStdString();
  // Nothing may reach stdout, or a script could take the failure for an empty list of sites.
  EXPECT_TRUE(refused.out.isEmpty());

  // `said` is the part of stderr that must name the offending word. The last row gives no --broker
  // either, yet the message has to mention --password.
  struct Usage {
    QStringList args;
    const char* said;
  } usages[] = {
      {{QStringLiteral("sites")}, "--broker"},
      {{QStringLiteral("sites"), QStringLiteral("--broker"), QStringLiteral("127.0.0.1:0")},
       "port"},
      {{QStringLiteral("sites"), QStringLiteral("--broker"), QStringLiteral("127.0.0.1"),
        QStringLiteral("--wait"), QStringLiteral("0")},
       "--wait"},
      {{QStringLiteral("sites"), QStringLiteral("--broker"), QStringLiteral("127.0.0.1"),
        QStringLiteral("extra")},
       "operand"},
      {{QStringLiteral("sites"), QStringLiteral("--password"), QStringLiteral("x")}, "--password"},
  };
  for (const Usage& u : usages) {
    const auto run = RunCli(u.args);
    EXPECT_EQ(run.exitCode, 2) << u.args.join(u' ').toStdString();
    EXPECT_TRUE(run.err.contains(u.said)) << run.err.toStdString();
  }
}

TEST(SitesCli, APasswordComesFromAPrivateFileOrTheEnvironmentAndIsNeverShown) {
  QTemporaryDir dir;
  const QString passwords = dir.filePath(QStringLiteral("passwords"));
  QProcess make;
  // `-c` creates the file and `-b` takes the password from the command line, so the tool does not
  // stop to ask for it.
  make.start(QStringLiteral("mosquitto_passwd"),
             {QStringLiteral("-c"), QStringLiteral("-b"), passwords, QStringLiteral("office"),
              QStringLiteral("pw-9931-secreT")});
  ASSERT_TRUE(make.waitForFinished(10000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  agenttest::Broker broker(0, passwords);
  ASSERT_TRUE(broker.Started()) << broker.Error().toStdString();
  const QString file = dir.filePath(QStringLiteral("credentials"));
  struct Case {
    const char* what;
    QByteArray fileText;  // empty: no --credentials
    // The mode matters only where fileText is set; rows without a file carry 0, which is not used.
    int mode;
    QStringList env;
    int exitCode;
    // An empty text is contained in every output, so the successful rows are judged by exit code
    // and by the leak check.
    const char* said;
  } cases[] = {
      {"a private file", "office:pw-9931-secreT\n", 0600, {}, 0, ""},
      {"the environment",
       {},
       0,
       {"SONVELLE_BROKER_USER=office", "SONVELLE_BROKER_PASSWORD=pw-9931-secreT"},
       0,
       ""},
      {"a file others may read", "office:pw-9931-secreT\n", 0644, {}, 1, "0600"},
      {"a wrong password", "office:pw-wrong-secreT\n", 0600, {}, 1, "refused"},
      {"no credentials at all",
       {},
       0,
       {"SONVELLE_BROKER_USER", "SONVELLE_BROKER_PASSWORD"},
       1,
       "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList args = Args(broker.Port(), {QStringLiteral("--json")});
    // The file of an earlier row may still lie in the folder, but without --credentials on the
    // command line this run is not pointed at it.
    if (!c.fileText.isEmpty()) {
      ASSERT_TRUE(agenttest::WriteFile(file, c.fileText, c.mode));
      args += {QStringLiteral("--credentials"), file};
    }
    sonvelle::test::CliRunOptions options;
    options.env = c.env;
    const auto run = RunCli(args, options);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
    // The text searched for is the common ending of the right and the wrong password, so one check
    // covers every row, failures included.
    EXPECT_FALSE(run.out.contains("secreT") || run.err.contains("secreT"));
  }
}

}  // namespace
