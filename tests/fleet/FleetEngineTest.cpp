// SPDX-License-Identifier: MIT
// The fleet engine on real simulated cameras: no more cameras at a time than its jobs, a row
// per camera in camera order, one shared body stored whole by every camera, a failing camera
// that holds up no other, and Cancel from another thread ending hung requests and starting
// nothing more.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "fleet/CameraChain.h"
#include "fleet/FleetEngine.h"
#include "fleet/OutcomeText.h"
#include "fleet/SharedBodies.h"
#include "music/CameraMusic.h"
#include "music/UploadBody.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"

namespace {

using sonvelle::test::CamSimProcess;

// What the engine told, kept under a lock (its calls come from many workers).
class Recorder : public FleetObserver {
 public:
  // Counts each camera once by its index. m_started never shrinks, so the cameras running now are
  // those started less those ended: with 5 started and 2 ended, 3 are at work. The peak is taken
  // here because only a start can raise that number.
  void OnCameraStarted(int camera) override {
    std::lock_guard lock(m_mutex);
    m_started.insert(camera);
    m_mostAtOnce = std::max(m_mostAtOnce, int(m_started.size() - m_ended.size()));
    m_changed.notify_all();
  }
  void OnEntryProgress(int camera, int entry, uint64_t sent, uint64_t total) override {
    // Each report replaces the one before it, so after Run the map holds the last progress of each
    // upload, not its history.
    std::lock_guard lock(m_mutex);
    m_progress[{camera, entry}] = {sent, total};
  }
  void OnEntryEnded(int camera, int entry, bool uploaded) override {
    std::lock_guard lock(m_mutex);
    // Only uploads that went through are noted; one that ended without success leaves no trace
    // here.
    if (uploaded) m_uploaded.insert({camera, entry});
  }
  void OnPlayState(int camera, uint32_t slot, bool enabled) override {
    std::lock_guard lock(m_mutex);
    m_play[{camera, slot}] = enabled;
  }
  void OnCameraEnded(const CameraOutcome& outcome) override {
    std::lock_guard lock(m_mutex);
    // A camera that was never started still gets its row, but it must stay out of m_ended: it was
    // never in m_started, and counting it would make the running count too low.
    if (outcome.end != CameraOutcome::End::NotStarted) m_ended.insert(outcome.index);
    ++m_rows;
    m_changed.notify_all();
  }
  // Waits (up to 30 s) until n cameras have started.
  bool WaitStarted(size_t n) {
    // The wait needs a unique_lock because it lets go of the mutex while sleeping, so the workers
    // can record. It counts cameras ever started, also those that have ended since, and returns
    // false when the time runs out.
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(30),
                              [&] { return m_started.size() >= n; });
  }

  // The tests read the fields below without the lock, which holds only once Run has returned and
  // no worker calls in any more.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::set<int> m_started;
  std::set<int> m_ended;
  int m_rows = 0;
  int m_mostAtOnce = 0;
  // Keyed by camera and entry (the place in the request's uploads, not the slot); the value is
  // bytes sent and total.
  std::map<std::pair<int, int>, std::pair<uint64_t, uint64_t>> m_progress;
  std::set<std::pair<int, int>> m_uploaded;
  // Keyed by camera and slot number, unlike the two maps by entry.
  std::map<std::pair<int, uint32_t>, bool> m_play;
};

// One simulator process can stand for several cameras. They are listed process by process, and the
// tests rely on that order to match a row with its simulator.
QList<CameraAddress> CamerasOf(const std::vector<const CamSimProcess*>& sims) {
  QList<CameraAddress> cameras;
  for (const CamSimProcess* sim : sims)
    for (size_t i = 0; i < sim->Count(); ++i)
      cameras.append(CameraAddress{QString::fromStdString(sim->Host(i)), sim->Port(i)});
  return cameras;
}

