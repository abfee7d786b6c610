// SPDX-License-Identifier: MIT
// announce to a set that mixes both kinds of camera: the slot camera gets its upload and play
// as before, the stream camera the same words live, and the report says of each how it was
// reached; to stream cameras alone the words are only spoken live.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>

#include "tests/fleet/TalkSound.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"
#include "tests/support/StreamCamera.h"
#include "tests/support/WaitUntil.h"

namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;
using sonvelle::test::StreamCamera;

constexpr char kPorchPassword[] = "porch:pass word";

class CliAnnounceLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_env.env = {QStringLiteral("XDG_CACHE_HOME=") + m_dir.path() + QStringLiteral("/cache"),
                 QStringLiteral("SONVELLE_INVENTORY_FILE=") + m_dir.path() +
                     QStringLiteral("/cameras.json")};
    ASSERT_TRUE(m_slot.Started()) << m_slot.Error();
    ASSERT_TRUE(m_stream.Started()) << m_stream.Process().Error();
    const std::string credentials = sonvelle::test::WriteCredentials(
        m_dir.path().toStdString(), "porch.cred", std::string("admin:") + kPorchPassword, 0600);
    const QStringList adds[] = {
        {"cameras", "add",
         QStringLiteral("%1:%2").arg(QString::fromStdString(m_slot.Host())).arg(m_slot.Port()),
         "--name", "till", "--group", "shop"},
        {"cameras", "add", "--rtsp", QString::fromStdString(m_stream.Url()), "--name", "porch",
         "--credentials-file", QString::fromStdString(credentials), "--group", "shop"}};
    for (const QStringList& add : adds) {
      const CliResult r = RunCli(add, m_env);
      ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    }
  }
  // What the porch heard: more than a second of speech, loud enough to be words.
  void ExpectSpeechArrived() const {
    const std::vector<int> sessions = m_stream.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const std::vector<int16_t> heard = m_stream.Sound(0, sessions[0]);
    ASSERT_GT(heard.size(), 8000u);
    double energy = 0;
    for (const int16_t s : heard) energy += double(s) * s;
    EXPECT_GT(std::sqrt(energy / double(heard.size())), 300.0);
    EXPECT_EQ(m_stream.Requests().back().method, "TEARDOWN");
  }

  QTemporaryDir m_dir;
  CliRunOptions m_env;
  CamSimProcess m_slot;
  StreamCamera m_stream{{}, {std::string("SONVELLE_CAMSIM_PASSWORD=") + kPorchPassword}};
};

TEST_F(CliAnnounceLiveTest, TheSlotCameraUploadsAndPlaysAndTheStreamCameraHearsItLive) {
  const CliResult r = RunCli(
      {"announce", "--group", "shop", "--json", "--", "The shop closes in ten minutes"}, m_env);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(m_slot.Status()["playing"].toString(), QStringLiteral("05.mp3"));
  ExpectSpeechArrived();
  // The slot camera's rows as announce writes them; the porch's says it was spoken live.
  const QString till =
      QStringLiteral("%1:%2").arg(QString::fromStdString(m_slot.Host())).arg(m_slot.Port());
  int slotRows = 0;
  QJsonObject live;
  for (const QByteArray& line : r.out.split('\n')) {
    if (line.isEmpty()) continue;
    const QJsonObject row = QJsonDocument::fromJson(line).object();
    if (row["camera"].toString() == till) {
      ++slotRows;
      EXPECT_EQ(row["slot"].toInt(), 5);
      EXPECT_FALSE(row.contains(QStringLiteral("reached")));
    } else {
      live = row;
    }
  }
  EXPECT_EQ(slotRows, 2) << "an upload row and a play row: " << r.out.constData();
  EXPECT_EQ(live["camera"].toString(), QStringLiteral("porch")) << r.out.constData();
  EXPECT_EQ(live["reached"].toString(), QStringLiteral("live"));
  EXPECT_EQ(live["format"].toString(), QStringLiteral("PCMU/8000"));
  EXPECT_TRUE(live["error"].isNull());
  EXPECT_GT(live["soundMs"].toInt(), 1000);
  EXPECT_TRUE(r.err.contains("1 stream camera(s): 1 spoken live, 0 failed")) << r.err.constData();
}

TEST_F(CliAnnounceLiveTest, ToAStreamCameraAloneTheWordsAreOnlySpokenLive) {
  const CliResult r =
      RunCli({"announce", "--camera", "name:porch", "--", "Please close the porch door"}, m_env);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.out.contains("porch: spoken live, PCMU/8000, ")) << r.out.constData();
  EXPECT_FALSE(r.err.contains("no camera took")) << r.err.constData();
  ExpectSpeechArrived();
  EXPECT_EQ(m_slot.Status()["requests"].toObject()["upload"].toInt(), 0);
}

TEST_F(CliAnnounceLiveTest, CtrlCWhileSpeakingLiveEndsTheSessionWithATeardown) {
  QProcess cli;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& change : m_env.env)
    environment.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
  cli.setProcessEnvironment(environment);
  cli.start(QString::fromStdString(sonvelle::test::BinPath("sonvelle-cli")),
            {"announce", "--camera", "name:porch", "--repeat", "5", "--",
             "Attention please: the shop closes in ten minutes, please bring your purchases to "
             "the tills"});
  ASSERT_TRUE(cli.waitForStarted(10000));
  const bool arrived = sonvelle::test::WaitUntil(
      [&] {
        const std::vector<int> sessions = m_stream.Sessions();
        return !sessions.empty() && m_stream.Packets(0, sessions.back()).size() >= 25;
      },
      30000);
  ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
  ASSERT_TRUE(cli.waitForFinished(20000)) << "the announcement did not end after SIGINT";
  ASSERT_TRUE(arrived) << cli.readAllStandardError().constData();
  EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(cli.exitCode(), 130);
  const QByteArray out = cli.readAllStandardOutput();
  EXPECT_TRUE(out.contains("porch: stopped by SIGINT after ")) << out.constData();
  EXPECT_EQ(m_stream.Requests().back().method, "TEARDOWN");
  // Five sayings are far more than the moment it was let speak.
  const int session = m_stream.Sessions().back();
  EXPECT_LT(m_stream.Packets(0, session).size(), 500u);
}

}  // namespace
