// SPDX-License-Identifier: MIT
#include "cli/running/OffsetUploads.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <optional>

#include "cli/commands/Commands.h"
#include "cli/reports/Messages.h"
#include "cli/running/FleetInventory.h"
#include "cli/running/FleetRun.h"
#include "cli/running/PrepareRun.h"
#include "cli/running/SignalWatch.h"
#include "fleet/CameraSet.h"

// Splits an upload's cameras by loudness offset and serves each group as an upload of its own, in
// ascending offset, the order of the map's keys. A camera's position in the list is also its index
// in the inventory, so both must be in the same order. ServeByOffset copies the options for each
// group, prepares files when the offset is not 0, collects the group's cameras anew and serves
// them. The folder of prepared files lives until the last group is done.
std::map<int, QList<CameraAddress>> CamerasByOffset(const QList<CameraAddress>& cameras,
                                                    const FleetInventory& known) {
  std::map<int, QList<CameraAddress>> byOffset;
  for (qsizetype i = 0; i < cameras.size(); ++i)
    byOffset[known.LoudnessOffset(int(i))].append(cameras[i]);
  return byOffset;
}

int ServeByOffset(const MusicOptions& o, const MusicMaker& makeMusic,
                  const std::map<int, QList<CameraAddress>>& byOffset, SignalWatch& watch) {
  const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/sonvelle-offsets-XXXXXX"));
  if (!folder.isValid()) {
    SayToUser(MusicCommand::Upload,
              QStringLiteral("cannot make a private folder for the prepared files: %1")
                  .arg(folder.errorString()));
    return kExitFailed;
  }
  int worst = kExitOk;
  for (const auto& [offset, cameras] : byOffset) {
    if (watch.Signal() != 0) return watch.ExitCode();
    MusicOptions part = o;
    // The copy names its cameras by address alone; references, camera files or the all-cameras
    // flag left in it would ask for cameras of other groups too.
    part.cameras = cameras;
    part.cameraReferences.clear();
    part.cameraFiles.clear();
    part.allCameras = false;
    part.retryReport.clear();
    QList<double> loudness;
    if (offset != 0) {
      SayToUser(MusicCommand::Upload,
                QStringLiteral("%1 camera(s) with a loudness offset of %2%3 dB")
                    .arg(cameras.size())
                    .arg(offset > 0 ? QStringLiteral("+") : QString())
                    .arg(offset));
      if (const int rc = PrepareUploadFiles(&part, folder, offset, &loudness); rc != kExitOk)
        return rc;
    }
    // The part's cameras are known again by address, so that their rows and records are kept.
    CameraSet set;
    std::optional<SignalWatch> unused;
    FleetInventory known;
    if (const int rc = CollectCameras(MusicCommand::Upload, part, &set, &unused, &known);
        rc != kExitOk)
      return rc == kNothingToServe ? kExitOk : rc;
    for (qsizetype i = 0; i < part.uploadFiles.size(); ++i) {
      // An empty sentFiles entry means the file goes as it is. At offset 0 the loudness list stays
      // empty, so value() falls back to NaN and no loudness is noted.
      const QString sent = part.sentFiles.value(i);
      const double lufs = loudness.value(i, std::nan(""));
      known.NoteUpload(part.uploadSlots[i], part.uploadFiles[i],
                       sent.isEmpty() ? part.uploadFiles[i] : sent,
                       std::isnan(lufs) ? std::nullopt : std::optional<double>(lufs));
    }
    const int rc =
        ServeCameras(MusicCommand::Upload, part, makeMusic, set.Cameras(), watch, nullptr, &known);
    // A status of 128 or more tells of a signal (130 for SIGINT) and ends the whole run; after
    // another failure the next groups are still served, and the first failing status is the one
    // returned.
    if (rc >= 128) return rc;
    if (rc != kExitOk && worst == kExitOk) worst = rc;
  }
  return worst;
}
