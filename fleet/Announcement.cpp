// SPDX-License-Identifier: MIT
#include "fleet/Announcement.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "fleet/FleetEngine.h"
#include "fleet/SharedBodies.h"
#include "fleet/SoundLength.h"
#include "fleet/UploadArrivals.h"
#include "music/CameraMusic.h"
#include "platform/receive_timeout.h"

namespace {

// The upload's bytes over every camera, as one fraction; the engine reports from several
// workers at once.
class UploadShare : public FleetObserver {
 public:
  UploadShare(size_t cameras, AnnounceFrontEnd& frontEnd)
      : m_sent(cameras, 0), m_frontEnd(frontEnd) {}

  // Every camera is sent the same body, so one camera's total stands for each.
  void OnEntryProgress(int camera, int, uint64_t sent, uint64_t total) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (camera < 0 || static_cast<size_t>(camera) >= m_sent.size() || total == 0) return;
    // Only the change since this camera's last report is added. If a camera starts over, going
    // from 800 bytes to 200, the unsigned difference wraps and m_done still drops by exactly 600.
    m_done += sent - m_sent[size_t(camera)];
    m_sent[size_t(camera)] = sent;
    // With 4 cameras and a body of 1000 bytes, 1000 bytes sent in all give 0.25. OnStage is called
    // with the mutex held, so the workers' reports reach the front end one at a time.
    const double all = static_cast<double>(total) * static_cast<double>(m_sent.size());
    m_frontEnd.OnStage(AnnounceStage::Uploading, std::min(1.0, static_cast<double>(m_done) / all));
  }
  // The engine's own rows are what the flow reads.
  void OnCameraEnded(const CameraOutcome&) override {}

 private:
  std::mutex m_mutex;
  std::vector<uint64_t> m_sent;
  uint64_t m_done = 0;
  AnnounceFrontEnd& m_frontEnd;
};

}  // namespace

int AnnounceResult::Took() const {
  int took = 0;
  for (const AnnounceRow& row : rows) took += row.Uploaded() ? 1 : 0;
  return took;
}

int AnnounceResult::Played() const {
  int played = 0;
  for (const AnnounceRow& row : rows) played += row.Played() ? 1 : 0;
  return played;
}

std::vector<CameraOutcome> AnnounceFrontEnd::RunStage(AnnounceStage stage, FleetEngine& engine) {
  (void)stage;  // only an upload tells of bytes
  UploadShare share(size_t(engine.Cameras().size()), *this);
  return engine.Run(share);
}

// Two sources of a stop are joined here: the flag set by Cancel from any thread, and the front
// end's own, which is noticed only when a step of the flow polls it.
bool Announcement::Stopping(const AnnounceFrontEnd& frontEnd) const {
  return m_cancel.load() || frontEnd.Stopped();
}

std::vector<CameraOutcome> Announcement::RunStage(AnnounceFrontEnd& frontEnd, AnnounceStage stage,
                                                  FleetEngine& engine) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cancel sets its flag under the same mutex, so no engine slips through: either the flag is
    // seen here, or the engine is already listed when Cancel walks the list.
    if (m_cancel) engine.Cancel();
    m_engines.push_back(&engine);
  }
  // Called with the mutex free, since it is not recursive and Cancel needs it while the stage
  // runs.
  frontEnd.OnStage(stage, 0.0);
  std::vector<CameraOutcome> rows = frontEnd.RunStage(stage, engine);
  std::lock_guard<std::mutex> lock(m_mutex);
  // The engine belongs to the caller and dies soon after, so it must leave the list before this
  // returns, or Cancel would reach a dead object.
  std::erase(m_engines, &engine);
  return rows;
}

std::unique_ptr<talk::PcmSource> AnnounceFrontEnd::SoundForTalk(const QString& path, QString* why) {
  (void)path;
  *why = QStringLiteral("this front end reads no sound for stream cameras");
  return nullptr;
}

talk::TalkObserver& AnnounceFrontEnd::TalkHeard() {
  static talk::TalkObserver none;
  return none;
}

