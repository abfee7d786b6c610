// SPDX-License-Identifier: MIT
// sonvelle-agent's "sound" command as a process: a file of the sounds folder is made
// camera-ready, uploaded into the sound slot and played; and SIGTERM during an upload that
// never ends abandons it, answers the command and leaves no lease on the receive time-out.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

#include "tests/agent/AgentPeers.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace agenttest;
using sonvelle::test::CamSimProcess;

// A second of a 440 Hz tone as 16-bit mono PCM in a WAV file.
QByteArray ToneWav() {
  // As many samples as the rate makes one second, and at 2 bytes each 44100 bytes of data.
  const int rate = 22050;
  QByteArray pcm;
  for (int i = 0; i < rate; ++i) {
    // A peak of 8000 is about a quarter of the 16-bit range, so the cast cannot overflow.
    const auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
    // Low byte first, as WAV wants it: 8000 is 0x1F40 and is stored as 40 1F.
    pcm.append(static_cast<char>(sample & 0xff)).append(static_cast<char>((sample >> 8) & 0xff));
  }
  auto le32 = [](uint32_t v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
  };
  auto le16 = [](uint16_t v) {
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
  };
  // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk and 8 for
  // the data header make 36, and with 44100 bytes of samples 44136. In the format chunk 1 is PCM
  // and the next 1 the single channel; then come the bytes per second (rate * 2), the 2 bytes per
  // sample and the 16 bits.
  return "RIFF" + le32(36 + static_cast<uint32_t>(pcm.size())) + "WAVEfmt " + le32(16) + le16(1) +
         le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" +
         le32(static_cast<uint32_t>(pcm.size())) + pcm;
}

class AgentSound : public ::testing::Test {
 protected:
  // Takes the simulator from the test, so that each test can choose its options. The sound,
  // inventory and configuration are written before the agent starts, and m_topic is set last, so
  // Start has to come before any publish. A failed ASSERT in here returns to the test, which then
  // carries on.
  void Start(CamSimProcess& sim) {
    ASSERT_TRUE(m_broker.Started()) << m_broker.Error().toStdString();
    ASSERT_TRUE(sim.Started()) << sim.Error();
    m_files = {m_dir.path(), m_dir.filePath(QStringLiteral("agent.conf")),
               m_dir.filePath(QStringLiteral("cameras.json"))};
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sounds")));
    ASSERT_TRUE(WriteFile(m_dir.filePath(QStringLiteral("sounds/door bell.wav")), ToneWav()));
    // Four fields without a group, so the camera can be reached by its own topic or the site's,
    // but not through a group.
    ASSERT_TRUE(WriteInventory(
        m_files.inventory,
        {QStringLiteral("door %1 %2 %3")
             .arg(QString::fromStdString(sim.Camera().mac), QString::fromStdString(sim.Host()))
             .arg(sim.Port())}));
    // Slot 4 is set here, and the checks for 04.mp3 and for the "4" entry in the inventory depend
    // on it.
    ASSERT_TRUE(
        WriteFile(m_files.config,
                  QStringLiteral("site = shop-12\nbroker = 127.0.0.1:%1\ninventory = cameras.json\n"
                                 "sounds = sounds\nsound-slot = 4\n")
                      .arg(m_broker.Port())
                      .toUtf8()));
    m_agent = std::make_unique<AgentProcess>(m_files, QStringList{});
    ASSERT_TRUE(m_agent->Started());
    ASSERT_TRUE(
        WaitForRetained(m_broker.Port(), QStringLiteral("sonvelle/shop-12/status"), "online"))
        << m_agent->Stderr().toStdString();
    m_topic = QStringLiteral("sonvelle/shop-12/camera/%1/set")
                  .arg(QString::fromStdString(sim.Camera().mac).toLower());
  }

  // Counts the word "Holder" in the file that SONVELLE_REGISTRY_FILE points to, which
  // AgentEnvironment places in the agent's home. A file that does not exist yet counts as no
  // holder.
  int Holders() const {
    QFile f(m_dir.filePath(QStringLiteral("registry")));
    return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count("Holder")) : 0;
  }

  Broker m_broker;
  QTemporaryDir m_dir;
  AgentFiles m_files;
  std::unique_ptr<AgentProcess> m_agent;
  QString m_topic;
};

