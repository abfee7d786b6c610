// SPDX-License-Identifier: MIT
// sonvelle-agent as a real process with a real broker and simulators: its status retained
// and as its Last Will, commands played and answered, refused commands that play nothing, a
// rule under an event storm, a clean stop on SIGTERM, and systemd's READY and watchdog.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/agent/AgentPeers.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/PortHold.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace agenttest;
using sonvelle::test::CamSimProcess;

// Drives the agent through its broker and judges it by three witnesses: the retained status, the
// replies, and the request counters of three simulated cameras. The fixture brings up broker,
// cameras and inventory before each test; the test then writes the configuration and starts the
// agent, in that order. StartAgent returns after "online" is retained, so commands sent later find
// a connected agent. The topics here contain the site name that WriteConfig sets, so the two must
// change together.
const QString kStatus = QStringLiteral("sonvelle/shop-12/status");
const QString kReply = QStringLiteral("sonvelle/shop-12/reply");

// The key is the MAC in lower case, as the command topics need it; RefusedCommandsPlayNothing
// sends the upper-case form and expects a refusal.
QString Key(const CamSimProcess& sim, size_t i) {
  return QString::fromStdString(sim.Camera(i).mac).toLower();
}

// A kind the simulator does not list reads as 0, so a misspelt name would satisfy a check for no
// requests.
int Requests(const CamSimProcess& sim, size_t i, const char* kind) {
  return sim.Status(i)
      .value(QLatin1String("requests"))
      .toObject()
      .value(QLatin1String(kind))
      .toInt();
}

// Empty or broken input gives an empty object, so a missing reply shows up as failed comparisons
// and not as a crash.
QJsonObject Json(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

class AgentServe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_broker.Started()) << m_broker.Error().toStdString();
    ASSERT_TRUE(m_sim.Started()) << m_sim.Error();
    ASSERT_TRUE(m_dir.isValid());
    m_files.dir = m_dir.path();
    m_files.config = m_dir.filePath(QStringLiteral("agent.conf"));
    m_files.inventory = m_dir.filePath(QStringLiteral("cameras.json"));
    QStringList entries;
    // One name for each camera of --count 3 below; a higher count needs more names here, or the
    // loop reads past the array.
    const char* names[] = {"back-door", "front", "till"};
    for (size_t i = 0; i < m_sim.Count(); ++i) {
      // The first arg call fills %1 to %3 together, the later ones %4 and %5. Cameras 0 and 1 land
      // in the group "entrance" and camera 2 in "shop", which the group and rule tests count on.
      entries.append(QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(QLatin1String(names[i]), QString::fromStdString(m_sim.Camera(i).mac),
                              QString::fromStdString(m_sim.Host(i)))
                         .arg(m_sim.Port(i))
                         .arg(i < 2 ? QStringLiteral("entrance") : QStringLiteral("shop")));
      // Every slot has a file, as after an upload.
      for (int slot = 1; slot <= 5; ++slot)
        ASSERT_TRUE(WriteFile(
            QString::fromStdString(m_sim.StorageDir(i)) + QStringLiteral("/0%1.mp3").arg(slot),
            QByteArray(2048, '\xff')));
    }
    ASSERT_TRUE(WriteInventory(m_files.inventory, entries));
  }

  // The text in rules goes after the three basic settings, so it may hold further plain settings,
  // a [rule] section, or both in that order. An ASSERT that fails in here leaves this helper but
  // not the test that called it.
  void WriteConfig(const QByteArray& rules = {}) {
    ASSERT_TRUE(WriteFile(
        m_files.config,
        QStringLiteral("site = shop-12\nbroker = 127.0.0.1:%1\ninventory = cameras.json\n")
                .arg(m_broker.Port())
                .toUtf8() +
            rules));
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
  // the test goes on with the agent as it is. The process is killed when the returned pointer goes
  // out of scope.
  std::unique_ptr<AgentProcess> StartAgent(const QStringList& env = {}) {
    auto agent = std::make_unique<AgentProcess>(m_files, QStringList{}, env);
    EXPECT_TRUE(agent->Started());
    EXPECT_TRUE(WaitForRetained(m_broker.Port(), kStatus, "online"))
        << agent->Stderr().toStdString();
    return agent;
  }

  // Sends one command and gives its reply.
  QJsonObject Command(const QString& topic, const QByteArray& payload) {
    // Subscribed before the command goes out, or a quick reply could be missed. The first message
    // on the reply topic is taken as the answer, so commands have to be sent one at a time.
    Subscriber replies(m_broker.Port(), kReply);
    EXPECT_TRUE(replies.Start());
    EXPECT_TRUE(Publish(m_broker.Port(), topic, {payload}));
    return Json(replies.Next());
  }

  Broker m_broker;
  CamSimProcess m_sim{{"--count", "3", "--mac", "02:ab:cd:00:00:01"}};
  QTemporaryDir m_dir;
  AgentFiles m_files;
};

