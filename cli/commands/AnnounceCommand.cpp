// SPDX-License-Identifier: MIT
// sonvelle-cli announce: text spoken by espeak-ng, prepared once, uploaded as one shared body
// into a slot of every camera, then played on all of them together.
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "cli/commands/Commands.h"
#include "cli/options/AnnounceOptions.h"
#include "cli/options/SoundHelp.h"
#include "cli/reports/Messages.h"
#include "cli/reports/PrepareReport.h"
#include "cli/running/FleetInventory.h"
#include "cli/running/FleetRun.h"
#include "cli/running/PrepareRun.h"
#include "cli/running/SignalWatch.h"
#include "cli/running/SoundLoader.h"
#include "fleet/CameraSet.h"

namespace {

constexpr CliCommand kAnnounce = CliCommand::Announce;

// Speaks and prepares into path; kExitOk, or the exit status with the reason said.
int MakeAnnouncement(const AnnounceOptions& a, const QString& path, bool sayMade) {
  SignalWatch watch;
  const std::string text = a.text.toStdString();
  const std::string out = path.toStdString();
  const audio::PrepareResult r = RunPreparation(
      QStringLiteral("speaking"), a.prepare, watch,
      [&](const audio::PrepareOptions& o) { return LoadedPrepareSpeech(text, out, a.speech, o); });
  if (r.cancelled || (!r.ok && watch.Signal() != 0)) {
    SayToUser(kAnnounce, QStringLiteral("stopped by %1 before anything was sent")
                             .arg(QString::fromLatin1(watch.SignalName())));
    return watch.Signal() != 0 ? watch.ExitCode() : kExitFailed;
  }
  if (!r.ok) {
    SayToUser(kAnnounce, QString::fromStdString(r.error));
    return kExitFailed;
  }
  if (sayMade) {
    std::fputs(PrepareLines(QStringLiteral("(spoken text)"), path, r).toLocal8Bit().constData(),
               stdout);
  } else {
    const QString notes = PrepareNotes(r);
    SayToUser(kAnnounce,
              QStringLiteral("spoken and prepared: %1, %2 kbit/s, %3 bytes%4")
                  .arg(QString::fromStdString(audio::FormatDuration(r.outputSeconds)))
                  .arg(r.kbps)
                  .arg(r.outputBytes)
                  .arg(notes.isEmpty() ? QString() : QStringLiteral(" (") + notes + u')'));
  }
  return kExitOk;
}

}  // namespace

int RunAnnounce(int argc, char** argv) {
  AnnounceOptions a;
  QString error;
  if (!ParseAnnounceOptions(argc, argv, &a, &error))
    return UsageError(kAnnounce, error, PrintAnnounceUsage);
  if (a.help) {
    PrintAnnounceUsage(stdout);
    return kExitOk;
  }
  for (const QString& note : a.music.proxy.notes) SayToUser(kAnnounce, note);
  if (!a.output.isEmpty()) return MakeAnnouncement(a, a.output, true);

  const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/sonvelle-announce-XXXXXX"));
  if (!folder.isValid()) {
    SayToUser(kAnnounce, QStringLiteral("cannot make a private folder for the announcement: %1")
                             .arg(folder.errorString()));
    return kExitFailed;
  }
  const QString mp3 = folder.filePath(QStringLiteral("announcement.mp3"));
  if (const int rc = MakeAnnouncement(a, mp3, false); rc != kExitOk) return rc;

  // The upload: one body read once and sent to every camera.
  MusicOptions upload = a.music;
  upload.uploadSlots = {a.music.playSlot};
  upload.uploadFiles = {QStringLiteral("the announcement")};
  upload.sentFiles = {mp3};
  CameraSet set;
  std::optional<SignalWatch> watch;
  FleetInventory known;
  if (const int rc = CollectCameras(MusicCommand::Upload, upload, &set, &watch, &known);
      rc != kExitOk)
    return rc == kNothingToServe ? kExitOk : rc;
  QList<CameraAddress> took;
  const int uploaded = ServeCameras(MusicCommand::Upload, upload, MakerFor(upload), set.Cameras(),
                                    *watch, &took, &known);
  if (watch->Signal() != 0) return uploaded;
  if (took.isEmpty()) {
    SayToUser(kAnnounce, QStringLiteral("no camera took the announcement; none was asked to play"));
    return kExitFailed;
  }
  // The play: every request made ready first and let go together, as play does.
  MusicOptions play = a.music;
  const int played = ServeCameras(MusicCommand::Play, play, MakerFor(play), took, *watch);
  if (played != kExitOk) return played;
  return uploaded;
}
