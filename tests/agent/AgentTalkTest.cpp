// SPDX-License-Identifier: MIT
// The agent's actions on a site that mixes slot and stream cameras, through the real fleet
// code against the simulator: a sound reaches the slot camera by upload and play and the
// stream camera live, the same sound; an announcement is spoken live; play and stop answer
// for a stream camera that it has no slots, and the slot camera is served all the same.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "agent/FleetActions.h"
#include "tests/fleet/TalkSound.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/StreamCamera.h"

namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::StreamCamera;

constexpr char kPassword[] = "door:bell@/%";

class AgentTalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(m_slot.Started()) << m_slot.Error();
    ASSERT_TRUE(m_stream.Started()) << m_stream.Process().Error();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sounds")));
    m_tone = sonvelle::test::ToneSamples(16000, 1.5);
    ASSERT_TRUE(sonvelle::test::WriteWav(
        m_dir.filePath(QStringLiteral("sounds/bell.wav")).toStdString(), m_tone, 16000));
    m_settings.sounds = m_dir.filePath(QStringLiteral("sounds"));
    m_settings.timeLimitMs = 20000;
    inventory::Camera slot;
    slot.name = QStringLiteral("till");
    slot.mac = QStringLiteral("00:11:22:33:44:01");
    slot.host = QString::fromStdString(m_slot.Host());
    slot.port = m_slot.Port();
    inventory::Camera stream;
    stream.name = QStringLiteral("porch");
    stream.mac = QStringLiteral("00:11:22:33:44:02");
    stream.rtsp = QString::fromStdString(m_stream.Url());
    stream.credentialsFile = QString::fromStdString(sonvelle::test::WriteCredentials(
        m_dir.path().toStdString(), "porch.cred", std::string("admin:") + kPassword, 0600));
    m_cameras = {stream, slot};
  }

  QTemporaryDir m_dir;
  CamSimProcess m_slot;
  StreamCamera m_stream{{}, {std::string("SONVELLE_CAMSIM_PASSWORD=") + kPassword}};
  agent::FleetSettings m_settings;
  std::vector<inventory::Camera> m_cameras;
  std::vector<int16_t> m_tone;
};

TEST_F(AgentTalkTest, ASoundReachesTheSlotCameraByUploadAndTheStreamCameraLive) {
  agent::FleetActions actions(m_settings);
  agent::Action sound;
  sound.kind = agent::ActionKind::Sound;
  sound.sound = QStringLiteral("bell.wav");
  const std::vector<agent::CameraResult> rows = actions.Run(sound, m_cameras);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].camera, QStringLiteral("porch"));
  EXPECT_TRUE(rows[0].ok) << rows[0].cause.toStdString();
  EXPECT_EQ(rows[1].camera, QStringLiteral("till"));
  EXPECT_TRUE(rows[1].ok) << rows[1].cause.toStdString();
  EXPECT_EQ(m_slot.Status()["playing"].toString(), QStringLiteral("05.mp3"));
  // The same tone, levelled, as the porch heard it: the shape survives, not the level.
  const std::vector<int> sessions = m_stream.Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  const std::vector<int16_t> heard = m_stream.Sound(0, sessions[0]);
  EXPECT_GT(sonvelle::test::BestCorrelation(sonvelle::test::Decimated(m_tone, 2), heard, 2000),
            0.95);
  EXPECT_EQ(m_stream.Requests().back().method, "TEARDOWN");
}

TEST_F(AgentTalkTest, AnAnnouncementIsSpokenLive) {
  agent::FleetActions actions(m_settings);
  agent::Action announce;
  announce.kind = agent::ActionKind::Announce;
  announce.text = QStringLiteral("The porch door is open");
  const std::vector<agent::CameraResult> rows = actions.Run(announce, {m_cameras[0]});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].ok) << rows[0].cause.toStdString();
  const std::vector<int16_t> heard = m_stream.Sound(0, m_stream.Sessions().at(0));
  ASSERT_GT(heard.size(), 8000u) << "less than a second of speech";
  double energy = 0;
  for (const int16_t s : heard) energy += double(s) * s;
  EXPECT_GT(std::sqrt(energy / double(heard.size())), 300.0);
}

TEST_F(AgentTalkTest, PlayAndStopAnswerThatAStreamCameraHasNoSlots) {
  agent::FleetActions actions(m_settings);
  // The till holds the sound in its slot 5 first, so that its play has something to play.
  agent::Action sound;
  sound.kind = agent::ActionKind::Sound;
  sound.sound = QStringLiteral("bell.wav");
  ASSERT_TRUE(actions.Run(sound, {m_cameras[1]}).at(0).ok);
  for (const agent::ActionKind kind : {agent::ActionKind::Play, agent::ActionKind::Stop}) {
    SCOPED_TRACE(agent::ActionName(kind).toStdString());
    agent::Action action;
    action.kind = kind;
    action.slot = 5;
    const std::vector<agent::CameraResult> rows = actions.Run(action, m_cameras);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].ok);
    EXPECT_EQ(rows[0].cause.toStdString(),
              "porch is a stream camera: it takes announce and sound, not play or stop");
    EXPECT_EQ(rows[0].mac, QStringLiteral("001122334402"));
    EXPECT_TRUE(rows[1].ok) << rows[1].cause.toStdString();
  }
  EXPECT_TRUE(m_stream.Requests().empty()) << "the stream camera was asked something";
  EXPECT_EQ(m_slot.Status()["requests"].toObject()["play"].toInt(), 2);  // the sound's and ours
  EXPECT_EQ(m_slot.Status()["requests"].toObject()["stop"].toInt(), 1);
}

}  // namespace