TEST_F(AgentServe, StatusIsRetainedOnlineAndTheLastWillSaysOffline) {
  WriteConfig();
  auto agent = StartAgent();
  // SIGKILL leaves the agent no chance to publish anything, so the "offline" below has to come
  // from the broker, which sends the will when the connection breaks.
  agent->Signal(SIGKILL);
  EXPECT_EQ(agent->Wait(), -1);
  EXPECT_TRUE(WaitForRetained(m_broker.Port(), kStatus, "offline"));
}

// The user's own inventory holds the first camera at a port that refuses: rounds that read it
// instead of the configured file would find that camera offline, and rounds that wrote it would
// change a file the agent was not given.
TEST_F(AgentServe, HealthRoundsCheckAndKeepTheConfiguredInventory) {
  const uint16_t refusing = sonvelle::test::RefusingLoopbackPort();
  ASSERT_NE(refusing, 0);
  // Lies under the XDG_CONFIG_HOME that AgentProcess sets, since m_files.dir is this same folder.
  const QString userInventory = m_dir.filePath(QStringLiteral("config/sonvelle/cameras.json"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(userInventory).path()));
  // Same MAC as camera 0 but another name and port, so a mix-up of the two files would change the
  // state published under that MAC's topic.
  ASSERT_TRUE(WriteInventory(userInventory, {QStringLiteral("elsewhere %1 127.0.0.1 %2")
                                                 .arg(QString::fromStdString(m_sim.Camera(0).mac))
                                                 .arg(refusing)}));
  QFile user(userInventory);
  ASSERT_TRUE(user.open(QIODevice::ReadOnly));
  const QByteArray userBefore = user.readAll();
  user.close();
  WriteConfig("check-interval = 1\n");
  auto agent = StartAgent();

  const QString state = QStringLiteral("sonvelle/shop-12/camera/%1/state").arg(Key(m_sim, 0));
  ASSERT_TRUE(sonvelle::test::WaitUntil(
      [&] {
        return Json(RetainedOf(m_broker.Port(), state, 1000)).value("state").toString() ==
               u"online";
      },
      20000))
      << RetainedOf(m_broker.Port(), state).toStdString() << agent->Stderr().toStdString();
  // The simulator's own counter shows that the state came from asking the camera.
  EXPECT_GE(Requests(m_sim, 0, "list"), 1);
  // The states are kept in the file the agent serves.
  ASSERT_TRUE(sonvelle::test::WaitUntil(
      [&] {
        // Opened anew in each round, to see the file as it is by then. A read that does not parse
        // yields an empty array and is simply tried again.
        QFile served(m_files.inventory);
        if (!served.open(QIODevice::ReadOnly)) return false;
        const QJsonArray cameras = QJsonDocument::fromJson(served.readAll())
                                       .object()
                                       .value(QLatin1String("cameras"))
                                       .toArray();
        return !cameras.isEmpty() &&
               cameras[0].toObject().value(QLatin1String("state")).toString() == u"online";
      },
      10000));
  ASSERT_TRUE(user.open(QIODevice::ReadOnly));
  // Compares bytes, so even a rewrite that merely changed the layout would fail.
  EXPECT_EQ(user.readAll(), userBefore);
}

