// SPDX-License-Identifier: MIT
// Two shops and a head office as docs/many-sites.md sets them up: each shop's broker bridged to
// the head office's (topic sonvelle/# both 1), an agent per shop with its own site name and
// simulator. State goes up, commands come down, and a shop whose agent died shows "offline".
#include <gtest/gtest.h>

#include <signal.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>

#include "tests/agent/AgentPeers.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"
#include "tests/support/PortHold.h"

namespace {

using namespace agenttest;
using sonvelle::test::CamSimProcess;

// A shop's broker on a loopback port of its own, bridged to the head office's broker.
class ShopBroker {
 public:
  ShopBroker(const QString& name, uint16_t headPort) {
    for (int attempt = 0; attempt < 5 && !m_started; ++attempt) {
      {
        sonvelle::test::TcpPortHold hold;
        m_port = hold.Port();
      }
      const QString conf = QStringLiteral(
                               "listener %1 127.0.0.1\npersistence false\nallow_anonymous true\n"
                               "connection %2\naddress 127.0.0.1:%3\ntopic sonvelle/# both 1\n"
                               "cleansession true\nrestart_timeout 1\n")
                               .arg(m_port)
                               .arg(name)
                               .arg(headPort);
      const QString file = m_dir.filePath(QStringLiteral("mosquitto.conf"));
      if (!WriteFile(file, conf.toUtf8())) return;
      m_process.setProcessChannelMode(QProcess::MergedChannels);
      m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), file});
      if (!m_process.waitForStarted(5000)) continue;
      QElapsedTimer timer;
      timer.start();
      while (timer.elapsed() < 10000 && m_process.state() == QProcess::Running && !m_started) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        m_started = socket.waitForConnected(300);
        if (!m_started) QThread::msleep(50);
      }
    }
  }
  ~ShopBroker() {
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(2000);
  }
  bool Started() const { return m_started; }
  uint16_t Port() const { return m_port; }
  QByteArray Output() { return m_process.readAll(); }

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  uint16_t m_port = 0;
  bool m_started = false;
};

// A shop: its broker, one simulated camera with a file in every slot, and its agent.
struct Shop {
  Shop(const QString& site, const char* mac, uint16_t headPort)
      : broker(site, headPort), sim({"--mac", mac}) {
    files = {dir.path(), dir.filePath(QStringLiteral("agent.conf")),
             dir.filePath(QStringLiteral("cameras.json"))};
    key = QString::fromStdString(sim.Camera(0).mac).toLower();
    for (int slot = 1; slot <= 5; ++slot)
      WriteFile(QString::fromStdString(sim.StorageDir(0)) + QStringLiteral("/0%1.mp3").arg(slot),
                QByteArray(2048, '\xff'));
    WriteInventory(files.inventory, {QStringLiteral("door %1 %2 %3")
                                         .arg(key, QString::fromStdString(sim.Host(0)))
                                         .arg(sim.Port(0))});
    WriteFile(files.config, QStringLiteral("site = %1\nbroker = 127.0.0.1:%2\ncheck-interval = 1\n")
                                .arg(site)
                                .arg(broker.Port())
                                .toUtf8());
    agent = std::make_unique<AgentProcess>(
        files, QStringList{},
        QStringList{QStringLiteral("SONVELLE_INVENTORY_FILE=") + files.inventory});
  }
  ShopBroker broker;
  CamSimProcess sim;
  QTemporaryDir dir;
  AgentFiles files;
  QString key;
  std::unique_ptr<AgentProcess> agent;
};

int Plays(const CamSimProcess& sim) {
  return sim.Status(0)
      .value(QLatin1String("requests"))
      .toObject()
      .value(QLatin1String("play"))
      .toInt();
}

