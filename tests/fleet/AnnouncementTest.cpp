// SPDX-License-Identifier: MIT
// The one announcement flow on real simulated cameras, with a front end that makes its sound
// by writing a file: one body stored whole by every camera, only those that took it asked to
// play, each played where it took it, the stages told in order, and nothing sent when the
// sound is not made, cannot be read, or the announcement is cancelled or stopped.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <mutex>
#include <thread>

#include "fleet/Announcement.h"
#include "fleet/FleetEngine.h"
#include "fleet/OutcomeText.h"
#include "music/CameraMusic.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"

namespace {

using sonvelle::test::CamSimProcess;

CameraAddress AddressOf(const CamSimProcess& sim, size_t i = 0) {
  return CameraAddress{QString::fromStdString(sim.Host(i)), sim.Port(i)};
}

int Requests(const CamSimProcess& sim, const char* kind, size_t i = 0) {
  return sim.Status(i)["requests"].toObject()[QLatin1String(kind)].toInt(-1);
}

QString Where(const CameraAddress& camera) { return CameraText(camera); }

QString Playing(const CamSimProcess& sim, size_t i = 0) {
  return sim.Status(i)["playing"].toString();
}

QString SlotFile(uint32_t slot) {
  return QStringLiteral("%1.mp3").arg(slot, 2, 10, QLatin1Char('0'));
}

AnnouncePlan PlanFor(QList<CameraAddress> cameras, const QString& soundPath) {
  AnnouncePlan plan;
  plan.cameras = std::move(cameras);
  plan.soundPath = soundPath;
  plan.timeLimitMs = 20000;
  plan.makeMusic = [](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    music.m_settings.m_timeoutMs = 20000;
    return music;
  };
  return plan;
}

// Makes the sound by writing the given bytes (none: makes nothing), and keeps what it hears.
class WritingFrontEnd : public AnnounceFrontEnd {
 public:
  explicit WritingFrontEnd(QByteArray sound, bool ok = true)
      : m_sound(std::move(sound)), m_ok(ok) {}

  AnnounceSound MakeSound(const QString& path, const std::atomic<bool>& cancel,
                          const std::function<void(double)>& progress) override {
    AnnounceSound made;
    made.cancelled = cancel.load();
    if (!m_ok || made.cancelled) {
      made.error = QStringLiteral("no voice");
      return made;
    }
    if (!m_sound.isEmpty()) {
      QFile file(path);
      made.ok = file.open(QIODevice::WriteOnly) && file.write(m_sound) == m_sound.size();
    } else {
      made.ok = true;  // says so, but wrote nothing
    }
    progress(1.0);
    return made;
  }
  bool TakeCameras(QList<CameraAddress>* cameras) override {
    ++m_taken;
    return m_take ? m_take(cameras) : true;
  }
  void OnStage(AnnounceStage stage, double fraction) override {
    std::lock_guard lock(m_mutex);
    if (m_stages.empty() || m_stages.back() != stage) m_stages.push_back(stage);
    if (stage == AnnounceStage::Uploading) m_lastUpload = std::max(m_lastUpload, fraction);
  }
  std::vector<CameraOutcome> RunStage(AnnounceStage stage, FleetEngine& engine) override {
    if (m_beforeStage) m_beforeStage(stage);
    std::vector<CameraOutcome> rows = AnnounceFrontEnd::RunStage(stage, engine);
    if (m_afterStage) m_afterStage(stage, &rows);
    return rows;
  }
  bool Stopped() const override { return m_stopped; }