TEST_F(AgentServe, PlayAndStopCommandsRunOnTheirCamerasAndAreAnswered) {
  WriteConfig();
  auto agent = StartAgent();
  // The unknown key "colour" must not turn the command into a refusal.
  QJsonObject reply = Command(QStringLiteral("sonvelle/shop-12/camera/%1/set").arg(Key(m_sim, 1)),
                              R"({"action":"play","slot":2,"id":"p-1","colour":"ignored"})");
  EXPECT_EQ(reply.value(QLatin1String("id")).toString(), u"p-1");
  EXPECT_EQ(reply.value(QLatin1String("action")).toString(), u"play");
  QJsonArray results = reply.value(QLatin1String("results")).toArray();
  ASSERT_EQ(results.size(), 1) << QJsonDocument(reply).toJson().toStdString();
  EXPECT_EQ(results[0].toObject().value(QLatin1String("status")).toString(), u"ok");
  EXPECT_EQ(results[0].toObject().value(QLatin1String("camera")).toString(), u"front");
  EXPECT_EQ(results[0].toObject().value(QLatin1String("mac")).toString(), Key(m_sim, 1));
  EXPECT_EQ(m_sim.Status(1).value(QLatin1String("playing")).toString(), u"02.mp3");
  // Camera 0 stays untouched: the command was addressed to camera 1 alone.
  EXPECT_EQ(Requests(m_sim, 0, "play"), 0);

  // A group, then the whole site.
  reply = Command(QStringLiteral("sonvelle/shop-12/group/entrance/set"),
                  R"({"action":"play","slot":4,"id":9})");
  // Sent as a number and expected back as one; toInt on a JSON string would give 0.
  EXPECT_EQ(reply.value(QLatin1String("id")).toInt(), 9);
  EXPECT_EQ(reply.value(QLatin1String("results")).toArray().size(), 2);
  EXPECT_EQ(m_sim.Status(0).value(QLatin1String("playing")).toString(), u"04.mp3");
  // Camera 2 is in "shop", so a play sent to "entrance" must pass it by.
  EXPECT_EQ(Requests(m_sim, 2, "play"), 0);
  reply = Command(QStringLiteral("sonvelle/shop-12/set"), R"({"action":"stop"})");
  results = reply.value(QLatin1String("results")).toArray();
  ASSERT_EQ(results.size(), 3);
  for (const QJsonValue& r : results)
    EXPECT_EQ(r.toObject().value(QLatin1String("status")).toString(), u"ok");
  // The plays before have sent no stop of their own, so exactly one each shows that the site-wide
  // command reached every camera once.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Requests(m_sim, i, "stop"), 1);

  // A camera that does not answer: the reply says why.
  ASSERT_TRUE(m_sim.StopAndHoldPorts());
  reply = Command(QStringLiteral("sonvelle/shop-12/camera/%1/set").arg(Key(m_sim, 0)),
                  R"({"action":"play","slot":1})");
  results = reply.value(QLatin1String("results")).toArray();
  ASSERT_EQ(results.size(), 1);
  // "failed" stands inside a camera's result, for a command that was accepted and tried. A refused
  // command has its status at the top level and no results.
  EXPECT_EQ(results[0].toObject().value(QLatin1String("status")).toString(), u"failed");
  EXPECT_FALSE(results[0].toObject().value(QLatin1String("cause")).toString().isEmpty());
}

TEST_F(AgentServe, RefusedCommandsPlayNothing) {
  QTemporaryDir sounds;
  ASSERT_TRUE(WriteFile(sounds.filePath(QStringLiteral("bell.mp3")), "x"));
  // The rules argument serves here to add a plain setting, the folder that the two "sound" cases
  // below are looked up in.
  WriteConfig(QStringLiteral("sounds = %1\n").arg(sounds.path()).toUtf8());
  // A file beside the sounds folder that a path in a name would reach.
  ASSERT_TRUE(WriteFile(m_dir.filePath(QStringLiteral("secret.mp3")), "x"));
  auto agent = StartAgent();
  const QString one = QStringLiteral("sonvelle/shop-12/camera/%1/set").arg(Key(m_sim, 0));
  const struct {
    QString topic;
    QByteArray payload;
    // A part of the expected cause, not the whole text; it also labels the case when a check
    // fails.
    const char* cause;
  } cases[] = {
      {one, "{\"action\": play", "not a JSON object"},
      {one, R"({"action":"jump","id":"j"})", "unknown action 'jump'"},
      {one, R"({"action":"play","slot":9})", "from 1 to 5"},
      {QStringLiteral("sonvelle/shop-12/camera/0200000000ff/set"), R"({"action":"play","slot":1})",
       "no camera with MAC"},
      {QStringLiteral("sonvelle/shop-12/camera/%1/set").arg(Key(m_sim, 0).toUpper()),
       R"({"action":"stop"})", "no camera key"},
      {QStringLiteral("sonvelle/shop-12/group/lobby/set"), R"({"action":"stop"})",
       "no camera in group 'lobby'"},
      {one, R"({"action":"sound","name":"../secret.mp3"})", "plain file name"},
      {one, R"({"action":"sound","name":"absent.mp3"})", "no sound 'absent.mp3'"},
      {one, QByteArray(R"({"action":"announce","text":")") + QByteArray(4001, 'a') + "\"}",
       "more than the 4000"},
  };
  for (const auto& c : cases) {
    const QJsonObject reply = Command(c.topic, c.payload);
    EXPECT_EQ(reply.value(QLatin1String("status")).toString(), u"refused") << c.cause;
    EXPECT_TRUE(reply.value(QLatin1String("cause")).toString().contains(QLatin1String(c.cause)))
        << c.cause << " -> " << reply.value(QLatin1String("cause")).toString().toStdString();
    // No results means that the command was turned down as a whole, before it was tried on a
    // camera.
    EXPECT_FALSE(reply.contains(QLatin1String("results")));
  }
  // The health rounds ask each camera for its music list, which changes nothing; every other
  // request would be a refused command carried out.
  for (size_t i = 0; i < 3; ++i) {
    const QJsonObject requests = m_sim.Status(i).value(QLatin1String("requests")).toObject();
    // Walks through whatever kinds the simulator reports, so a kind added there later is covered
    // without a change here.
    for (auto it = requests.begin(); it != requests.end(); ++it) {
      if (it.key() == u"list") continue;
      EXPECT_EQ(it.value().toInt(), 0) << it.key().toStdString();
    }
  }
}