// The time limit goes in twice, into the request and into the settings of each camera's
// CameraMusic, so that both agree.
FleetRequest RequestOf(FleetCommand command, int jobs, int32_t timeLimitMs = 20000) {
  FleetRequest request;
  request.command = command;
  request.jobs = jobs;
  request.timeLimitMs = timeLimitMs;
  // The limit is captured by value because the engine calls this after RequestOf has returned.
  request.makeMusic = [timeLimitMs](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    music.m_settings.m_timeoutMs = timeLimitMs;
    return music;
  };
  return request;
}

class FleetEngineTest : public ::testing::Test {
 protected:
  PrivateRegistry m_registry;  // uploads lease the receive time-out in the settings store
  MusicFiles m_files;
};

TEST(FleetJobsTest, DefaultsAndBounds) {
  struct Case {
    FleetCommand command;
    int asked;
    int jobs;
  };
  // Asking for 0 takes the command's default: kDefaultJobs for List and Upload, kMaxJobs for Play.
  // A number within bounds is kept, and one above kMaxJobs is cut down to it.
  const Case cases[] = {
      {FleetCommand::List, 0, kDefaultJobs},
      {FleetCommand::Upload, 0, kDefaultJobs},
      {FleetCommand::Play, 0, kMaxJobs},
      {FleetCommand::Stop, 3, 3},
      {FleetCommand::Play, 2, 2},
      {FleetCommand::List, kMaxJobs + 1, kMaxJobs},
  };
  for (const Case& c : cases) EXPECT_EQ(FleetJobs(c.command, c.asked), c.jobs) << c.asked;
  // Never more workers than cameras.
  EXPECT_EQ(
      FleetEngine(RequestOf(FleetCommand::Play, 0), {CameraAddress{}, CameraAddress{}}).Jobs(), 2);
}

TEST(MusicListLinesTest, LinesAsTheCameraSentThem) {
  struct Case {
    const char* reply;
    QStringList lines;
  };
  // A last line without a line end still counts, while a final line end adds no empty line after
  // it.
  const Case cases[] = {
      {"", {}},
      {"01.mp3\n02.mp3\n", {"01.mp3", "02.mp3"}},
      {"01.mp3\r\n02.mp3", {"01.mp3", "02.mp3"}},
      {"a\r\r\n\nb\n", {"a\r", "", "b"}},  // one CR ends a CR LF line; an empty line stays
  };
  for (const Case& c : cases)
    EXPECT_EQ(MusicListLines(QString::fromLatin1(c.reply)), c.lines) << c.reply;
}

TEST_F(FleetEngineTest, NoMoreCamerasAtOnceThanJobsAndARowPerCameraInOrder) {
  // The slow answers keep each worker busy long enough for the cameras to overlap; with instant
  // answers the peak might never reach the job count.
  CamSimProcess slow({"--count", "9", "--slow-ms", "300"});
  ASSERT_TRUE(slow.Started()) << slow.Error();
  const QList<CameraAddress> cameras = CamerasOf({&slow});
  FleetEngine engine(RequestOf(FleetCommand::Stop, 3), cameras);
  Recorder recorder;
  const std::vector<CameraOutcome> rows = engine.Run(recorder);

  // Equality checks both sides: more than 3 would break the limit, fewer would mean that workers
  // stood idle.
  EXPECT_EQ(recorder.m_mostAtOnce, 3);
  EXPECT_EQ(recorder.m_rows, 9);
  ASSERT_EQ(rows.size(), 9u);
  // Rows stand in the order of the camera list, whichever camera finished first.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(rows[size_t(i)].index, i);
    EXPECT_EQ(CameraText(rows[size_t(i)].camera), CameraText(cameras[i]));
    EXPECT_EQ(rows[size_t(i)].end, CameraOutcome::End::Succeeded)
        << rows[size_t(i)].error.toStdString();
    EXPECT_EQ(rows[size_t(i)].status, 200);
    EXPECT_TRUE(rows[size_t(i)].name.isEmpty() && rows[size_t(i)].mac.isEmpty());
  }
}