// Needs the sound file already made. Without a PCM source no talk is created: each stream camera
// gets a failed row with the same reason, the observer hears of it, and m_live stays null, so Run
// has nothing to wait for.
void Announcement::StartLive(AnnounceFrontEnd& frontEnd, AnnounceResult* result) {
  if (m_plan.live.cameras.empty()) return;
  QString why;
  std::unique_ptr<talk::PcmSource> source = frontEnd.SoundForTalk(m_plan.soundPath, &why);
  if (!source) {
    for (size_t i = 0; i < m_plan.live.cameras.size(); ++i) {
      talk::TalkOutcome failed;
      failed.index = int(i);
      failed.end = talk::TalkOutcome::End::Failed;
      failed.error = why.toStdString();
      result->spokenLive.push_back(
          TalkRow(int(i), m_plan.live.cameras[i], failed, m_plan.live.done));
      frontEnd.TalkHeard().OnEnded(failed);
    }
    return;
  }
  // Cancel reads m_live from other threads, so it is created and started under the mutex, and a
  // Cancel that came earlier is passed on here.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_live = std::make_unique<StreamTalk>(m_plan.live);
  if (m_cancel) m_live->Cancel();
  m_live->Start(std::move(source), frontEnd.TalkHeard());
}

// Runs the slot cameras' part to its end, then waits for the live talk, if one was started. That
// holds for the early returns too: a busy lock or an unreadable sound does not cut the talk short.
AnnounceResult Announcement::Run(AnnounceFrontEnd& frontEnd) {
  AnnounceResult result = RunSlotCameras(frontEnd);
  if (!m_live) return result;
  // The front end's stop reaches the talk too, which may outlast the slot cameras' part.
  while (!m_live->Finished()) {
    if (Stopping(frontEnd)) m_live->Cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  result.spokenLive = m_live->Wait();
  result.cancelled = result.cancelled || Stopping(frontEnd);
  return result;
}

// Each step depends on the one before: sound, cameras, live talk, offset sounds, locks, upload,
// play, wait, resume. A step that fails returns the result as filled so far.
AnnounceResult Announcement::RunSlotCameras(AnnounceFrontEnd& frontEnd) {
  AnnounceResult result;
  frontEnd.OnStage(AnnounceStage::Speaking, 0.0);
  const AnnounceSound sound = frontEnd.MakeSound(
      m_plan.soundPath, m_cancel,
      [&frontEnd](double fraction) { frontEnd.OnStage(AnnounceStage::Speaking, fraction); });
  if (!sound.ok) {
    result.cancelled = sound.cancelled || m_cancel;
    result.error = sound.error;
    return result;
  }
  result.spoken = true;

  // A copy, because TakeCameras may replace the list and the plan is const.
  QList<CameraAddress> cameras = m_plan.cameras;
  if (!frontEnd.TakeCameras(&cameras)) {
    result.tookCameras = false;
    return result;
  }
  // Started before the offset sounds and the locks, so that stream cameras wait for neither.
  StartLive(frontEnd, &result);
  if (cameras.isEmpty() && !m_plan.live.cameras.empty()) return result;
  // Cameras with a loudness offset get the sound made for it, one sound per offset.
  std::vector<int> offsets;
  std::map<int, QString> offsetSounds;
  for (const CameraAddress& camera : cameras) {
    // The list stays parallel to cameras, while the map keeps one file per offset: offsets 0, -6,
    // -6 and 3 make two sounds, ending in .-6dB.mp3 and .3dB.mp3.
    offsets.push_back(frontEnd.LoudnessOffset(camera));
    if (offsets.back() != 0 && !offsetSounds.count(offsets.back()))
      offsetSounds[offsets.back()] =
          m_plan.soundPath + QStringLiteral(".%1dB.mp3").arg(offsets.back());
  }
  for (const auto& [offset, path] : offsetSounds) {
    const AnnounceSound made = frontEnd.MakeSoundAt(offset, path, m_cancel);
    if (!made.ok) {
      result.cancelled = made.cancelled || m_cancel;
      result.error = made.error;
      return result;
    }
  }

  // Held from the upload on, since it writes the slot another announcement may be playing.
  result.lengthMs = Mp3LengthMs(m_plan.soundPath);
  // Being local, the locks are held until this function returns, through playing and resuming, and
  // every return path lets them go.
  AnnounceLocks locks;
  if (const QString why =
          locks.Take(cameras, m_plan.lockWaitMs, m_plan.urgent, [&] { return Stopping(frontEnd); });
      !why.isEmpty()) {
    result.cancelled = Stopping(frontEnd);
    result.busy = !result.cancelled;
    result.error = why;
    return result;
  }
  result.cutIn = locks.cutIn();
  std::vector<uint32_t> before;
  for (const CameraAddress& camera : cameras) {
    // Must be asked before the upload overwrites the slot. If the announcement uses slot 5, a
    // camera playing 5 is noted as 0, with nothing to resume, and one playing 3 keeps 3.
    const uint32_t slot = m_plan.resume ? frontEnd.PlayingSlot(camera) : 0;
    before.push_back(slot == m_plan.slot ? 0 : slot);  // written over by the announcement
  }

  // One body, read once from the file, that every camera's upload sends.
  FleetRequest upload;
  int failed = 0;
  if (!BuildUploadBodies({m_plan.slot}, {m_plan.soundPath}, &upload.uploads, &failed)) {
    result.readable = false;
    return result;
  }
  // One body per offset, shared by its cameras as the plain one is by the rest.
  std::map<int, std::vector<UploadEntry>> offsetBodies;
  for (const auto& [offset, path] : offsetSounds) {
    if (!BuildUploadBodies({m_plan.slot}, {path}, &offsetBodies[offset], &failed)) {
      result.readable = false;
      return result;
    }
  }
  // Left empty when no camera has an offset. Otherwise it needs one entry per camera in camera
  // order, where an empty entry stands for the plain sound.
  for (size_t i = 0; !offsetSounds.empty() && i < offsets.size(); ++i)
    upload.cameraUploads.push_back(offsets[i] == 0 ? std::vector<UploadEntry>()
                                                   : offsetBodies[offsets[i]]);
  if (!m_plan.shownName.isEmpty()) {
    for (UploadEntry& entry : upload.uploads) entry.file = m_plan.shownName;
    for (std::vector<UploadEntry>& own : upload.cameraUploads)
      for (UploadEntry& entry : own) entry.file = m_plan.shownName;
  }
  upload.command = FleetCommand::Upload;
  upload.timeLimitMs = m_plan.timeLimitMs;
  upload.makeMusic = m_plan.makeMusic;
  upload.jobs = m_plan.jobs;
  upload.stallMs = m_plan.stallMs;
  // Copied before the upload request is moved into its engine. It keeps the limits, jobs and music
  // maker but drops the bodies, as a play sends none.
  FleetRequest play = upload;
  play.command = FleetCommand::Play;
  play.uploads.clear();
  play.cameraUploads.clear();
  play.playSlot = m_plan.slot;

  // The rows must exist before the upload starts, because UploadAndPlay fills in their play part
  // while uploads are still running. A row's index is its camera's index in the upload engine.
  for (size_t i = 0; i < size_t(cameras.size()); ++i) {
    AnnounceRow row;
    row.upload.index = int(i);
    row.upload.camera = cameras[qsizetype(i)];
    row.resumeSlot = i < before.size() ? before[i] : 0;
    result.rows.push_back(row);
  }
  std::vector<CameraOutcome> uploaded;
  {
    // One hold for the whole stage, so that a front end's second try of cameras that moved
    // writes the settings store no more than the first.
    const platform::receive_timeout::ProcessHold hold =
        platform::receive_timeout::HoldForProcess(kUploadReceiveTimeoutMs);
    FleetEngine engine(std::move(upload), cameras);
    uploaded = m_plan.lateWaitMs >= 0 ? UploadAndPlay(frontEnd, engine, play, &result)
                                      : RunStage(frontEnd, AnnounceStage::Uploading, engine);
  }
  // Sets only the upload part, so play outcomes already written during the upload are kept.
  for (size_t i = 0; i < uploaded.size() && i < result.rows.size(); ++i)
    result.rows[i].upload = uploaded[i];

  if (m_plan.lateWaitMs < 0) {
    // Those that took it, where they took it: a camera that moved is played at its new address.
    std::vector<size_t> readyRows;
    QList<CameraAddress> ready;
    // The two lists stay parallel: if row 1 of four failed, readyRows is 0, 2, 3, and the second
    // play outcome belongs to row 2.
    for (size_t i = 0; i < result.rows.size(); ++i) {
      if (!result.rows[i].Uploaded()) continue;
      readyRows.push_back(i);
      ready.append(result.rows[i].upload.camera);
    }
    if (Stopping(frontEnd)) {
      result.cancelled = true;
      return result;
    }
    if (readyRows.empty()) return result;
    PlayRows(frontEnd, play, readyRows, ready, false, &result);
  } else if (Stopping(frontEnd)) {
    result.cancelled = true;
    return result;
  }
  // Without a successful play there is nothing to wait out. An unknown length of -1 also skips the
  // wait.
  if (result.Played() > 0) WaitForEnd(frontEnd, result.lengthMs, m_lastPlayed);
  // After a stop no earlier music is started again.
  if (!Stopping(frontEnd)) Resume(frontEnd, play, &result);
  result.cancelled = Stopping(frontEnd);
  return result;
}

void Announcement::PlayRows(AnnounceFrontEnd& frontEnd, const FleetRequest& play,
                            const std::vector<size_t>& rows, const QList<CameraAddress>& cameras,
                            bool late, AnnounceResult* result) {
  // The engine numbers its cameras from 0 within this batch, so played[k] goes back to the row
  // that rows[k] names.
  FleetEngine playing(play, cameras);
  const std::vector<CameraOutcome> played = RunStage(frontEnd, AnnounceStage::Playing, playing);
  for (size_t k = 0; k < rows.size() && k < played.size(); ++k) {
    AnnounceRow& row = result->rows[rows[k]];
    row.askedToPlay = true;
    row.late = late;
    row.play = played[k];
  }
  // Each batch moves this on, so the wait for the end runs from the last one asked to play.
  m_lastPlayed = std::chrono::steady_clock::now();
}

// Two threads share the work: the uploader runs the upload stage and reports each ended camera to
// arrivals, while the calling thread takes ready batches from it and plays them. Two engines can
// therefore be listed for Cancel at once.
std::vector<CameraOutcome> Announcement::UploadAndPlay(AnnounceFrontEnd& frontEnd,
                                                       FleetEngine& upload,
                                                       const FleetRequest& play,
                                                       AnnounceResult* result) {
  UploadArrivals arrivals(int(upload.Cameras().size()), upload.Jobs(),
                          std::chrono::milliseconds(m_plan.lateWaitMs));
  // Set before the uploader thread starts, so that no camera's end is missed.
  upload.SetEndedHook([&arrivals](const CameraOutcome& outcome) { arrivals.Ended(outcome); });
  std::vector<CameraOutcome> uploaded;
  std::thread uploader([&] {
    uploaded = RunStage(frontEnd, AnnounceStage::Uploading, upload);
    arrivals.Finish();
  });
  bool first = true;
  for (;;) {
    const std::vector<int> ready = arrivals.NextReady([&] { return Stopping(frontEnd); });
    // An empty batch ends the loop, whether the uploads are over or a stop came.
    if (ready.empty()) break;
    // Each one is played where it took the announcement: its engine's row says where.
    std::vector<size_t> rows(ready.begin(), ready.end());
    QList<CameraAddress> where;
    for (int camera : ready) where.append(arrivals.Where(camera));
    // Cameras of the first batch are not marked late; those of later batches are.
    PlayRows(frontEnd, play, rows, where, !first, result);
    first = false;
  }
  // A stop ends the uploads still in flight too; Cancel has already reached them.
  if (Stopping(frontEnd)) upload.Cancel();
  // The thread writes to uploaded and arrivals, both locals here, so it has to end before this
  // returns.
  uploader.join();
  return uploaded;
}

void Announcement::WaitForEnd(const AnnounceFrontEnd& frontEnd, int64_t lengthMs,
                              std::chrono::steady_clock::time_point since) const {
  // Time already gone counts: with a length of 8000 ms and a play that ended 1500 ms ago, 6500 ms
  // remain. The short sleeps let a stop end the wait within about 20 ms.
  const auto end = since + std::chrono::milliseconds(lengthMs);
  while (lengthMs > 0 && !Stopping(frontEnd) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void Announcement::Resume(AnnounceFrontEnd& frontEnd, const FleetRequest& play,
                          AnnounceResult* result) {
  // One play per slot, each to the cameras that played it, where they took the announcement.
  std::map<uint32_t, std::vector<size_t>> bySlot;
  // If rows 0 and 2 had slot 3 playing and row 1 had slot 5, two plays follow, slot 3 first. Rows
  // that did not play the announcement, or have no slot noted, are left alone.
  for (size_t i = 0; i < result->rows.size(); ++i)
    if (result->rows[i].Played() && result->rows[i].resumeSlot != 0)
      bySlot[result->rows[i].resumeSlot].push_back(i);
  for (const auto& [slot, rows] : bySlot) {
    if (Stopping(frontEnd)) return;
    FleetRequest again = play;
    again.playSlot = slot;
    QList<CameraAddress> cameras;
    for (size_t i : rows) cameras.append(result->rows[i].play.camera);
    FleetEngine engine(std::move(again), cameras);
    const std::vector<CameraOutcome> resumed = RunStage(frontEnd, AnnounceStage::Resuming, engine);
    for (size_t k = 0; k < rows.size() && k < resumed.size(); ++k) {
      result->rows[rows[k]].askedToResume = true;
      result->rows[rows[k]].resumed = resumed[k];
    }
  }
}

// Only asks for the end and does not wait for it; Run returns once its stages have wound down. The
// flag is never cleared, so later stages see it too.
void Announcement::Cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cancel = true;
  for (FleetEngine* engine : m_engines) engine->Cancel();
  if (m_live) m_live->Cancel();
}
