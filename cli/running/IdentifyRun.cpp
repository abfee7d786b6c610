// SPDX-License-Identifier: MIT
#include "cli/running/IdentifyRun.h"

#include <QFile>
#include <chrono>
#include <optional>
#include <thread>

#include "cli/commands/Commands.h"
#include "cli/reports/Messages.h"
#include "cli/running/AnnounceRun.h"
#include "cli/running/FleetInventory.h"
#include "cli/running/FleetRun.h"
#include "cli/running/SignalWatch.h"
#include "fleet/CameraSet.h"
#include "fleet/ShownText.h"
#include "inventory/CameraRecords.h"

// Has each chosen camera in turn say its own name, then puts back what its slot held before.
// IdentifyCameras collects the cameras once, and for each one takes the slot's earlier record from
// that inventory, announces through AnnounceOnCameras and calls PutBack, which uploads the kept
// copy as an ordinary one-camera upload. One camera's failure does not stop the others; a signal
// does.
extern const CommandDescriptor kIdentifyCommand;

namespace {

// The announcement's own record: nothing to give back, it was only ever said once.
const QLatin1String kAnnouncementSource("the announcement");

QString NameOf(const FleetInventory& known, int index, const CameraAddress& camera) {
  const inventory::Camera* c = known.KnownCamera(index);
  if (c && !c->name.isEmpty()) return c->name;
  return QStringLiteral("%1:%2").arg(camera.host).arg(camera.port);
}

// Gives slot back its earlier sound from the copy kept of it; says so when it cannot.
int PutBack(const IdentifyOptions& o, const CameraAddress& camera, const QString& name,
            const std::optional<inventory::SlotRecord>& before) {
  // The slot the announcement was played from, and so the one to restore.
  const uint32_t slot = o.announce.music.playSlot;
  if (!before) {
    SayToUser(kIdentifyCommand,
              QStringLiteral("slot %1 of %2 held nothing Sonvelle put there: its name stays in it")
                  .arg(slot)
                  .arg(ShownText(name)));
    return kExitOk;
  }
  // The earlier sound was itself such an announcement, so there is nothing to restore.
  if (before->source == kAnnouncementSource) return kExitOk;
  const QString copy = KeptCopyPath(before->sha256);
  if (copy.isEmpty() || !QFile::exists(copy)) {
    SayToUser(kIdentifyCommand,
              QStringLiteral("slot %1 of %2 held '%3', of which no copy is kept: it cannot be "
                             "put back (upload it again)")
                  .arg(slot)
                  .arg(ShownText(name), ShownText(before->source)));
    return kExitFailed;
  }
  MusicOptions upload = o.announce.music;
  upload.cameras = {camera};
  upload.cameraReferences.clear();
  upload.cameraFiles.clear();
  upload.allCameras = false;
  upload.uploadSlots = {slot};
  // The source is the name shown and recorded, the copy is what is read and sent; the record thus
  // keeps the user's own file name.
  upload.uploadFiles = {before->source};
  upload.sentFiles = {copy};
  CameraSet set;
  std::optional<SignalWatch> watch;
  FleetInventory known;
  // Any other status becomes a plain failure, kNothingToServe (-1) included, which is no exit
  // status.
  if (CollectCameras(MusicCommand::Upload, upload, &set, &watch, &known) != kExitOk)
    return kExitFailed;
  // Must come before serving, which writes the noted upload into the camera's record.
  known.NoteUpload(slot, before->source, copy);
  return ServeCameras(MusicCommand::Upload, upload, MakerFor(upload), set.Cameras(), *watch,
                      nullptr, &known);
}

}  // namespace

QString IdentifyText(const QString& name) { return QStringLiteral("This is camera %1").arg(name); }

int IdentifyCameras(const IdentifyOptions& o) {
  CameraSet set;
  std::optional<SignalWatch> watch;
  FleetInventory known;
  const int rc = CollectCameras(MusicCommand::Play, o.announce.music, &set, &watch, &known);
  if (rc == kNothingToServe) return kExitOk;
  if (rc != kExitOk) return rc;
  if (watch->Signal() != 0) return watch->ExitCode();
  // Each step below watches the signals itself, one watch at a time.
  watch.reset();
  const QList<CameraAddress> cameras = set.Cameras();
  int worst = kExitOk;
  for (qsizetype i = 0; i < cameras.size(); ++i) {
    // Waits between cameras, not before the first: three cameras make two gaps. The short sleeps
    // let a signal end the wait within about 20 ms.
    if (i > 0) {
      SignalWatch gap;
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.gapMs);
      while (gap.Signal() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (gap.Signal() != 0) return gap.ExitCode();
    }
    const QString name = NameOf(known, int(i), cameras[i]);
    std::optional<inventory::SlotRecord> before;
    if (const inventory::Camera* c = known.KnownCamera(int(i))) {
      // Taken before the announcement, which uses this same slot.
      const auto it = c->record.onCard.find(o.announce.music.playSlot);
      if (it != c->record.onCard.end()) before = it->second;
    }
    AnnounceOptions one = o.announce;
    one.text = IdentifyText(name);
    // Every other source of cameras is emptied, so that this step names one camera alone.
    one.music.cameras = {cameras[i]};
    one.music.cameraReferences.clear();
    one.music.cameraFiles.clear();
    one.music.allCameras = false;
    one.music.retryReport.clear();
    int said = AnnounceOnCameras(one);
    if (said >= 128) return said;  // a signal ended it
    // Only a successful announcement is followed by the upload; a failed one keeps its own status.
    if (said == kExitOk) said = PutBack(o, cameras[i], name, before);
    if (said >= 128) return said;
    // Keeps the first failure, not the highest: statuses 0, 1, 2 give 1.
    if (said != kExitOk && worst == kExitOk) worst = said;
  }
  return worst;
}
