// SPDX-License-Identifier: MIT
// One stuck camera holds no other: the engine fails a camera that makes no progress for the
// stall limit, alone and with its own cause, and an announcement plays on the cameras that
// took it while a late one is still uploading, then on the late one once it is ready.
#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <mutex>
#include <thread>

#include "fleet/Announcement.h"
#include "fleet/CameraChain.h"
#include "fleet/FleetEngine.h"
#include "fleet/SharedBodies.h"
#include "music/CameraMusic.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"

// Named: the test files share one unit in a unity build.
namespace stall_test {

using sonvelle::test::CamSimProcess;

// Far beyond any stall a case sets: an end within it is the stall's doing.
constexpr int32_t kLongLimitMs = 600000;

CameraAddress AddressOf(const CamSimProcess& sim) {
  return CameraAddress{QString::fromStdString(sim.Host(0)), sim.Port(0)};
}

int Requests(const CamSimProcess& sim, const char* kind) {
  return sim.Status(0)["requests"].toObject()[QLatin1String(kind)].toInt(-1);
}

MusicMaker MakerWith(int32_t timeLimitMs) {
  return [timeLimitMs](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    music.m_settings.m_timeoutMs = timeLimitMs;
    return music;
  };
}

class Quiet : public FleetObserver {
 public:
  void OnCameraEnded(const CameraOutcome&) override {}
};

class StallTest : public ::testing::Test {
 protected:
  PrivateRegistry m_registry;  // uploads lease the receive time-out in the settings store
  MusicFiles m_files;
};

TEST(StallTextTest, WholeSecondsRoundedUp) {
  EXPECT_EQ(StallText(30000), QStringLiteral("the camera made no progress for 30 s"));
  EXPECT_EQ(StallText(1500), QStringLiteral("the camera made no progress for 2 s"));
  EXPECT_EQ(StallText(1), QStringLiteral("the camera made no progress for 1 s"));
}

// A camera that never answers its upload, or answers later than the stall limit, fails with
// the stall's cause while the healthy camera beside it is served; one that answers within
// the limit is not a stall.
TEST_F(StallTest, AnUploadWithoutProgressFailsThatCameraAlone) {
  struct Case {
    std::vector<std::string> flags;
    int32_t stallMs;
    CameraOutcome::End end;
    const char* error;
  };
  const Case cases[] = {
      {{"--hang-upload"}, 1500, CameraOutcome::End::Failed, "the camera made no progress for 2 s"},
      {{"--slow-ms", "4000"},
       1000,
       CameraOutcome::End::Failed,
       "the camera made no progress for 1 s"},
      {{"--slow-ms", "300"}, 5000, CameraOutcome::End::Succeeded, ""},
  };
  const QString path = m_files.Write(QStringLiteral("s.mp3"), PatternBytes(30000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags.back());
    CamSimProcess fine;
    CamSimProcess odd(c.flags);
    ASSERT_TRUE(fine.Started()) << fine.Error();
    ASSERT_TRUE(odd.Started()) << odd.Error();
    FleetRequest request;
    request.command = FleetCommand::Upload;
    request.timeLimitMs = kLongLimitMs;
    request.makeMusic = MakerWith(kLongLimitMs);
    request.stallMs = c.stallMs;
    int failed = -1;
    ASSERT_TRUE(BuildUploadBodies({4}, {path}, &request.uploads, &failed));
    FleetEngine engine(std::move(request), {AddressOf(odd), AddressOf(fine)});
    Quiet quiet;
    const std::vector<CameraOutcome> rows = engine.Run(quiet);

    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(engine.Cancelled()) << "a stall cancels one camera, not the job";
    EXPECT_EQ(rows[1].end, CameraOutcome::End::Succeeded) << rows[1].error.toStdString();
    EXPECT_EQ(rows[0].end, c.end) << rows[0].detail.toStdString();
    EXPECT_EQ(rows[0].error, QString::fromLatin1(c.error));
    if (c.end == CameraOutcome::End::Failed) {
      EXPECT_EQ(rows[0].detail, QStringLiteral("slot 4 ('%1') was not uploaded: %2")
                                    .arg(path, QString::fromLatin1(c.error)));
      EXPECT_TRUE(rows[0].uploaded.isEmpty());
      EXPECT_EQ(CamerasNotSucceeded(rows).size(), 1);
    }
  }
}

// A camera alone holds up no other, so it keeps its whole time limit: a slow answer past the
// stall limit still succeeds, as a single camera always has.
TEST_F(StallTest, ACameraAloneKeepsItsWholeTimeLimit) {
  CamSimProcess slow({"--slow-ms", "2500"});
  ASSERT_TRUE(slow.Started()) << slow.Error();
  const QString path = m_files.Write(QStringLiteral("alone.mp3"), PatternBytes(20000));
  FleetRequest request;
  request.command = FleetCommand::Upload;
  request.timeLimitMs = kLongLimitMs;
  request.makeMusic = MakerWith(kLongLimitMs);
  request.stallMs = 500;
  int failed = -1;
  ASSERT_TRUE(BuildUploadBodies({2}, {path}, &request.uploads, &failed));
  FleetEngine engine(std::move(request), {AddressOf(slow)});
  Quiet quiet;
  const std::vector<CameraOutcome> rows = engine.Run(quiet);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].end, CameraOutcome::End::Succeeded) << rows[0].error.toStdString();
}

