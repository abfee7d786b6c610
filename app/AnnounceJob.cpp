// SPDX-License-Identifier: MIT
#include "app/AnnounceJob.h"

#include "fleet/FleetEngine.h"
#include "fleet/SharedBodies.h"
#include "music/CameraMusic.h"

namespace deskaudio {
namespace {

// Collects the rows; the engine reports from several workers at once.
class Rows : public FleetObserver {
 public:
  Rows(size_t cameras, uint64_t total, std::function<void(double)> progress)
      : m_sent(cameras, 0), m_total(total * cameras), m_progress(std::move(progress)) {}

  void OnEntryProgress(int camera, int, uint64_t sent, uint64_t) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (camera < 0 || static_cast<size_t>(camera) >= m_sent.size()) return;
    m_done += sent - m_sent[camera];
    m_sent[camera] = sent;
    if (m_progress && m_total > 0) m_progress(static_cast<double>(m_done) / m_total);
  }
  // The engine's own rows are what the job reads.
  void OnCameraEnded(const CameraOutcome&) override {}

 private:
  std::mutex m_mutex;
  std::vector<uint64_t> m_sent;
  uint64_t m_done = 0;
  uint64_t m_total;
  std::function<void(double)> m_progress;
};

QString WhyNot(const CameraOutcome& outcome) {
  if (outcome.end == CameraOutcome::End::NotStarted) return QStringLiteral("not started");
  return outcome.error.isEmpty() ? outcome.detail : outcome.error;
}

}  // namespace

QString PlayedText() { return QStringLiteral("played"); }

AnnounceResult AnnounceJob::Run(const AnnounceRequest& request, const Progress& progress) {
  AnnounceResult result;
  audio::PrepareOptions prepare;
  prepare.cancel = &m_cancel;
  prepare.useCache = false;
  prepare.progress = [&progress](double f) {
    if (progress) progress(AnnounceStage::Speaking, f);
  };
  const audio::PrepareResult spoken =
      audio::PrepareSpeech(request.text, request.mp3Path, request.speech, prepare);
  if (!spoken.ok) {
    result.cancelled = spoken.cancelled || m_cancel;
    result.error = QString::fromStdString(spoken.error);
    return result;
  }
  result.spoken = true;

  std::vector<UploadEntry> entries;
  int failed = -1;
  if (!BuildUploadBodies({request.slot}, {QString::fromStdString(request.mp3Path)}, &entries,
                         &failed)) {
    result.error = QStringLiteral("the spoken MP3 could not be read back");
    return result;
  }
  FleetRequest upload;
  upload.command = FleetCommand::Upload;
  upload.uploads = entries;
  upload.timeLimitMs = request.settings.m_timeoutMs;
  const ConnectionSettings settings = request.settings;
  upload.makeMusic = [settings](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings = settings;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    return music;
  };
  FleetRequest play = upload;
  play.command = FleetCommand::Play;
  play.uploads.clear();
  play.playSlot = request.slot;

  // One stage of engine work, cancelable while it runs.
  const auto runStage = [this](FleetEngine& engine, FleetObserver& observer) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_cancel) engine.Cancel();
      m_engine = &engine;
    }
    std::vector<CameraOutcome> rows = engine.Run(observer);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_engine = nullptr;
    return rows;
  };

  const uint64_t bodyBytes = entries.empty() ? 0 : static_cast<uint64_t>(spoken.outputBytes);
  Rows uploadRows(static_cast<size_t>(request.cameras.size()), bodyBytes, [&progress](double f) {
    if (progress) progress(AnnounceStage::Uploading, f);
  });
  FleetEngine uploading(upload, request.cameras);
  const std::vector<CameraOutcome> uploaded = runStage(uploading, uploadRows);

  QList<CameraAddress> ready;
  for (const CameraOutcome& o : uploaded)
    if (o.end == CameraOutcome::End::Succeeded) ready.append(o.camera);
  std::vector<CameraOutcome> played;
  if (!ready.isEmpty()) {
    if (progress) progress(AnnounceStage::Playing, 0.0);
    Rows playRows(static_cast<size_t>(ready.size()), 0, nullptr);
    FleetEngine playing(play, ready);
    played = runStage(playing, playRows);
  }

  size_t next = 0;
  for (const CameraOutcome& o : uploaded) {
    AnnounceRow row;
    row.camera = o.camera;
    if (o.end != CameraOutcome::End::Succeeded) {
      row.text = QStringLiteral("not uploaded: %1").arg(WhyNot(o));
    } else if (next < played.size()) {
      const CameraOutcome& p = played[next++];
      row.played = p.end == CameraOutcome::End::Succeeded;
      row.text = row.played ? PlayedText() : WhyNot(p);
    }
    result.rows.push_back(row);
  }
  result.cancelled = m_cancel;
  return result;
}

void AnnounceJob::Cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cancel = true;
  if (m_engine) m_engine->Cancel();
}

}  // namespace deskaudio
