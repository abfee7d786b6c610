// SPDX-License-Identifier: MIT
// The agent as Home Assistant and the head office see it through a real broker: discovery
// configs and camera states read back by mosquitto_sub, Home Assistant's birth message, a stop
// pressed on a camera's button, and a camera taken out of the inventory.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <functional>

#include "tests/agent/AgentPeers.h"
#include "tests/support/CamSimProcess.h"

namespace {

using namespace agenttest;
using sonvelle::test::CamSimProcess;

// Runs the agent as a separate process against an MQTT broker and two simulated cameras, and
// judges it by the messages it leaves on the broker and the requests the simulator counted. SetUp
// writes the inventory and configuration, starts the agent and waits for its retained status. A
// test then publishes a message or changes the surroundings and polls for the effect, since the
// agent works in its own time. Empty or malformed bytes become an empty object here, so a message
// that is not there shows up as missing fields.
QJsonObject Json(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

// Polls the retained message of a topic until the test holds; the last one read.
QByteArray RetainedWhen(uint16_t port, const QString& topic,
                        const std::function<bool(const QByteArray&)>& holds,
                        int timeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  QByteArray last;
  while (timer.elapsed() < timeoutMs) {
    last = RetainedOf(port, topic, 1000);
    if (holds(last)) return last;
    QThread::msleep(100);
  }
  // On a timeout the caller gets a value that failed the test, so callers check the result again
  // and their failure message shows what was there.
  return last;
}

// A missing field reads as 0, so a kind the simulator does not list counts as never requested.
int Requests(const CamSimProcess& sim, size_t i, const char* kind) {
  return sim.Status(i)
      .value(QLatin1String("requests"))
      .toObject()
      .value(QLatin1String(kind))
      .toInt();
}

// The order in SetUp matters: the broker and the simulator come first because their ports go into
// the two files, and the files come before the agent that reads them.
class HaAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_broker.Started()) << m_broker.Error().toStdString();
    ASSERT_TRUE(m_sim.Started()) << m_sim.Error();
    m_files = {m_dir.path(), m_dir.filePath(QStringLiteral("agent.conf")),
               m_dir.filePath(QStringLiteral("cameras.json"))};
    for (size_t i = 0; i < m_sim.Count(); ++i) {
      m_keys.append(QString::fromStdString(m_sim.Camera(i).mac).toLower());
      // The first arg call fills %1 to %3 together and the second puts the port in %4. Camera 0
      // becomes "front", camera 1 "till", both in the group "entrance".
      m_entries.append(QStringLiteral("%1 %2 %3 %4 entrance")
                           .arg(i ? QStringLiteral("till") : QStringLiteral("front"), m_keys.back(),
                                QString::fromStdString(m_sim.Host(i)))
                           .arg(m_sim.Port(i)));
    }
    ASSERT_TRUE(WriteInventory(m_files.inventory, m_entries));
    // The health rounds keep their states in the user's inventory: this one is.
    ASSERT_TRUE(WriteFile(m_files.config, QStringLiteral("site = shop-12\nbroker = 127.0.0.1:%1\n"
                                                         "check-interval = 1\n")
                                              .arg(m_broker.Port())
                                              .toUtf8()));
    m_agent = std::make_unique<AgentProcess>(
        m_files, QStringList{},
        QStringList{QStringLiteral("SONVELLE_INVENTORY_FILE=") + m_files.inventory});
    ASSERT_TRUE(m_agent->Started());
    // Tests publish commands straight away, so set-up ends only once the agent has reported itself
    // on the broker.
    ASSERT_TRUE(
        WaitForRetained(m_broker.Port(), QStringLiteral("sonvelle/shop-12/status"), "online"))
        << m_agent->Stderr().toStdString();
  }

  // The prefix is the default, as the configuration sets none. Config("siren", 0, "music") gives
  // homeassistant/siren/sonvelle_KEY/music/config, with the camera's lower-case MAC as KEY.
  QString Config(const char* component, size_t camera, const char* object) const {
    return QStringLiteral("homeassistant/%1/sonvelle_%2/%3/config")
        .arg(QLatin1String(component), m_keys[qsizetype(camera)], QLatin1String(object));
  }
  QString State(size_t camera) const {
    return QStringLiteral("sonvelle/shop-12/camera/%1/state").arg(m_keys[qsizetype(camera)]);
  }

  Broker m_broker;
  CamSimProcess m_sim{{"--count", "2", "--mac", "02:ab:cd:00:01:01"}};
  QTemporaryDir m_dir;
  AgentFiles m_files;
  QStringList m_keys, m_entries;
  // Declared last and so destroyed first, while the broker, the cameras and the folder it works
  // with still exist.
  std::unique_ptr<AgentProcess> m_agent;
};

