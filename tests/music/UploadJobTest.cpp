// SPDX-License-Identifier: MIT
// The upload job: order, the stop at the first failed upload, the Play state
// from the music list, and progress per file; against a scripted camera for
// the faults and against the simulated camera for real uploads.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "music/CameraMusic.h"
#include "music/UploadJob.h"
#include "tests/music/MusicFiles.h"
#include "tests/music/ScriptedCamera.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"

namespace {

// Runs whole upload jobs and compares what the camera received with what the observer was told.
// The recorder appends to its vectors in call order, under a mutex, and the tests read them once
// the job has returned. A fixture builds jobs from generated local files, one for each slot.
// Scripted replies supply failures at chosen points, and the simulated camera shows that the
// stored bytes equal the local ones. The last test cancels a job from inside one of its own
// callbacks.
class RecordingObserver : public UploadJobObserver {
 public:
  void SetPlayEnabled(uint32_t slot, bool enabled) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_play.push_back({slot, enabled});
  }
  void OnFileProgress(int index, int count, uint64_t sent, uint64_t total) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Progress can be reported many times for one file; only the call where everything has been
    // sent is kept, so a file should appear here once.
    if (sent == total) m_finished.push_back({index, count});
  }
  void OnFileUploaded(int index, int count, bool uploaded) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_uploaded.push_back({index, uploaded});
    (void)count;
  }
  // Holds slot numbers, while m_uploaded and m_finished hold the zero-based position in the job:
  // slot 3 as second file is 3 here and 1 there.
  std::vector<std::pair<uint32_t, bool>> m_play;
  std::vector<std::pair<int, bool>> m_uploaded;
  std::vector<std::pair<int, int>> m_finished;  // files whose whole body went out
  std::mutex m_mutex;
};

CameraMusic MusicFor(uint16_t port) {
  CameraMusic music;
  music.m_settings.m_cameraHost = QStringLiteral("127.0.0.1");
  music.m_settings.m_cameraPort = port;
  music.m_settings.m_timeoutMs = 20000;
  return music;
}

class UploadJobTest : public ::testing::Test {
 protected:
  // Slots and paths are parallel lists, so both must grow together. Length and seed follow the
  // slot, so slot 5 gets 2005 bytes that differ from those of slot 4, and files mixed up on the
  // way would show.
  UploadJob Job(const std::vector<uint32_t>& slotList) {
    UploadJob job;
    for (uint32_t slot : slotList) {
      job.m_jobSlots.append(slot);
      job.m_jobPaths.append(
          m_files.Write(QStringLiteral("local-%1.mp3").arg(slot), PatternBytes(2000 + slot, slot)));
    }
    return job;
  }
  // An upload changes the receive time-out in the registry store for a while, so every test gets a
  // store of its own.
  PrivateRegistry m_registry;
  MusicFiles m_files;
};