TEST_F(FleetEngineTest, OneSharedBodyIsStoredWholeByEveryCameraAndAFailingOneHoldsUpNone) {
  CamSimProcess healthy({"--count", "3"});
  CamSimProcess refusing({"--status", "500"});
  ASSERT_TRUE(healthy.Started()) << healthy.Error();
  ASSERT_TRUE(refusing.Started()) << refusing.Error();
  const QByteArray first = PatternBytes(48 * 1024, 3);
  const QByteArray second = PatternBytes(5000, 4);
  // Two jobs for four cameras, so the worker that meets the refusing camera has to go on to
  // another one.
  FleetRequest request = RequestOf(FleetCommand::Upload, 2);
  int failed = -1;
  // Slots and files pair up by position: a.mp3 goes to slot 2 and b.mp3 to slot 5. The cameras
  // store them under the slot's name, 02.mp3 and 05.mp3.
  ASSERT_TRUE(BuildUploadBodies({2, 5},
                                {m_files.Write(QStringLiteral("a.mp3"), first),
                                 m_files.Write(QStringLiteral("b.mp3"), second)},
                                &request.uploads, &failed));
  // The refusing camera comes second, among the healthy ones.
  QList<CameraAddress> cameras = CamerasOf({&healthy});
  // Inserting at 1 moves the later healthy cameras up, so the healthy rows are 0, 2 and 3.
  cameras.insert(1, CamerasOf({&refusing}).front());
  // The request is moved into the engine; from here on its uploads are read through
  // engine.Request().
  FleetEngine engine(std::move(request), cameras);
  Recorder recorder;
  const std::vector<CameraOutcome> rows = engine.Run(recorder);
  ASSERT_EQ(rows.size(), 4u);

  // The row counts the bytes of the upload bodies, so the expected sum comes from their sizes and
  // not from the 49152 and 5000 bytes of the files.
  const uint64_t bodies =
      engine.Request().uploads[0].body->Size() + engine.Request().uploads[1].body->Size();
  for (const int index : {0, 2, 3}) {
    const CameraOutcome& row = rows[size_t(index)];
    EXPECT_EQ(row.end, CameraOutcome::End::Succeeded) << row.error.toStdString();
    EXPECT_EQ(row.uploaded, (QList<uint32_t>{2, 5}));
    EXPECT_EQ(row.bytes, bodies);
    EXPECT_EQ(
        row.detail,
        QStringLiteral("uploaded slot 2 (02.mp3), Play enabled; slot 5 (05.mp3), Play enabled"));
    // at() throws when the camera reported nothing for this key, so a missing call fails the test
    // too.
    EXPECT_TRUE(recorder.m_play.at({index, 5}));
    const auto& [sent, total] = recorder.m_progress.at({index, 0});
    EXPECT_EQ(sent, total);
    EXPECT_EQ(total, engine.Request().uploads[0].body->Size());
    // Undoes the shift made by the insert: row 0 is simulator camera 0, row 2 is 1 and row 3 is 2.
    const size_t sim = size_t(index == 0 ? 0 : index - 1);
    const QString folder = QString::fromStdString(healthy.StorageDir(sim));
    EXPECT_EQ(ReadWhole(folder + QStringLiteral("/02.mp3")), first) << index;
    EXPECT_EQ(ReadWhole(folder + QStringLiteral("/05.mp3")), second) << index;
  }
  // Retrying the failed ones names the refusing camera alone.
  const QList<CameraAddress> retry = CamerasNotSucceeded(rows);
  ASSERT_EQ(retry.size(), 1);
  EXPECT_EQ(CameraText(retry.front()), CameraText(cameras[1]));
  const CameraOutcome& refused = rows[1];
  EXPECT_EQ(refused.end, CameraOutcome::End::Failed);
  EXPECT_EQ(refused.status, 500);
  // The first file's refusal ends this camera's work, so the row keeps slot 2, and slot 5 shows up
  // only as the one later file not attempted.
  EXPECT_EQ(refused.slot, 2u);
  EXPECT_TRUE(refused.uploaded.isEmpty());
  EXPECT_EQ(refused.error, QStringLiteral("the camera answered status 500"));
  EXPECT_EQ(refused.detail, QStringLiteral("slot 2 ('%1') was not uploaded: the camera answered "
                                           "status 500; 1 later file(s) not attempted")
                                .arg(engine.Request().uploads[0].file));
}