TEST_F(HaAgent, EveryCameraIsADeviceWithItsStateOnline) {
  const char* entities[][2] = {{"siren", "music"},
                               {"notify", "announce"},
                               {"button", "stop"},
                               {"binary_sensor", "connectivity"},
                               {"sensor", "last_result"}};
  for (size_t camera = 0; camera < m_sim.Count(); ++camera) {
    for (const auto& e : entities) {
      const QString topic = Config(e[0], camera, e[1]);
      const QJsonObject o = Json(RetainedOf(m_broker.Port(), topic));
      ASSERT_FALSE(o.isEmpty()) << topic.toStdString() << "\n" << m_agent->Stderr().toStdString();
      // The unique id carries the site's name, which the camera's config topic does not.
      EXPECT_EQ(o.value("unique_id").toString(),
                QStringLiteral("sonvelle_shop-12_%1_%2")
                    .arg(m_keys[qsizetype(camera)], QLatin1String(e[1])));
      EXPECT_EQ(o.value("device").toObject().value("name").toString(),
                camera ? QStringLiteral("till") : QStringLiteral("front"));
    }
    // Polled rather than read once, because the state turns online only after a health check has
    // reached the camera.
    const QJsonObject state =
        Json(RetainedWhen(m_broker.Port(), State(camera), [](const QByteArray& p) {
          return Json(p).value("state").toString() == u"online";
        }));
    EXPECT_EQ(state.value("state").toString(), QStringLiteral("online"))
        << m_agent->Stderr().toStdString();
    EXPECT_EQ(state.value("name").toString(),
              camera ? QStringLiteral("till") : QStringLiteral("front"));
    EXPECT_EQ(state.value("address").toString(),
              QStringLiteral("%1:%2")
                  .arg(QString::fromStdString(m_sim.Host(camera)))
                  .arg(m_sim.Port(camera)));
    EXPECT_FALSE(state.value("since").toString().isEmpty());
  }
  // The group and the whole site are devices too.
  EXPECT_EQ(
      Json(RetainedOf(
               m_broker.Port(),
               QStringLiteral("homeassistant/button/sonvelle_shop-12_group_entrance/stop/config")))
          .value("command_topic")
          .toString(),
      QStringLiteral("sonvelle/shop-12/group/entrance/set"));
  // The site's command topic has no camera or group part; that is what addresses every camera at
  // once.
  EXPECT_EQ(
      Json(RetainedOf(m_broker.Port(),
                      QStringLiteral("homeassistant/siren/sonvelle_site_shop-12/music/config")))
          .value("command_topic")
          .toString(),
      QStringLiteral("sonvelle/shop-12/set"));
}

TEST_F(HaAgent, ACameraThatStopsAnsweringGoesOfflineWithItsCause) {
  ASSERT_TRUE(m_sim.StopAndHoldPorts());
  // Waits up to 40 s, twice the default, for the agent to notice the loss by its own checks.
  const QJsonObject state = Json(RetainedWhen(
      m_broker.Port(), State(0),
      [](const QByteArray& p) { return Json(p).value("state").toString() == u"offline"; }, 40000));
  EXPECT_EQ(state.value("state").toString(), QStringLiteral("offline"))
      << m_agent->Stderr().toStdString();
  EXPECT_FALSE(state.value("cause").toString().isEmpty());
}