TEST_F(AgentServe, ARuleFiresOncePerCooldownUnderAnEventStorm) {
  // The three match lines must hold together. The targets are camera 0 by name and camera 2
  // through its group, while camera 1 is left out. A cooldown of 600 outlasts the test, so a
  // second firing would be an error and not a new period.
  WriteConfig(
      "[rule back-door-person]\ntopic = nvr/events\nmatch.type = new\nmatch.after.label = person\n"
      "match.after.camera = back\naction = play 3\ncameras = back-door, group:shop\ncooldown = "
      "600\n");
  auto agent = StartAgent();
  QList<QByteArray> storm;
  // The person is in "before" and a car in "after"; a rule that looked at the wrong half, or at
  // any label, would fire here.
  storm.append(
      R"({"type":"new","before":{"label":"person","camera":"back"},"after":{"label":"car","camera":"back"}})");
  storm.append("not json at all");
  // Event 0 is an "update" and must not match; events 1 to 39 are "new" and do. Their scores run
  // from 0.51 to 0.89, so the payloads differ while the matched fields stay the same.
  for (int i = 0; i < 40; ++i)
    storm.append(
        QStringLiteral(
            R"({"type":"%1","before":{"label":"person","camera":"back"},"after":{"label":"person","camera":"back","score":0.%2}})")
            .arg(i == 0 ? QStringLiteral("update") : QStringLiteral("new"))
            .arg(50 + i)
            .toUtf8());
  ASSERT_TRUE(Publish(m_broker.Port(), QStringLiteral("nvr/events"), storm));
  // A command after the storm is answered after whatever the storm started.
  const QJsonObject reply = Command(
      QStringLiteral("sonvelle/shop-12/camera/%1/set").arg(Key(m_sim, 1)), R"({"action":"stop"})");
  ASSERT_EQ(reply.value(QLatin1String("results")).toArray().size(), 1);
  EXPECT_TRUE(sonvelle::test::WaitUntil([&] { return Requests(m_sim, 2, "play") == 1; }, 10000));
  for (size_t i : {0u, 2u}) {
    // One play for 39 matching events: the first fires the rule and the cooldown holds back the
    // rest.
    EXPECT_EQ(Requests(m_sim, i, "play"), 1) << i;
    EXPECT_EQ(m_sim.Status(i).value(QLatin1String("playing")).toString(), u"03.mp3");
  }
  EXPECT_EQ(Requests(m_sim, 1, "play"), 0);
  // Stderr returns the log of the whole run, so this counts the firings since the start.
  EXPECT_EQ(agent->Stderr().count("rule 'back-door-person' fired"), 1)
      << agent->Stderr().toStdString();
}

