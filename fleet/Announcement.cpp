// SPDX-License-Identifier: MIT
#include "fleet/Announcement.h"

#include <algorithm>

#include "fleet/FleetEngine.h"
#include "fleet/SharedBodies.h"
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
    m_done += sent - m_sent[size_t(camera)];
    m_sent[size_t(camera)] = sent;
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

bool Announcement::Stopping(const AnnounceFrontEnd& frontEnd) const {
  return m_cancel.load() || frontEnd.Stopped();
}

std::vector<CameraOutcome> Announcement::RunStage(AnnounceFrontEnd& frontEnd, AnnounceStage stage,
                                                  FleetEngine& engine) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cancel) engine.Cancel();
    m_engine = &engine;
  }
  frontEnd.OnStage(stage, 0.0);
  std::vector<CameraOutcome> rows = frontEnd.RunStage(stage, engine);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_engine = nullptr;
  return rows;
}

AnnounceResult Announcement::Run(AnnounceFrontEnd& frontEnd) {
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

  QList<CameraAddress> cameras = m_plan.cameras;
  if (!frontEnd.TakeCameras(&cameras)) {
    result.tookCameras = false;
    return result;
  }

  // One body, read once from the file, that every camera's upload sends.
  FleetRequest upload;
  int failed = 0;
  if (!BuildUploadBodies({m_plan.slot}, {m_plan.soundPath}, &upload.uploads, &failed)) {
    result.readable = false;
    return result;
  }
  if (!m_plan.shownName.isEmpty())
    for (UploadEntry& entry : upload.uploads) entry.file = m_plan.shownName;
  upload.command = FleetCommand::Upload;
  upload.timeLimitMs = m_plan.timeLimitMs;
  upload.makeMusic = m_plan.makeMusic;
  upload.jobs = m_plan.jobs;
  FleetRequest play = upload;
  play.command = FleetCommand::Play;
  play.uploads.clear();
  play.playSlot = m_plan.slot;

  std::vector<CameraOutcome> uploaded;
  {
    // One hold for the whole stage, so that a front end's second try of cameras that moved
    // writes the settings store no more than the first.
    const platform::receive_timeout::ProcessHold hold =
        platform::receive_timeout::HoldForProcess(kUploadReceiveTimeoutMs);
    FleetEngine engine(std::move(upload), cameras);
    uploaded = RunStage(frontEnd, AnnounceStage::Uploading, engine);
  }
  for (const CameraOutcome& row : uploaded) result.rows.push_back(AnnounceRow{row, false, {}});

  // Those that took it, where they took it: a camera that moved is played at its new address.
  QList<CameraAddress> ready;
  std::vector<size_t> readyRows;
  for (size_t i = 0; i < result.rows.size(); ++i) {
    if (!result.rows[i].Uploaded()) continue;
    ready.append(result.rows[i].upload.camera);
    readyRows.push_back(i);
  }
  if (Stopping(frontEnd)) {
    result.cancelled = true;
    return result;
  }
  if (ready.isEmpty()) return result;

  FleetEngine playing(std::move(play), ready);
  const std::vector<CameraOutcome> played = RunStage(frontEnd, AnnounceStage::Playing, playing);
  for (size_t i = 0; i < readyRows.size() && i < played.size(); ++i) {
    AnnounceRow& row = result.rows[readyRows[i]];
    row.askedToPlay = true;
    row.play = played[i];
  }
  result.cancelled = Stopping(frontEnd);
  return result;
}

void Announcement::Cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cancel = true;
  if (m_engine) m_engine->Cancel();
}