TEST_F(HaAgent, TheButtonStopsItsCameraAndTheResultIsShown) {
  // Topic and payload come from the published config instead of being spelled out, so the press is
  // the one Home Assistant would send.
  const QJsonObject button = Json(RetainedOf(m_broker.Port(), Config("button", 1, "stop")));
  ASSERT_TRUE(Publish(m_broker.Port(), button.value("command_topic").toString(),
                      {button.value("payload_press").toString().toUtf8()}));
  // Any non-empty result ends the wait; its text is compared afterwards, so a failed stop is
  // reported with its own words.
  const QJsonObject state = Json(RetainedWhen(m_broker.Port(), State(1), [](const QByteArray& p) {
    return !Json(p).value("last_result").toString().isEmpty();
  }));
  EXPECT_EQ(state.value("last_result").toString(), QStringLiteral("stop: ok"));
  // The counters show what the broker cannot: one request reached the addressed camera and none
  // went to its neighbour.
  EXPECT_EQ(Requests(m_sim, 1, "stop"), 1);
  EXPECT_EQ(Requests(m_sim, 0, "stop"), 0);
}

TEST_F(HaAgent, TheSirensDurationStopsTheSlotAfterIt) {
  // The payload the siren's template makes for tone "Slot 2" and a duration of 1 s.
  ASSERT_TRUE(Publish(m_broker.Port(),
                      QStringLiteral("sonvelle/shop-12/camera/%1/set").arg(m_keys[0]),
                      {R"({"action":"play","slot":2,"duration":1})"}));
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 30000 && Requests(m_sim, 0, "stop") == 0) QThread::msleep(100);
  // A single play and a single stop: the stop comes from the duration alone, as the test never
  // sends one.
  EXPECT_EQ(Requests(m_sim, 0, "play"), 1);
  EXPECT_EQ(Requests(m_sim, 0, "stop"), 1) << m_agent->Stderr().toStdString();
  EXPECT_EQ(Requests(m_sim, 1, "stop"), 0);
}

TEST_F(HaAgent, HomeAssistantsBirthBringsTheConfigsBack) {
  const QString topic = Config("siren", 0, "music");
  const QByteArray config = RetainedOf(m_broker.Port(), topic);
  ASSERT_FALSE(config.isEmpty());
  // As after a broker that lost its retained messages.
  QProcess clear;
  // With -r and -n mosquitto_pub sends an empty retained message, which makes the broker drop the
  // one it holds for the topic.
  clear.start(QStringLiteral("mosquitto_pub"),
              {"-h", "127.0.0.1", "-p", QString::number(m_broker.Port()), "-t", topic, "-r", "-n"});
  ASSERT_TRUE(clear.waitForFinished(10000));
  // The topic must be seen empty before the birth message, or the old config could pass for a new
  // one.
  ASSERT_TRUE(RetainedOf(m_broker.Port(), topic, 1000).isEmpty());
  ASSERT_TRUE(Publish(m_broker.Port(), QStringLiteral("homeassistant/status"), {"online"}));
  EXPECT_EQ(RetainedWhen(m_broker.Port(), topic, [](const QByteArray& p) { return !p.isEmpty(); }),
            config);
}

TEST_F(HaAgent, ACameraTakenOutOfTheInventoryIsRemoved) {
  // The config has to be there first; otherwise the checks for its absence would pass without any
  // removal.
  ASSERT_FALSE(RetainedOf(m_broker.Port(), Config("sensor", 1, "last_result")).isEmpty());
  // The file changes under a running agent that gets no other signal, so it has to notice the new
  // inventory by itself.
  ASSERT_TRUE(WriteInventory(m_files.inventory, {m_entries[0]}));
  // An empty read means that the broker retains nothing for the topic, which is how a discovered
  // entity is removed.
  const auto gone = [](const QByteArray& p) { return p.isEmpty(); };
  const char* entities[][2] = {
      {"siren", "music"}, {"sensor", "last_result"}, {"binary_sensor", "connectivity"}};
  for (const auto& e : entities)
    EXPECT_TRUE(RetainedWhen(m_broker.Port(), Config(e[0], 1, e[1]), gone).isEmpty()) << e[0];
  EXPECT_TRUE(RetainedWhen(m_broker.Port(), State(1), gone).isEmpty());
  // The camera that stayed in the inventory must keep its config, so clearing every topic would
  // fail here.
  EXPECT_FALSE(RetainedOf(m_broker.Port(), Config("siren", 0, "music")).isEmpty());
}

}  // namespace