  QByteArray m_sound;
  bool m_ok;
  int m_taken = 0;
  std::function<bool(QList<CameraAddress>*)> m_take;
  std::function<void(AnnounceStage)> m_beforeStage;
  std::function<void(AnnounceStage, std::vector<CameraOutcome>*)> m_afterStage;
  std::atomic<bool> m_stopped{false};
  std::mutex m_mutex;
  std::vector<AnnounceStage> m_stages;
  double m_lastUpload = 0.0;
};

class AnnouncementTest : public ::testing::Test {
 protected:
  QString SoundPath() const { return m_files.Folder() + QStringLiteral("/announcement.mp3"); }
  PrivateRegistry m_registry;  // uploads lease the receive time-out in the settings store
  MusicFiles m_files;
};

TEST_F(AnnouncementTest, EveryCameraThatTookItPlaysItAndTheOthersSayWhyNot) {
  CamSimProcess sims({"--count", "2"});
  CamSimProcess refusing({"--status", "500"});
  ASSERT_TRUE(sims.Started()) << sims.Error();
  ASSERT_TRUE(refusing.Started()) << refusing.Error();
  const QByteArray sound = PatternBytes(40000);
  WritingFrontEnd frontEnd(sound);
  Announcement announcement(
      PlanFor({AddressOf(sims, 0), AddressOf(refusing), AddressOf(sims, 1)}, SoundPath()));
  const AnnounceResult result = announcement.Run(frontEnd);

  EXPECT_TRUE(result.spoken);
  EXPECT_TRUE(result.readable);
  EXPECT_FALSE(result.cancelled);
  ASSERT_EQ(result.rows.size(), 3u);
  EXPECT_EQ(result.Took(), 2);
  EXPECT_EQ(result.Played(), 2);
  EXPECT_TRUE(result.rows[0].Played());
  EXPECT_FALSE(result.rows[1].Uploaded());
  EXPECT_FALSE(result.rows[1].askedToPlay) << "a camera that did not take it is not asked";
  EXPECT_EQ(result.rows[1].upload.status, 500);
  EXPECT_TRUE(result.rows[2].Played());
  EXPECT_EQ(Where(result.rows[2].upload.camera), Where(AddressOf(sims, 1)))
      << "rows in camera order";

  // Without a slot, the one kept for announcements; the same bytes on every card.
  const QString file = SlotFile(kDefaultAnnounceSlot);
  for (size_t i = 0; i < sims.Count(); ++i) {
    EXPECT_EQ(ReadWhole(QString::fromStdString(sims.StorageDir(i)) + u'/' + file), sound) << i;
    EXPECT_EQ(Playing(sims, i), file) << i;
  }
  EXPECT_EQ(Requests(refusing, "play"), 0);
  EXPECT_EQ(frontEnd.m_taken, 1);
  EXPECT_EQ(frontEnd.m_stages,
            (std::vector<AnnounceStage>{AnnounceStage::Speaking, AnnounceStage::Uploading,
                                        AnnounceStage::Playing}));
  EXPECT_DOUBLE_EQ(frontEnd.m_lastUpload, 1.0) << "the upload's share reaches the whole";
}

// Each way the announcement ends before a camera is asked: nothing reaches the camera.
TEST_F(AnnouncementTest, NothingIsSentWithoutASoundToSend) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const struct {
    const char* what;
    bool made;
    QByteArray sound;
    bool take;
    bool spoken, readable, tookCameras;
  } cases[] = {
      {"the sound was not made", false, "x", true, false, true, true},
      {"the sound made is not there", true, "", true, true, false, true},
      {"the front end found no cameras", true, "x", false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(SoundPath());
    WritingFrontEnd frontEnd(c.sound, c.made);
    frontEnd.m_take = [&c](QList<CameraAddress>*) { return c.take; };
    Announcement announcement(PlanFor({AddressOf(sim)}, SoundPath()));
    const AnnounceResult result = announcement.Run(frontEnd);
    EXPECT_EQ(result.spoken, c.spoken);
    EXPECT_EQ(result.readable, c.readable);
    EXPECT_EQ(result.tookCameras, c.tookCameras);
    EXPECT_EQ(result.error.isEmpty(), c.made);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(frontEnd.m_taken, c.made ? 1 : 0) << "cameras are asked for after the sound";
  }
  EXPECT_EQ(Requests(sim, "upload"), 0);
  EXPECT_EQ(Requests(sim, "play"), 0);
}

// A front end that found a camera at a new address during the upload (as the command line
// does for a camera that moved) has it played there.
TEST_F(AnnouncementTest, ACameraIsPlayedWhereItTookTheAnnouncement) {
  // One card seen at two addresses: what the upload stored there is on the card that plays.
  const std::string card = m_files.Folder().toStdString() + "/card";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(card)));
  CamSimProcess before({"--storage", card});
  CamSimProcess after({"--storage", card});
  ASSERT_TRUE(before.Started()) << before.Error();
  ASSERT_TRUE(after.Started()) << after.Error();
  WritingFrontEnd frontEnd(PatternBytes(2000));
  frontEnd.m_take = [&](QList<CameraAddress>* cameras) {
    *cameras = {AddressOf(before)};  // the front end's own choice wins over the plan's
    return true;
  };
  frontEnd.m_afterStage = [&](AnnounceStage stage, std::vector<CameraOutcome>* rows) {
    if (stage == AnnounceStage::Uploading && rows->size() == 1)
      (*rows)[0].camera = AddressOf(after);
  };
  AnnouncePlan plan = PlanFor({}, SoundPath());
  plan.slot = 2;
  Announcement announcement(std::move(plan));
  const AnnounceResult result = announcement.Run(frontEnd);
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_TRUE(result.rows[0].Played());
  EXPECT_EQ(Where(result.rows[0].play.camera), Where(AddressOf(after)));
  EXPECT_EQ(Playing(after), SlotFile(2));
  EXPECT_EQ(Requests(before, "play"), 0);
  EXPECT_EQ(Requests(before, "upload"), 1);
}

// Cancel from another thread while one camera hangs on its upload, or the front end's own
// stop: the hung request ends, and no camera is asked to play, not even one that took it.
TEST_F(AnnouncementTest, CancelOrAStopEndsTheUploadAndNothingPlays) {
  for (const bool byCancel : {true, false}) {
    SCOPED_TRACE(byCancel ? "Cancel" : "the front end's stop");
    CamSimProcess fine;
    CamSimProcess hanging({"--hang-upload"});
    ASSERT_TRUE(fine.Started()) << fine.Error();
    ASSERT_TRUE(hanging.Started()) << hanging.Error();
    WritingFrontEnd frontEnd(PatternBytes(2000));
    Announcement announcement(PlanFor({AddressOf(fine), AddressOf(hanging)}, SoundPath()));
    std::thread stopper;
    frontEnd.m_beforeStage = [&](AnnounceStage stage) {
      if (stage != AnnounceStage::Uploading) return;
      stopper = std::thread([&] {
        // Once the fine camera has its file, the hanging one is the only one in flight.
        for (int i = 0; i < 300 && Requests(fine, "upload") < 1; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (byCancel) {
          announcement.Cancel();
        } else {
          frontEnd.m_stopped = true;
          // A terminal's signal cancels the engine it runs; here, the flow's Cancel does.
          announcement.Cancel();
        }
      });
    };
    const AnnounceResult result = announcement.Run(frontEnd);
    if (stopper.joinable()) stopper.join();
    EXPECT_TRUE(result.cancelled);
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_TRUE(result.rows[0].Uploaded());
    EXPECT_FALSE(result.rows[1].Uploaded());
    EXPECT_FALSE(result.rows[0].askedToPlay);
    EXPECT_EQ(Requests(fine, "play"), 0);
    EXPECT_EQ(Requests(hanging, "play"), 0);
  }
}

}  // namespace