// Without a stall limit only the time limit or Cancel ends a camera that never answers: a
// Cancel then reads as a stop, not as a stall.
TEST_F(StallTest, NoStallLimitLeavesAHungCameraToCancel) {
  CamSimProcess hanging({"--hang-upload"});
  ASSERT_TRUE(hanging.Started()) << hanging.Error();
  FleetRequest request;
  request.command = FleetCommand::Upload;
  request.timeLimitMs = kLongLimitMs;
  request.makeMusic = MakerWith(kLongLimitMs);
  request.stallMs = 0;
  int failed = -1;
  ASSERT_TRUE(BuildUploadBodies({2}, {m_files.Write(QStringLiteral("h.mp3"), PatternBytes(2000))},
                                &request.uploads, &failed));
  FleetEngine engine(std::move(request), {AddressOf(hanging)});
  std::atomic<bool> ended{false};
  std::thread canceller([&] {
    // Well past what a stall limit would have allowed had one been set.
    for (int i = 0; i < 30 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine.Cancel();
  });
  Quiet quiet;
  const std::vector<CameraOutcome> rows = engine.Run(quiet);
  ended = true;
  canceller.join();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].end, CameraOutcome::End::Stopped) << rows[0].error.toStdString();
  EXPECT_FALSE(rows[0].error.contains(QStringLiteral("no progress")));
}

// Makes the sound by writing it; tells whether the upload stage had returned when each play
// stage began.
class LateFrontEnd : public AnnounceFrontEnd {
 public:
  explicit LateFrontEnd(QByteArray sound) : m_sound(std::move(sound)) {}
  AnnounceSound MakeSound(const QString& path, const std::atomic<bool>&,
                          const std::function<void(double)>&) override {
    QFile file(path);
    AnnounceSound made;
    made.ok = file.open(QIODevice::WriteOnly) && file.write(m_sound) == m_sound.size();
    return made;
  }
  std::vector<CameraOutcome> RunStage(AnnounceStage stage, FleetEngine& engine) override {
    if (stage == AnnounceStage::Playing) {
      std::lock_guard lock(m_mutex);
      m_playsWhileUploading.push_back(!m_uploadReturned);
      m_playedCameras.push_back(int(engine.Cameras().size()));
    }
    std::vector<CameraOutcome> rows = AnnounceFrontEnd::RunStage(stage, engine);
    if (stage == AnnounceStage::Uploading) m_uploadReturned = true;
    return rows;
  }

  QByteArray m_sound;
  std::atomic<bool> m_uploadReturned{false};
  std::mutex m_mutex;
  std::vector<bool> m_playsWhileUploading;
  std::vector<int> m_playedCameras;
};

AnnouncePlan LatePlan(QList<CameraAddress> cameras, const QString& soundPath, int32_t stallMs) {
  AnnouncePlan plan;
  plan.slot = 5;
  plan.cameras = std::move(cameras);
  plan.soundPath = soundPath;
  plan.timeLimitMs = kLongLimitMs;
  plan.makeMusic = MakerWith(kLongLimitMs);
  plan.lateWaitMs = 300;
  plan.stallMs = stallMs;
  plan.resume = false;
  return plan;
}

TEST_F(StallTest, AnnouncementPlaysOnTheReadyWhileAStuckCameraUploadsAndReportsIt) {
  CamSimProcess fine({"--count", "2"});
  CamSimProcess hanging({"--hang-upload"});
  ASSERT_TRUE(fine.Started()) << fine.Error();
  ASSERT_TRUE(hanging.Started()) << hanging.Error();
  const QList<CameraAddress> cameras = {
      CameraAddress{QString::fromStdString(fine.Host(0)), fine.Port(0)}, AddressOf(hanging),
      CameraAddress{QString::fromStdString(fine.Host(1)), fine.Port(1)}};
  LateFrontEnd frontEnd(PatternBytes(4000));
  Announcement announcement(LatePlan(cameras, m_files.Folder() + "/a.mp3", 4000));
  const AnnounceResult result = announcement.Run(frontEnd);

  ASSERT_EQ(result.rows.size(), 3u);
  EXPECT_EQ(result.Played(), 2);
  EXPECT_TRUE(result.rows[0].Played() && result.rows[2].Played());
  EXPECT_FALSE(result.rows[0].late || result.rows[2].late);
  EXPECT_FALSE(result.rows[1].Uploaded());
  EXPECT_FALSE(result.rows[1].askedToPlay);
  EXPECT_EQ(result.rows[1].upload.error, StallText(4000));
  EXPECT_EQ(frontEnd.m_playsWhileUploading, std::vector<bool>{true})
      << "the ready cameras play before the stuck one's upload has ended";
  EXPECT_EQ(frontEnd.m_playedCameras, std::vector<int>{2});
  EXPECT_EQ(Requests(hanging, "play"), 0);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(fine.Status(i)["playing"].toString(), QStringLiteral("05.mp3")) << i;
}

TEST_F(StallTest, ALateCameraPlaysOnItsOwnOnceItIsReady) {
  CamSimProcess fine;
  CamSimProcess slow({"--slow-ms", "1500"});
  ASSERT_TRUE(fine.Started()) << fine.Error();
  ASSERT_TRUE(slow.Started()) << slow.Error();
  LateFrontEnd frontEnd(PatternBytes(4000));
  Announcement announcement(
      LatePlan({AddressOf(slow), AddressOf(fine)}, m_files.Folder() + "/a.mp3", 20000));
  const AnnounceResult result = announcement.Run(frontEnd);

  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.Played(), 2);
  EXPECT_FALSE(result.rows[1].late);
  EXPECT_TRUE(result.rows[0].late) << "the slow camera was asked after the other";
  EXPECT_EQ(frontEnd.m_playedCameras, (std::vector<int>{1, 1}));
  EXPECT_EQ(frontEnd.m_playsWhileUploading.front(), true);
  EXPECT_EQ(Requests(slow, "play"), 1);
  EXPECT_EQ(slow.Status(0)["playing"].toString(), QStringLiteral("05.mp3"));
}

}  // namespace stall_test