TEST_F(AgentSound, ASoundIsPreparedUploadedIntoItsSlotAndPlayed) {
  CamSimProcess sim;
  Start(sim);
  // One subscriber serves the whole test; its buffer gives the replies in order, and the ids tell
  // them apart.
  Subscriber replies(m_broker.Port(), QStringLiteral("sonvelle/shop-12/reply"));
  ASSERT_TRUE(replies.Start());
  ASSERT_TRUE(Publish(m_broker.Port(), m_topic,
                      {R"({"action":"sound","name":"door bell.wav","id":"s1"})"}));
  // A longer wait than the default, as the reply comes after the sound has been converted,
  // uploaded and played.
  const QJsonObject reply = QJsonDocument::fromJson(replies.Next(60000)).object();
  EXPECT_EQ(reply.value(QLatin1String("id")).toString(), u"s1");
  const QJsonArray results = reply.value(QLatin1String("results")).toArray();
  ASSERT_EQ(results.size(), 1) << QJsonDocument(reply).toJson().toStdString()
                               << m_agent->Stderr().toStdString();
  EXPECT_EQ(results[0].toObject().value(QLatin1String("status")).toString(), u"ok")
      << results[0].toObject().value(QLatin1String("cause")).toString().toStdString();
  EXPECT_EQ(sim.Status().value(QLatin1String("playing")).toString(), u"04.mp3");
  QFile stored(QString::fromStdString(sim.StorageDir()) + QStringLiteral("/04.mp3"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray head = stored.read(3);
  // An MP3 starts with an ID3 tag or with a frame whose first byte is 0xff. The WAV file stored as
  // it was would start with "RIFF". The size is checked first because a short file has no byte to
  // index.
  EXPECT_TRUE(head == "ID3" || (head.size() == 3 && static_cast<uint8_t>(head[0]) == 0xff))
      << "not an MP3";

  // The same sound again: the camera holds it, so it is only played.
  auto again = [&](const char* id) {
    ASSERT_TRUE(Publish(m_broker.Port(), m_topic,
                        {QStringLiteral(R"({"action":"sound","name":"door bell.wav","id":"%1"})")
                             .arg(QLatin1String(id))
                             .toUtf8()}));
    const QJsonObject r = QJsonDocument::fromJson(replies.Next(60000)).object();
    EXPECT_EQ(r.value(QLatin1String("id")).toString(), QLatin1String(id));
    // at(0) on an empty array gives an undefined value, so a reply without results fails the
    // comparison and does not crash.
    EXPECT_EQ(r.value(QLatin1String("results"))
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QLatin1String("status"))
                  .toString(),
              u"ok");
  };
  auto requests = [&](const char* kind) {
    return sim.Status()
        .value(QLatin1String("requests"))
        .toObject()
        .value(QLatin1String(kind))
        .toInt();
  };
  again("s2");
  // The counters run from the simulator's start: one upload in total after two commands means that
  // the second one sent no file.
  EXPECT_EQ(requests("upload"), 1);
  EXPECT_EQ(requests("play"), 2);
  // Another program put its own file into the slot since, as the inventory records it.
  QFile inventory(m_files.inventory);
  ASSERT_TRUE(inventory.open(QIODevice::ReadOnly));
  // The agent's own inventory is changed and not replaced, so whatever else it has recorded there
  // stays as it was.
  QJsonObject doc = QJsonDocument::fromJson(inventory.readAll()).object();
  inventory.close();
  QJsonArray cameras = doc.value(QLatin1String("cameras")).toArray();
  QJsonObject camera = cameras[0].toObject();
  // Replaces the whole slot record with another source, a checksum that is not the sound's and a
  // time far ahead, so it cannot pass for the agent's own upload.
  camera.insert(QStringLiteral("slots"),
                QJsonObject{{QStringLiteral("4"),
                             QJsonObject{{QStringLiteral("source"), QStringLiteral("other.mp3")},
                                         {QStringLiteral("sha256"), QString(64, u'a')},
                                         {QStringLiteral("when"),
                                          QStringLiteral("2099-01-01T00:00:00.000Z")}}}});
  cameras[0] = camera;
  doc.insert(QStringLiteral("cameras"), cameras);
  // Written while the agent runs, so the next command has to go by the file's present contents and
  // not by what the agent remembers.
  ASSERT_TRUE(WriteFile(m_files.inventory, QJsonDocument(doc).toJson()));
  again("s3");
  // The foreign record forces a second upload, and the third play follows it.
  EXPECT_EQ(requests("upload"), 2);
  EXPECT_EQ(requests("play"), 3);
}

TEST_F(AgentSound, AnAnnouncementIsSpokenUploadedAndPlayed) {
  CamSimProcess sim;
  Start(sim);
  Subscriber replies(m_broker.Port(), QStringLiteral("sonvelle/shop-12/reply"));
  ASSERT_TRUE(replies.Start());
  ASSERT_TRUE(
      Publish(m_broker.Port(), m_topic,
              {R"({"action":"announce","text":"The shop closes soon","chime":true,"id":"a1"})"}));
  // The longest wait of these tests: the speech has to be made before it can be uploaded and
  // played.
  const QJsonObject reply = QJsonDocument::fromJson(replies.Next(90000)).object();
  EXPECT_EQ(reply.value(QLatin1String("id")).toString(), u"a1");
  EXPECT_EQ(reply.value(QLatin1String("action")).toString(), u"announce");
  const QJsonArray results = reply.value(QLatin1String("results")).toArray();
  ASSERT_EQ(results.size(), 1) << QJsonDocument(reply).toJson().toStdString()
                               << m_agent->Stderr().toStdString();
  EXPECT_EQ(results[0].toObject().value(QLatin1String("status")).toString(), u"ok")
      << results[0].toObject().value(QLatin1String("cause")).toString().toStdString();
  // The announcement slot is the last one by default.
  EXPECT_EQ(sim.Status().value(QLatin1String("playing")).toString(), u"05.mp3");
  // A size above 1000 bytes rules out an empty or barely started file; the sound itself is not
  // examined.
  EXPECT_GT(QFileInfo(QString::fromStdString(sim.StorageDir()) + QStringLiteral("/05.mp3")).size(),
            1000);
}

TEST_F(AgentSound, SigtermDuringAnUploadAbandonsItAndLeavesNoLease) {
  // With this option the upload does not finish, so the signal below is certain to arrive in the
  // middle of one.
  CamSimProcess sim({"--hang-upload"});
  Start(sim);
  Subscriber replies(m_broker.Port(), QStringLiteral("sonvelle/shop-12/reply"));
  ASSERT_TRUE(replies.Start());
  ASSERT_TRUE(Publish(m_broker.Port(), m_topic,
                      {R"({"action":"sound","name":"door bell.wav","id":"s2"})"}));
  // The lease in the registry is the sign that the upload is under way. A signal sent before that
  // could end the agent without an upload to abandon.
  ASSERT_TRUE(sonvelle::test::WaitUntil([&] { return Holders() == 1; }, 60000))
      << "the upload never took the lease: " << m_agent->Stderr().toStdString();
  m_agent->Signal(SIGTERM);
  // A hanging upload must neither hold up the exit beyond Wait's 15 seconds nor change the exit
  // code.
  EXPECT_EQ(m_agent->Wait(), 0) << m_agent->Stderr().toStdString();
  // Read after the process has ended, so the agent must have sent this reply before it exited; the
  // subscriber has kept it since.
  const QJsonObject reply = QJsonDocument::fromJson(replies.Next()).object();
  EXPECT_EQ(reply.value(QLatin1String("id")).toString(), u"s2");
  const QJsonArray results = reply.value(QLatin1String("results")).toArray();
  ASSERT_EQ(results.size(), 1) << QJsonDocument(reply).toJson().toStdString();
  // The command had been accepted and begun, so it is answered as "failed" with a result for the
  // camera, and the cause must say something.
  EXPECT_EQ(results[0].toObject().value(QLatin1String("status")).toString(), u"failed");
  EXPECT_FALSE(results[0].toObject().value(QLatin1String("cause")).toString().isEmpty());
  // The agent has ended by now, so the lease must have been given back during its shutdown.
  EXPECT_EQ(Holders(), 0);
  EXPECT_EQ(RetainedOf(m_broker.Port(), QStringLiteral("sonvelle/shop-12/status")), "offline");
  // An upload cut short must not be followed by a play of the slot.
  EXPECT_TRUE(sim.Status().value(QLatin1String("playing")).toString().isEmpty());
}

}  // namespace
