// SPDX-License-Identifier: MIT
#include "app/AnnounceJob.h"

#include <algorithm>
#include <map>

#include "audio/SoundPrepare.h"
#include "fleet/CardRecords.h"
#include "inventory/CameraRecords.h"
#include "inventory/InventoryStore.h"
#include "music/CameraMusic.h"

namespace deskaudio {
namespace {

QString WhyNot(const CameraOutcome& outcome) {
  if (outcome.end == CameraOutcome::End::NotStarted) return QStringLiteral("not started");
  return outcome.error.isEmpty() ? outcome.detail : outcome.error;
}

// The desktop links the sound library: the speech is made in-process, its progress and
// Cancel those of the flow.
class DeskFrontEnd : public AnnounceFrontEnd {
 public:
  DeskFrontEnd(const AnnounceRequest& request, const AnnounceJob::Progress& progress)
      : m_request(request), m_progress(progress) {
    // What Sonvelle started on the cameras, to give back afterwards; none when unreadable.
    (void)inventory::LoadInventory(&m_known);
  }

  int LoudnessOffset(const CameraAddress& camera) override {
    const std::vector<inventory::Camera> all = m_known.cameras();
    const inventory::Camera* known = KnownAt(all, camera);
    const int offset = known ? inventory::EffectiveOffset(m_known, *known) : 0;
    m_offsets[AddressKey(camera)] = offset;
    return offset;
  }
  AnnounceSound MakeSoundAt(int offsetDb, const QString& path,
                            const std::atomic<bool>& cancel) override {
    audio::PrepareOptions prepare;
    prepare.loudnessLufs = std::clamp(audio::kDefaultLoudnessLufs + offsetDb,
                                      audio::kMinLoudnessLufs, audio::kMaxLoudnessLufs);
    m_offsetSounds[offsetDb] = path;
    return Speak(std::move(prepare), path, cancel);
  }
  // The file a camera was sent: its offset's, else the plain one.
  QString SentTo(const CameraAddress& camera, const QString& plain) const {
    const auto offset = m_offsets.find(AddressKey(camera));
    if (offset == m_offsets.end() || offset->second == 0) return plain;
    const auto sound = m_offsetSounds.find(offset->second);
    return sound == m_offsetSounds.end() ? plain : sound->second;
  }
  uint32_t PlayingSlot(const CameraAddress& camera) override {
    const std::vector<inventory::Camera> all = m_known.cameras();
    const inventory::Camera* known = KnownAt(all, camera);
    return known && inventory::StillPlaying(known->record.started, QDateTime::currentDateTimeUtc())
               ? known->record.started.slot
               : 0;
  }

  AnnounceSound MakeSound(const QString& path, const std::atomic<bool>& cancel,
                          const std::function<void(double)>& progress) override {
    audio::PrepareOptions prepare;
    prepare.progress = progress;
    return Speak(std::move(prepare), path, cancel);
  }
  void OnStage(AnnounceStage stage, double fraction) override {
    if (m_progress) m_progress(stage, fraction);
  }

 private:
  // The request's text spoken into path with these options, never from the cache (a text is
  // spoken once), stopped by the flow's cancel.
  AnnounceSound Speak(audio::PrepareOptions prepare, const QString& path,
                      const std::atomic<bool>& cancel) {
    prepare.cancel = &cancel;
    prepare.useCache = false;
    const audio::PrepareResult spoken =
        audio::PrepareSpeech(m_request.text, path.toStdString(), m_request.speech, prepare);
    AnnounceSound sound;
    sound.ok = spoken.ok;
    sound.cancelled = spoken.cancelled;
    sound.error = QString::fromStdString(spoken.error);
    return sound;
  }

  static QString AddressKey(const CameraAddress& camera) {
    return camera.host + u':' + QString::number(camera.port);
  }

  const AnnounceRequest& m_request;
  const AnnounceJob::Progress& m_progress;
  inventory::Inventory m_known;
  std::map<QString, int> m_offsets;       // by camera, as the flow asked
  std::map<int, QString> m_offsetSounds;  // the file made for each offset but 0
};

// What the announcement put on each card and what plays there now, kept as the command line
// keeps it: the slot names the announcement, and a slot given back is what plays.
void RecordAnnouncement(const ::AnnounceResult& flow, const DeskFrontEnd& frontEnd, uint32_t slot,
                        const QString& plain) {
  std::map<QString, inventory::SlotRecord> sent;  // by file
  std::vector<CardChange> changes;
  for (const ::AnnounceRow& row : flow.rows) {
    if (!row.Uploaded()) continue;
    CardChange change;
    change.address = row.upload.camera;
    const QString file = frontEnd.SentTo(row.upload.camera, plain);
    if (!sent.count(file)) sent[file] = SentRecord(QStringLiteral("the announcement"), file);
    change.uploaded[slot] = sent[file];
    if (row.Resumed())
      change.started = row.resumeSlot;
    else if (row.Played())
      change.started = slot;
    changes.push_back(std::move(change));
  }
  (void)RecordCardChanges(changes);
}

}  // namespace

QString PlayedText() { return QStringLiteral("played"); }

QString RowText(const ::AnnounceRow& row) {
  if (!row.Uploaded()) return QStringLiteral("not uploaded: %1").arg(WhyNot(row.upload));
  if (!row.askedToPlay) return QStringLiteral("not started");
  return row.Played() ? PlayedText() : WhyNot(row.play);
}

AnnounceResult AnnounceJob::Run(const AnnounceRequest& request, const Progress& progress) {
  AnnouncePlan plan;
  plan.slot = request.slot;
  plan.cameras = request.cameras;
  plan.timeLimitMs = request.settings.m_timeoutMs;
  plan.soundPath = QString::fromStdString(request.mp3Path);
  // The dialog draws no live lines: the cameras that took it need not wait for a stuck one.
  plan.lateWaitMs = kAnnounceLateWaitMs;
  const ConnectionSettings settings = request.settings;
  plan.makeMusic = [settings](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings = settings;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    return music;
  };
  Announcement announcement(std::move(plan));
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cancelled) announcement.Cancel();
    m_running = &announcement;
  }
  DeskFrontEnd frontEnd(request, progress);
  const ::AnnounceResult flow = announcement.Run(frontEnd);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = nullptr;
  }

  RecordAnnouncement(flow, frontEnd, request.slot, QString::fromStdString(request.mp3Path));

  AnnounceResult result;
  result.spoken = flow.spoken;
  result.cancelled = flow.cancelled;
  result.error = flow.error;
  if (!flow.readable) result.error = QStringLiteral("the spoken MP3 could not be read back");
  for (const ::AnnounceRow& row : flow.rows)
    result.rows.push_back(AnnounceRow{row.upload.camera, row.Played(), RowText(row)});
  return result;
}

void AnnounceJob::Cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cancelled = true;
  if (m_running) m_running->Cancel();
}

}  // namespace deskaudio
