// SPDX-License-Identifier: MIT
#include "cli/running/PrepareRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "audio/CameraReady.h"
#include "cli/reports/Messages.h"
#include "cli/reports/PrepareReport.h"
#include "cli/running/SignalWatch.h"
#include "cli/running/SoundLoader.h"

// Makes upload files camera-ready one at a time, each under a progress bar and with signals wired
// to its cancel flag. RunPreparation sets the flag and the progress callback in its own copy of
// the options, then calls the given preparation. PrepareUploadFiles goes through it for each file
// that needs work and adds one entry per file to sentFiles and loudness, so that both match
// uploadFiles by index.
audio::PrepareResult RunPreparation(const QString& label, audio::PrepareOptions options,
                                    SignalWatch& watch, const Preparation& prepare) {
  std::atomic<bool> cancel{false};
  options.cancel = &cancel;
  audio::PrepareResult result;
  {
    ProgressBar bar(label);
    options.progress = [&bar](double fraction) { bar.Show(fraction); };
    watch.OnSignal([&cancel] { cancel.store(true); });
    result = prepare(options);
    // The callback refers to the local cancel flag, so it is taken off before this function
    // returns; OnSignal waits for a call in progress, after which nothing can touch the flag.
    watch.OnSignal(nullptr);
  }
  return result;
}

int PrepareUploadFiles(MusicOptions* o, const QTemporaryDir& folder, int offsetDb,
                       QList<double>* loudness) {
  SignalWatch watch;
  o->sentFiles = QStringList();
  if (loudness) loudness->clear();
  audio::PrepareOptions options;
  // An offset that would carry the target past either limit gets the limit itself.
  options.loudnessLufs = std::clamp(audio::kDefaultLoudnessLufs + offsetDb, audio::kMinLoudnessLufs,
                                    audio::kMaxLoudnessLufs);
  for (qsizetype i = 0; i < o->uploadFiles.size(); ++i) {
    const QString& path = o->uploadFiles[i];
    const audio::ReadyVerdict ready = audio::CheckCameraReady(path.toStdString());
    // Camera-ready is judged at the usual target: off it, the preparation levels the file.
    if (ready.ready && offsetDb == 0) {
      // The empty name keeps the place of a file sent as it is.
      o->sentFiles.append(QString());
      if (loudness) loudness->append(std::nan(""));
      continue;
    }
    // Files are numbered rather than named after their source, so two sources with the same name
    // do not collide. The third file is 3.mp3 at offset 0 and 3_-3dB.mp3 at offset -3, which lets
    // several offsets share one folder.
    const QString out =
        folder.filePath(offsetDb == 0 ? QStringLiteral("%1.mp3").arg(i + 1)
                                      : QStringLiteral("%1_%2dB.mp3").arg(i + 1).arg(offsetDb));
    const audio::PrepareResult r =
        RunPreparation(QStringLiteral("preparing '%1'").arg(path), options, watch,
                       [&](const audio::PrepareOptions& options) {
                         return LoadedPrepareSound(path.toStdString(), out.toStdString(), options);
                       });
    // The watch is asked as well, since a signal may come just as a preparation completes, too
    // late to cancel it.
    if (r.cancelled || watch.Signal() != 0) {
      SayToUser(MusicCommand::Upload, QStringLiteral("stopped by %1 while preparing '%2' "
                                                     "(nothing was sent)")
                                          .arg(QString::fromLatin1(watch.SignalName()), path));
      return watch.ExitCode();
    }
    if (!r.ok) {
      SayToUser(MusicCommand::Upload, QStringLiteral("cannot prepare '%1': %2 (nothing was sent)")
                                          .arg(path, QString::fromStdString(r.error)));
      return kExitFailed;
    }
    const QString notes = PrepareNotes(r);
    SayToUser(MusicCommand::Upload,
              QStringLiteral("prepared '%1' (%2): %3 kbit/s, %4 Hz, %5, %6 bytes, %7 LUFS%8")
                  .arg(path, QString::fromStdString(ready.why))
                  .arg(r.kbps)
                  .arg(r.outputRate)
                  .arg(QString::fromStdString(audio::FormatDuration(r.outputSeconds)))
                  .arg(r.outputBytes)
                  .arg(r.loudnessAfter, 0, 'f', 1)
                  .arg(notes.isEmpty() ? QString() : QStringLiteral("; ") + notes));
    o->sentFiles.append(out);
    if (loudness) loudness->append(r.loudnessAfter);
  }
  return kExitOk;
}