TEST_F(FleetEngineTest, CancelFromAnotherThreadEndsHungRequestsAndStartsNoMoreCameras) {
  CamSimProcess hanging({"--count", "6", "--hang-upload"});
  ASSERT_TRUE(hanging.Started()) << hanging.Error();
  // Ten minutes, so that the time limit does not end the hung uploads before Cancel does.
  FleetRequest request = RequestOf(FleetCommand::Upload, 2, 600000);
  int failed = -1;
  ASSERT_TRUE(BuildUploadBodies({1}, {m_files.Write(QStringLiteral("s.mp3"), PatternBytes(1000))},
                                &request.uploads, &failed));
  FleetEngine engine(std::move(request), CamerasOf({&hanging}));
  Recorder recorder;
  // Run blocks this thread, so Cancel has to come from another. It waits for two starts, when both
  // workers are held by a hung upload and four cameras are still waiting.
  std::thread canceller([&] {
    if (recorder.WaitStarted(2)) engine.Cancel();
  });
  const std::vector<CameraOutcome> rows = engine.Run(recorder);
  // Joined ahead of the first ASSERT: a failing one returns at once, and destroying a thread that
  // is still joinable would end the whole program.
  canceller.join();

  ASSERT_TRUE(engine.Cancelled());
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(recorder.m_started, (std::set<int>{0, 1}));
  for (const CameraOutcome& row : rows) {
    const bool started = row.index < 2;
    EXPECT_EQ(row.end, started ? CameraOutcome::End::Stopped : CameraOutcome::End::NotStarted)
        << row.index << ' ' << row.error.toStdString();
    // The row names the slot it was meant for even when its camera was never started.
    EXPECT_EQ(row.slot, 1u);
    EXPECT_TRUE(row.uploaded.isEmpty());
  }
}

TEST_F(FleetEngineTest, CancelBeforeRunSendsNothing) {
  CamSimProcess sim({"--count", "2"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // Puts the sound straight into each camera's storage as slot 3, so Play has something to play
  // without an upload before it.
  for (size_t i = 0; i < sim.Count(); ++i) {
    QFile stored(QString::fromStdString(sim.StorageDir(i)) + QStringLiteral("/03.mp3"));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly) && stored.write(PatternBytes(100)) == 100);
  }
  // Asks the simulator itself what it plays, independent of what the engine reports; the text is
  // empty while nothing plays.
  const auto playing = [&](size_t i) {
    return sim.Status(i).value(QStringLiteral("playing")).toString();
  };
  FleetRequest request = RequestOf(FleetCommand::Play, 0);
  request.playSlot = 3;

  // The request is copied, not moved, because the second engine below needs it again.
  FleetEngine cancelled(request, CamerasOf({&sim}));
  // A Cancel given before Run is not forgotten when Run begins: no camera starts, yet each still
  // gets its row.
  cancelled.Cancel();
  Recorder recorder;
  const std::vector<CameraOutcome> rows = cancelled.Run(recorder);
  EXPECT_TRUE(recorder.m_started.empty());
  ASSERT_EQ(rows.size(), 2u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].end, CameraOutcome::End::NotStarted);
    EXPECT_EQ(rows[i].slot, 3u);
    EXPECT_EQ(playing(i), QString()) << i;
  }

  // The same request, not cancelled, does reach the cameras.
  FleetEngine played(request, CamerasOf({&sim}));
  Recorder second;
  for (const CameraOutcome& row : played.Run(second))
    EXPECT_EQ(row.end, CameraOutcome::End::Succeeded) << row.error.toStdString();
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(playing(i), QStringLiteral("03.mp3")) << i;
}

}  // namespace