TEST(ManySites, TheHeadOfficeSeesEveryShopAndCommandsOneOfThem) {
  Broker head;
  ASSERT_TRUE(head.Started()) << head.Error().toStdString();
  Shop a(QStringLiteral("shop-a"), "02:aa:00:00:00:01", head.Port());
  Shop b(QStringLiteral("shop-b"), "02:bb:00:00:00:01", head.Port());
  for (Shop* shop : {&a, &b}) {
    ASSERT_TRUE(shop->broker.Started()) << shop->broker.Output().toStdString();
    ASSERT_TRUE(shop->sim.Started()) << shop->sim.Error();
    ASSERT_TRUE(shop->agent->Started());
  }
  // State goes up: each agent's status and its camera's state reach the head office.
  ASSERT_TRUE(
      WaitForRetained(head.Port(), QStringLiteral("sonvelle/shop-a/status"), "online", 30000))
      << a.agent->Stderr().toStdString() << a.broker.Output().toStdString();
  ASSERT_TRUE(
      WaitForRetained(head.Port(), QStringLiteral("sonvelle/shop-b/status"), "online", 30000))
      << b.agent->Stderr().toStdString();
  QElapsedTimer timer;
  timer.start();
  QByteArray state;
  while (timer.elapsed() < 30000 && !state.contains("\"state\":\"online\"")) {
    state =
        RetainedOf(head.Port(), QStringLiteral("sonvelle/shop-b/camera/%1/state").arg(b.key), 1000);
    QThread::msleep(100);
  }
  EXPECT_TRUE(state.contains("\"state\":\"online\"")) << state.toStdString();
  // Discovery stays with the shop's own Home Assistant: the bridge carries sonvelle/# only.
  const QString config = QStringLiteral("homeassistant/siren/sonvelle_%1/music/config").arg(a.key);
  EXPECT_FALSE(RetainedOf(a.broker.Port(), config).isEmpty());
  EXPECT_TRUE(RetainedOf(head.Port(), config, 1000).isEmpty());

  // One shop's agent dies: its Last Will reaches the head office.
  a.agent->Signal(SIGKILL);
  EXPECT_EQ(a.agent->Wait(), -1);
  EXPECT_TRUE(
      WaitForRetained(head.Port(), QStringLiteral("sonvelle/shop-a/status"), "offline", 30000));

  // A command from the head office plays in the one shop it names.
  Subscriber replies(b.broker.Port(), QStringLiteral("sonvelle/shop-b/reply"));
  ASSERT_TRUE(replies.Start());
  ASSERT_TRUE(Publish(head.Port(), QStringLiteral("sonvelle/shop-b/camera/%1/set").arg(b.key),
                      {R"({"action":"play","slot":2,"id":"office-1"})"}));
  const QJsonObject reply = QJsonDocument::fromJson(replies.Next(30000)).object();
  EXPECT_EQ(reply.value("id").toString(), QStringLiteral("office-1"))
      << b.agent->Stderr().toStdString();
  EXPECT_EQ(b.sim.Status(0).value(QLatin1String("playing")).toString(), QStringLiteral("02.mp3"));
  EXPECT_EQ(Plays(b.sim), 1);
  EXPECT_EQ(Plays(a.sim), 0);

  // The head office's view, with nothing but the command line.
  const auto sites = sonvelle::test::RunCli({QStringLiteral("sites"), QStringLiteral("--broker"),
                                             QStringLiteral("127.0.0.1:%1").arg(head.Port()),
                                             QStringLiteral("--json"), QStringLiteral("--wait"),
                                             QStringLiteral("1")});
  ASSERT_EQ(sites.exitCode, 0) << sites.err.toStdString();
  const QJsonArray list = QJsonDocument::fromJson(sites.out).object().value("sites").toArray();
  ASSERT_EQ(list.size(), 2) << sites.out.toStdString();
  EXPECT_EQ(list[0].toObject().value("status").toString(), QStringLiteral("offline"));
  EXPECT_EQ(list[1].toObject().value("status").toString(), QStringLiteral("online"));
  EXPECT_EQ(list[1].toObject().value("cameras").toArray().at(0).toObject().value("name").toString(),
            QStringLiteral("door"));
}

}  // namespace