TEST_F(AgentServe, SigtermStopsCleanlyWithStatusOffline) {
  WriteConfig();
  auto agent = StartAgent();
  agent->Signal(SIGTERM);
  EXPECT_EQ(agent->Wait(), 0) << agent->Stderr().toStdString();
  // Read once without polling: by the time the process has ended, the status must already have
  // changed.
  EXPECT_EQ(RetainedOf(m_broker.Port(), kStatus), "offline");
  const QByteArray err = agent->Stderr();
  EXPECT_TRUE(err.contains("<5>stopping on")) << err.toStdString();
  // Each line of the log must start with a one-digit priority in angle brackets, the form systemd
  // reads from a service's standard error; <5> is a notice.
  for (const QByteArray& line : err.split('\n')) {
    if (!line.isEmpty()) {
      EXPECT_TRUE(line.size() > 3 && line[0] == '<' && line[2] == '>') << line.toStdString();
    }
  }
}

TEST_F(AgentServe, TellsSystemdItIsReadyAndFeedsTheWatchdog) {
  WriteConfig();
  const QString path = m_dir.filePath(QStringLiteral("notify"));
  // Bound before the agent starts, because a datagram sent to a path without a socket is lost.
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Strictly less, to leave room for the terminating zero that strcpy writes.
  ASSERT_LT(static_cast<size_t>(path.size()), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, QFile::encodeName(path).constData());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Ends a recv after ten seconds of silence, so a quiet agent makes the test fail instead of
  // hang.
  timeval wait{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  auto agent =
      StartAgent({QStringLiteral("NOTIFY_SOCKET=") + path, QStringLiteral("WATCHDOG_USEC=400000")});
  // StartAgent has already waited for "online", so the first datagrams are queued in the socket by
  // now and are read in order. The newline added after each keeps neighbours from running
  // together.
  QByteArray heard;
  auto hear = [&] {
    char buffer[512];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) heard += QByteArray(buffer, n) + '\n';
    return n > 0;
  };
  while (heard.count("WATCHDOG=1") < 3 && hear()) {
  }
  EXPECT_TRUE(heard.contains("READY=1")) << heard.toStdString();
  EXPECT_GE(heard.count("WATCHDOG=1"), 3) << heard.toStdString();
  // indexOf gives -1 for a missing text, which would pass this comparison; the two checks above
  // rule that out.
  EXPECT_LT(heard.indexOf("READY=1"), heard.indexOf("WATCHDOG=1"));
  agent->Signal(SIGTERM);
  // Watchdog messages may still arrive before the stop notice, so reading goes on until it is seen
  // or the socket falls silent.
  while (!heard.contains("STOPPING=1") && hear()) {
  }
  EXPECT_TRUE(heard.contains("STOPPING=1"));
  EXPECT_EQ(agent->Wait(), 0);
  close(fd);
}

TEST_F(AgentServe, ABrokerDownAtStartOrGoneIsRetriedAndToldOnlineAgain) {
  const uint16_t port = m_broker.Port();
  m_broker.Stop();
  WriteConfig();
  // Built directly, because StartAgent would wait for an "online" that cannot arrive while the
  // broker is down.
  AgentProcess agent(m_files, {});
  ASSERT_TRUE(agent.Started());
  // Rules-free work goes on without a broker; the agent keeps trying.
  ASSERT_TRUE(sonvelle::test::WaitUntil(
      [&] {
        return agent.Stderr().contains("retrying") || agent.Stderr().contains("reconnecting");
      },
      10000))
      << agent.Stderr().toStdString();
  ASSERT_TRUE(m_broker.Restart()) << m_broker.Error().toStdString();
  // The agent's configuration names this port, so the broker must come back on the same one.
  ASSERT_EQ(m_broker.Port(), port);
  // Longer than the default wait, to leave room for the pauses between the agent's attempts.
  EXPECT_TRUE(WaitForRetained(port, kStatus, "online", 40000)) << agent.Stderr().toStdString();
  // Gone again (the broker keeps nothing): back, it hears "online" again and takes commands.
  ASSERT_TRUE(m_broker.Restart());
  EXPECT_TRUE(WaitForRetained(port, kStatus, "online", 40000)) << agent.Stderr().toStdString();
  // A new connection to an emptied broker has no subscriptions, so an answered command shows that
  // the agent subscribed again.
  const QJsonObject reply =
      Command(QStringLiteral("sonvelle/shop-12/camera/%1/set").arg(Key(m_sim, 2)),
              R"({"action":"play","slot":5})");
  EXPECT_EQ(reply.value(QLatin1String("results")).toArray().size(), 1);
  EXPECT_EQ(m_sim.Status(2).value(QLatin1String("playing")).toString(), u"05.mp3");
}

}  // namespace
