// SPDX-License-Identifier: MIT
#include "app/ManyIdentify.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <optional>

#include "app/AnnounceJob.h"
#include "fleet/CardRecords.h"
#include "fleet/OutcomeText.h"
#include "inventory/InventoryStore.h"
#include "music/CameraMusic.h"

namespace {

// What Sonvelle's own announcements leave in a slot: nothing to give back, it was said once.
const QLatin1String kAnnouncementSource("the announcement");

// What slot of the camera at address held before its turn, as the inventory knows it.
std::optional<inventory::SlotRecord> HeldBefore(const std::vector<inventory::Camera>& known,
                                                const CameraAddress& address, uint32_t slot) {
  // KnownAt finds the camera by address, not by MAC, since an identify turn carries no MAC. An
  // address or slot the inventory has no record for gives nullopt, which PutBack takes as nothing
  // to restore.
  const inventory::Camera* camera = KnownAt(known, address);
  if (camera == nullptr) return std::nullopt;
  const auto it = camera->record.onCard.find(slot);
  if (it == camera->record.onCard.end()) return std::nullopt;
  return it->second;
}

// Gives slot back its earlier sound from the copy kept of it, and records it; the row's text.
QString PutBack(const ConnectionSettings& settings, const CameraAddress& address, uint32_t slot,
                const std::optional<inventory::SlotRecord>& before) {
  const QString said = QStringLiteral("said its name");
  // With no record the earlier sound is unknown, and with an announcement on record there is
  // nothing worth restoring, so the slot keeps the spoken name and the row says only that.
  if (!before || before->source == kAnnouncementSource) return said;
  // The kept copy is looked up by the content's hash rather than its source name, so two sounds
  // that share a name are not mixed up.
  const QString copy = KeptCopyPath(before->sha256);
  if (copy.isEmpty() || !QFile::exists(copy))
    return QStringLiteral(
               "%1; slot %2 held '%3', of which no copy is kept: it cannot be put "
               "back (upload it again)")
        .arg(said)
        .arg(slot)
        .arg(before->source);
  CameraMusic music;
  music.m_settings = settings;
  // The settings are shared by every camera of the run, so this copy is pointed at the one camera
  // whose turn it is before anything is sent.
  music.m_settings.m_cameraHost = address.host;
  music.m_settings.m_cameraPort = address.port;
  if (music.UploadMusicFile(slot, copy) != 1)
    return QStringLiteral("%1; slot %2 ('%3') was not put back: %4")
        .arg(said)
        .arg(slot)
        .arg(before->source, MusicOutcomeText(music, settings.m_timeoutMs));
  // Only an upload that returned 1 gets here, so the inventory is never told of a sound that did
  // not go back. The record keeps the earlier source and loudness, and a failure to write it
  // leaves the row's text as it is.
  CardChange change;
  change.address = address;
  change.uploaded[slot] = SentRecord(before->source, copy, before->loudness);
  (void)RecordCardChanges({change});
  return QStringLiteral("%1; slot %2 has '%3' back").arg(said).arg(slot).arg(before->source);
}

}  // namespace

ManyIdentify::ManyIdentify(std::vector<Camera> cameras, ConnectionSettings settings, int gapMs,
                           std::function<void()> onFinished)
    : m_cameras(std::move(cameras)),
      m_settings(std::move(settings)),
      m_gapMs(gapMs),
      m_onFinished(std::move(onFinished)) {}

// Cancel comes first so that the join need not wait for the remaining turns and gaps. m_onFinished
// runs on the thread joined here, so it must not destroy this object.
ManyIdentify::~ManyIdentify() {
  Cancel();
  if (m_thread.joinable()) m_thread.join();
}

// Call it once: assigning to m_thread while it still holds a joinable thread terminates the
// program.
void ManyIdentify::Start() {
  m_thread = std::thread([this] { Run(); });
}

// The flag stops later turns, m_turn->Cancel() reaches the one in flight, and the notify cuts
// short a gap being waited out. All three happen under m_mutex, so the job cannot go away between
// the test of m_turn and the call.
void ManyIdentify::Cancel() {
  std::lock_guard lock(m_mutex);
  m_cancelled = true;
  if (m_turn) m_turn->Cancel();
  m_wake.notify_all();
}

std::vector<ManyIdentify::Said> ManyIdentify::Take() {
  std::lock_guard lock(m_mutex);
  // The exchange leaves m_said empty, so each result is handed out once.
  return std::exchange(m_said, {});
}

QString ManyIdentify::TextFor(const QString& name) {
  return QStringLiteral("This is camera %1").arg(name);
}

void ManyIdentify::Run() {
  // Holds one speech file per turn, and is removed with its contents when Run returns.
  const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/sonvelle-identify-XXXXXX"));
  // What each slot held before its name went there, read before any turn changes it.
  inventory::Inventory inventory;
  (void)inventory::LoadInventory(&inventory);
  const std::vector<inventory::Camera> known = inventory.cameras();
  size_t done = 0;
  for (size_t i = 0; i < m_cameras.size(); ++i) {
    const Camera& camera = m_cameras[i];
    // Declared outside the locked block because m_turn points to it until the turn's end, where
    // the pointer is cleared under the lock before the job is destroyed.
    deskaudio::AnnounceJob job;
    {
      std::unique_lock lock(m_mutex);
      // The first camera speaks at once. The predicate ends the wait early on a cancel and ignores
      // spurious wakeups.
      if (i > 0)
        m_wake.wait_for(lock, std::chrono::milliseconds(m_gapMs), [this] { return m_cancelled; });
      if (m_cancelled) break;
      m_turn = &job;
    }
    deskaudio::AnnounceRequest request;
    request.text = TextFor(camera.name).toStdString();
    request.cameras = {camera.address};
    request.settings = m_settings;
    request.mp3Path = folder.filePath(QStringLiteral("%1.mp3").arg(i)).toStdString();
    Said said{camera.row, false, {}};
    if (!folder.isValid()) {
      said.text = QStringLiteral("not identified: no private folder for the speech");
    } else {
      const deskaudio::AnnounceResult result = job.Run(request, {});
      if (!result.rows.empty()) {
        said.played = result.rows.front().played;
        // The slot is restored only when the name was played; otherwise the row shows the job's
        // own text. The same request.slot serves the lookup and the upload, so the sound goes back
        // where it came from.
        said.text = said.played ? PutBack(m_settings, camera.address, request.slot,
                                          HeldBefore(known, camera.address, request.slot))
                                : result.rows.front().text;
      } else {
        said.text = result.cancelled ? QStringLiteral("not identified: cancelled")
                                     : QStringLiteral("not identified: %1").arg(result.error);
      }
    }
    std::lock_guard lock(m_mutex);
    m_turn = nullptr;
    m_said.push_back(said);
    // Counts the turns with a result, even a failed one. With five cameras and a cancel in the gap
    // before index 2, done stays 2 and the loop below reports rows for indexes 2, 3 and 4.
    done = i + 1;
  }
  {
    // The cameras a Cancel left without their turn say so.
    std::lock_guard lock(m_mutex);
    for (size_t i = done; i < m_cameras.size(); ++i)
      m_said.push_back({m_cameras[i].row, false, QStringLiteral("not identified: cancelled")});
  }
  if (m_onFinished) m_onFinished();
}