TEST_F(UploadJobTest, ScriptedCameraCases) {
  using Play = std::vector<std::pair<uint32_t, bool>>;
  struct Case {
    const char* what;
    std::vector<uint32_t> slotList;
    std::vector<ScriptedReply> uploads;
    std::vector<ScriptedReply> lists;
    std::vector<std::string> log;
    Play play;
    std::vector<std::pair<int, bool>> uploaded;
    int32_t result;
  };
  // After each good upload the list is fetched and the slot's file name is looked for anywhere in
  // its text, which is why "101.mp3" enables slot 1. A failed list leaves Play as it was and does
  // not fail the job. Only status 200 counts as uploaded. A failed upload ends the job before its
  // list request, so the log stops there and later slots are missing. A job with no files succeeds
  // without any request.
  const Case cases[] = {
      {"second upload fails",
       {1, 3, 5},
       {{200}, {500}},
       {{200, "01.mp3\n"}},
       {"upload 01.mp3", "list", "upload 03.mp3"},
       {{1, true}},
       {{0, true}, {1, false}},
       0},
      {"first upload fails",
       {2, 4},
       {{401}},
       {{200, "02.mp3\n"}},
       {"upload 02.mp3"},
       {},
       {{0, false}},
       0},
      {"list fails: Play unchanged, job succeeds",
       {2},
       {{200}},
       {{500, "02.mp3"}},
       {"upload 02.mp3", "list"},
       {},
       {{0, true}},
       1},
      {"list lacks the name: Play disabled",
       {2},
       {{200}},
       {{200, "01.mp3\n03.mp3\n"}},
       {"upload 02.mp3", "list"},
       {{2, false}},
       {{0, true}},
       1},
      {"101.mp3 enables slot 1",
       {1},
       {{200}},
       {{200, "101.mp3\n"}},
       {"upload 01.mp3", "list"},
       {{1, true}},
       {{0, true}},
       1},
      {"202 is a failure",
       {4, 5},
       {{202}},
       {{200, "04.mp3"}},
       {"upload 04.mp3"},
       {},
       {{0, false}},
       0},
      {"list differs per file",
       {1, 2},
       {{200}},
       {{200, "01.mp3"}, {500}},
       {"upload 01.mp3", "list", "upload 02.mp3", "list"},
       {{1, true}},
       {{0, true}, {1, true}},
       1},
      {"empty job", {}, {{200}}, {{200}}, {}, {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new camera for each case starts both scripts at their first reply and begins with an empty
    // log.
    ScriptedCamera camera(c.uploads, c.lists);
    ASSERT_TRUE(camera.Start());
    CameraMusic music = MusicFor(camera.Port());
    RecordingObserver observer;
    // -1 is neither outcome, so a job that never wrote its result would be noticed.
    int32_t uploadResult = -1;
    // The return value is 1 in every case, including those with a failed upload. Success or
    // failure is told through uploadResult alone.
    EXPECT_EQ(RunUploadJob(music, Job(c.slotList), uploadResult, observer), 1);
    EXPECT_EQ(uploadResult, c.result);
    EXPECT_EQ(camera.Log(), c.log);
    EXPECT_EQ(observer.m_play, c.play);
    EXPECT_EQ(observer.m_uploaded, c.uploaded);
  }
}

TEST_F(UploadJobTest, ProgressIsReportedPerFile) {
  ScriptedCamera camera({{200}}, {{200, ""}});
  ASSERT_TRUE(camera.Start());
  CameraMusic music = MusicFor(camera.Port());
  uint64_t ownerSaw = 0;  // an observer the owner had set goes on seeing the bytes
  // The job needs this same hook for its own per-file progress, so it has to pass the numbers on
  // to the owner's function while it runs.
  music.m_uploadProgress = [&ownerSaw](uint64_t sent, uint64_t) {
    ownerSaw = std::max(ownerSaw, sent);
  };
  RecordingObserver observer;
  int32_t uploadResult = -1;
  RunUploadJob(music, Job({5, 2, 4}), uploadResult, observer);
  // Positions in the job, not slots: slots 5, 2 and 4 are reported as 0, 1 and 2 of 3.
  const std::vector<std::pair<int, int>> finished = {{0, 3}, {1, 3}, {2, 3}};
  EXPECT_EQ(observer.m_finished, finished);
  // The totals cover the whole request body and not just the file. The largest file is slot 5's
  // with 2005 bytes, and the multipart framing adds 188 for a six-character name, which makes
  // 2193.
  EXPECT_EQ(ownerSaw, 188u + 2005u);
  ASSERT_TRUE(music.m_uploadProgress) << "the owner's observer is put back";
}

TEST_F(UploadJobTest, FilesLandInTheSimulatedCameraAndPlayFollows) {
  sonvelle::test::CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  CameraMusic music = MusicFor(sim.Port());
  RecordingObserver observer;
  int32_t uploadResult = -1;
  // Kept in a variable because its local paths are needed again for the comparison below.
  const UploadJob job = Job({4, 2});
  RunUploadJob(music, job, uploadResult, observer);
  EXPECT_EQ(uploadResult, 1);
  // Follows the order of the job, 4 before 2, not the order of the slot numbers.
  const std::vector<std::pair<uint32_t, bool>> play = {{4, true}, {2, true}};
  EXPECT_EQ(observer.m_play, play);
  for (int i = 0; i < 2; ++i) {
    const QString stored =
        QString::fromStdString(sim.StorageDir()) + u'/' + SlotFileName(job.m_jobSlots[i]);
    EXPECT_EQ(ReadWhole(stored), ReadWhole(job.m_jobPaths[i])) << stored.toStdString();
  }
  // The music object keeps the text of a fetched list, and the last fetch came after slot 2 had
  // been stored.
  EXPECT_TRUE(music.m_musicList.contains(QStringLiteral("02.mp3")));
}

TEST_F(UploadJobTest, ACameraThatRefusesEndsTheJobAtTheFirstFile) {
  sonvelle::test::CamSimProcess sim({"--status", "500"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  CameraMusic music = MusicFor(sim.Port());
  RecordingObserver observer;
  int32_t uploadResult = -1;
  RunUploadJob(music, Job({1, 2}), uploadResult, observer);
  EXPECT_EQ(uploadResult, 0);
  // Play is set only from a list, and no list is asked for after a failed upload.
  EXPECT_TRUE(observer.m_play.empty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(sim.StorageDir()) + QStringLiteral("/01.mp3")));
}

TEST_F(UploadJobTest, TenMebibytesLandByteForByte) {
  sonvelle::test::CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QByteArray file = PatternBytes(10 * 1024 * 1024, 77);
  const QString path = m_files.Write(QStringLiteral("big.mp3"), file);
  CameraMusic music = MusicFor(sim.Port());
  // Calls the upload directly, without a job, so neither an observer nor a list request takes
  // part.
  ASSERT_EQ(music.UploadMusicFile(3, path), 1) << music.m_lastStatus;
  const QByteArray stored =
      ReadWhole(QString::fromStdString(sim.StorageDir()) + QStringLiteral("/03.mp3"));
  EXPECT_EQ(stored.size(), file.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print ten mebibytes; the size check
  // before it tells a cut file from a changed one.
  EXPECT_TRUE(stored == file);
}

}  // namespace

namespace {

// Cancelled once slot 1's Play button has been set: slot 1 keeps that state,
// the job ends there as failed, and slot 2 is never sent.
class CancellingObserver : public RecordingObserver {
 public:
  explicit CancellingObserver(http::RequestControl* control) : m_control(control) {}
  void SetPlayEnabled(uint32_t slot, bool enabled) override {
    // Recorded before the cancel, so the state that slot 1 reached is kept. This runs inside the
    // job, between the first file's list and the second file's upload.
    RecordingObserver::SetPlayEnabled(slot, enabled);
    m_control->Cancel();
  }

 private:
  http::RequestControl* m_control;
};

TEST_F(UploadJobTest, ACancelledJobEndsWhereItStands) {
  // The list names both files, so a job that went on to slot 2 would enable it and show up in
  // m_play.
  ScriptedCamera camera({ScriptedReply(200)}, {ScriptedReply(200, "01.mp3 02.mp3")});
  ASSERT_TRUE(camera.Start());
  CameraMusic music = MusicFor(camera.Port());
  http::RequestControl control;
  // The observer and the music object must share one control, or the cancel would not reach the
  // job.
  music.m_control = &control;
  CancellingObserver observer(&control);
  int32_t result = -1;
  RunUploadJob(music, Job({1, 2}), result, observer);
  // The first file did arrive, yet a cancelled job counts as failed as a whole.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(camera.Log(), (std::vector<std::string>{"upload 01.mp3", "list"}));
  EXPECT_EQ(observer.m_play, (std::vector<std::pair<uint32_t, bool>>{{1, true}}));
}

}  // namespace
