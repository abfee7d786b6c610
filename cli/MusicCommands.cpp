// SPDX-License-Identifier: MIT
// sonvelle-cli upload, list, play and stop: the desktop program's camera
// requests and upload job, run from a terminal or a script.
#include <unistd.h>

#include <QStringList>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/Commands.h"
#include "cli/FileInspection.h"
#include "cli/FileReadError.h"
#include "cli/FleetOptions.h"
#include "cli/FleetRun.h"
#include "cli/MusicMessages.h"
#include "cli/MusicOptions.h"
#include "cli/OutcomeText.h"
#include "cli/ShownText.h"
#include "cli/SignalWatch.h"
#include "http/HttpRequest.h"
#include "music/CameraMusic.h"
#include "music/FileAdmission.h"
#include "music/UploadJob.h"

namespace {

// Runs each command in the same steps: read the options, hand a set of cameras to RunFleet, or
// build one CameraMusic and send its requests here. One RequestControl is shared by the
// CameraMusic and the SignalWatch, which is how a signal reaches a request under way. The outcome
// is then read back from the CameraMusic and turned into text and an exit status. Upload differs
// in two ways: its files are checked before the fleet branch, and its job reports through
// CliJobObserver, whose counters RunUpload reads once the job has ended.
QString OutcomeText(const CameraMusic& music, const MusicOptions& o) {
  return MusicOutcomeText(music, o.camera, o.timeLimitMs);
}

// For list, play and stop on one camera, once the request has failed and the watch holds a signal.
// The status is the watch's own, so a script can tell an interruption from a refusal: SIGINT,
// signal 2, gives 130.
int Stopped(MusicCommand command, const SignalWatch& watch) {
  SayToUser(command, QStringLiteral("stopped by %1 (the request was abandoned)")
                         .arg(QString::fromLatin1(watch.SignalName())));
  return watch.ExitCode();
}

// Reads the options; on help or a usage error, *exitCode is what to return.
std::optional<MusicOptions> Options(MusicCommand command, int argc, char** argv, int* exitCode) {
  MusicOptions options;
  QString error;
  if (!ParseMusicOptions(command, argc, argv, &options, &error)) {
    *exitCode = UsageError(command, error);
    return std::nullopt;
  }
  // Help counts as success, so its text goes to standard output. The other fields are still at
  // their defaults here, because parsing ends at the help option.
  if (options.help) {
    PrintMusicUsage(command, stdout);
    *exitCode = kExitOk;
    return std::nullopt;
  }
  for (const QString& note : options.proxy.notes) SayToUser(command, note);
  return options;
}

// Built anew from the options at each call, so two results share no settings. m_control is left
// for the caller to set.
CameraMusic MusicFor(const MusicOptions& o) {
  CameraMusic music;
  music.m_settings.m_cameraHost = o.camera.host;
  music.m_settings.m_cameraPort = o.camera.port;
  music.m_settings.m_timeoutMs = o.timeLimitMs;
  ApplyProxy(o.proxy, &music.m_settings);
  return music;
}

// Each camera of a set gets the settings of MusicFor for its own address (whether the proxy is
// bypassed depends on the host).
MusicMaker MakerFor(const MusicOptions& o) {
  // The options are held by reference and must outlive the returned maker; the Run functions keep
  // theirs until RunFleet returns. Each call changes its own copy, so making one camera's
  // CameraMusic leaves the address seen by the next call alone.
  return [&o](const CameraAddress& camera) {
    MusicOptions one = o;
    one.camera = camera;
    return MusicFor(one);
  };
}

// Prints the job's outcome per slot and, on a terminal, a progress line.
class CliJobObserver : public UploadJobObserver {
 public:
  CliJobObserver(const MusicOptions& o, const CameraMusic& music, bool showProgress)
      : m_o(o), m_music(music), m_showProgress(showProgress) {}

  void OnFileProgress(int index, int count, uint64_t sent, uint64_t total) override {
    // A total of 0 has no percentage, and the division below would fail on it.
    if (!m_showProgress || total == 0) return;
    // The carriage return makes each report overwrite the last on the same line. With 512 of 2048
    // bytes sent, 512 * 100 / 2048 shows 25%.
    std::fprintf(stderr, "\r[%d/%d] slot %u: %3d%% (%llu of %llu bytes)", index + 1, count,
                 m_o.uploadSlots[index], int(sent * 100 / total),
                 static_cast<unsigned long long>(sent), static_cast<unsigned long long>(total));
    std::fflush(stderr);
  }
  void OnFileUploaded(int index, int, bool uploaded) override {
    // Wipes the progress line first, or the result printed next would run into it when both
    // streams share a terminal.
    if (m_showProgress) std::fputs("\r\033[K", stderr);
    // Set on success and on failure alike, so after a failed job it is the index of the entry that
    // failed.
    m_last = index;
    // Entries go up in order, so index + 1 is also the count done: after index 1 succeeds, two are
    // uploaded.
    if (uploaded) m_uploaded = index + 1;
    if (uploaded) {
      std::printf("slot %u: uploaded '%s' as %s\n", m_o.uploadSlots[index],
                  m_o.uploadFiles[index].toLocal8Bit().constData(),
                  SlotFileName(m_o.uploadSlots[index]).toLatin1().constData());
      // Standard output is held back in a buffer when it goes to a pipe or file; flushing lets a
      // reader see each result as it happens.
      std::fflush(stdout);
    }
  }
  // The file is already on the camera at this point, so a failure is only counted and reported.
  // RunUpload turns the count into exit status 1.
  void OnListFetched(int index, bool fetched) override {
    if (fetched) return;
    ++m_listFailures;
    std::printf("slot %u: Play state unknown (music list: %s)\n", m_o.uploadSlots[index],
                OutcomeText(m_music, m_o).toLocal8Bit().constData());
    std::fflush(stdout);
  }
  // Both formats take the slot and then the file name, so one argument list serves either. A
  // change to one must keep that order in the other.
  void SetPlayEnabled(uint32_t slot, bool enabled) override {
    std::printf(enabled ? "slot %u: Play enabled (%s is in the camera's list)\n"
                        : "slot %u: Play disabled (%s is not in the camera's list)\n",
                slot, SlotFileName(slot).toLatin1().constData());
    std::fflush(stdout);
  }

  int m_last = -1;     // the entry uploaded or failed last
  int m_uploaded = 0;  // entries uploaded, from the first
  int m_listFailures = 0;

 private:
  // Options and music are references, so both must outlive the observer. The music has to be the
  // one the job runs on, since failure texts are read from it.
  const MusicOptions& m_o;
  const CameraMusic& m_music;
  bool m_showProgress;
};

// Files are checked before anything is sent, so a job never stops halfway on a bad file.
int CheckFiles(const MusicOptions& o) {
  // Ends at the first file that fails. An unreadable file is a usage error (2), a refused one a
  // failure (1).
  for (qsizetype i = 0; i < o.uploadFiles.size(); ++i) {
    const QString& path = o.uploadFiles[i];
    if (const QString why = FileReadError(path); !why.isEmpty()) {
      SayToUser(MusicCommand::Upload, QStringLiteral("cannot read '%1': %2").arg(path, why));
      return kExitUsage;
    }
    // Force skips only the admission rules; the file must still be readable and is still inspected
    // below.
    if (!o.force) {
      const AdmissionVerdict verdict = AdmitMusicFile(path, o.model, o.firmware);
      if (verdict.verdict != Admission::Admitted) {
        SayToUser(MusicCommand::Upload, QStringLiteral("'%1': %2").arg(path, verdict.reason));
        return kExitFailed;
      }
    }
    // Standard error only: standard output carries the upload's results alone.
    const FileInspection look = InspectMusicFile(path);
    // The inspection informs and does not decide: a file without audio gets a warning and the loop
    // goes on.
    if (look.audio)
      std::fprintf(stderr, "'%s': %s\n", path.toLocal8Bit().constData(),
                   look.text.toLocal8Bit().constData());
    else
      SayToUser(
          MusicCommand::Upload,
          QStringLiteral("warning: '%1': %2; uploading it all the same").arg(path, look.text));
  }
  return kExitOk;
}

}  // namespace

int RunUpload(int argc, char** argv) {
  int exitCode = kExitOk;
  const std::optional<MusicOptions> o = Options(MusicCommand::Upload, argc, argv, &exitCode);
  if (!o) return exitCode;
  // Comes before the fleet branch, so one bad file stops the command before any camera of the set
  // is contacted.
  if (const int rc = CheckFiles(*o); rc != kExitOk) return rc;
  if (IsFleetRun(*o)) return RunFleet(MusicCommand::Upload, *o, MakerFor(*o));

  CameraMusic music = MusicFor(*o);
  http::RequestControl control;
  music.m_control = &control;
  // Declared after the control it points to, so it is destroyed first and does not outlive it.
  SignalWatch watch(&control);
  UploadJob job;
  job.m_jobSlots = o->uploadSlots;
  job.m_jobPaths = o->uploadFiles;

  // Progress is drawn only when standard error is a terminal; a log file would fill up with
  // carriage returns.
  CliJobObserver observer(*o, music, ::isatty(STDERR_FILENO) == 1);
  int32_t uploadResult = 0;
  RunUploadJob(music, job, uploadResult, observer);

  // Tested before the result, since an abandoned upload would otherwise be reported as an ordinary
  // failure. With slots 2, 4 and 5 and m_uploaded at 1, slot 2 is listed as uploaded, 4 and 5 as
  // not.
  if (watch.Signal() != 0) {
    // The job has ended and its lease with it; say where it stood.
    QStringList uploaded;
    QStringList notUploaded;
    for (qsizetype i = 0; i < o->uploadSlots.size(); ++i) {
      const QString slot = QStringLiteral("slot %1").arg(o->uploadSlots[i]);
      (i < observer.m_uploaded ? uploaded : notUploaded).append(slot);
    }
    const auto listed = [](const QStringList& entries) {
      return entries.isEmpty() ? QStringLiteral("none") : entries.join(QStringLiteral(", "));
    };
    SayToUser(MusicCommand::Upload, QStringLiteral("stopped by %1; uploaded: %2; not uploaded: %3")
                                        .arg(QString::fromLatin1(watch.SignalName()),
                                             listed(uploaded), listed(notUploaded)));
    return watch.ExitCode();
  }
  if (uploadResult == 0) {
    const int failed = observer.m_last;
    SayToUser(MusicCommand::Upload, QStringLiteral("slot %1 ('%2') was not uploaded: %3")
                                        .arg(o->uploadSlots[failed])
                                        .arg(o->uploadFiles[failed], OutcomeText(music, *o)));
    // Entries after the failed one: of three files with the first (index 0) failing, 3 - 0 - 1 = 2
    // were not attempted.
    const int skipped = int(o->uploadSlots.size()) - failed - 1;
    if (skipped > 0)
      std::fprintf(stderr, "sonvelle-cli upload: %d later file(s) not attempted\n", skipped);
    return kExitFailed;
  }
  return observer.m_listFailures > 0 ? kExitFailed : kExitOk;
}

int RunList(int argc, char** argv) {
  int exitCode = kExitOk;
  const std::optional<MusicOptions> o = Options(MusicCommand::List, argc, argv, &exitCode);
  if (!o) return exitCode;
  if (IsFleetRun(*o)) return RunFleet(MusicCommand::List, *o, MakerFor(*o));
  CameraMusic music = MusicFor(*o);
  http::RequestControl control;
  music.m_control = &control;
  SignalWatch watch(&control);
  if (music.FetchMusicList() != 1) {
    // The signal is looked at only after a failure, so a list that arrived whole is still printed.
    if (watch.Signal() != 0) return Stopped(MusicCommand::List, watch);
    SayToUser(MusicCommand::List, OutcomeText(music, *o));
    return kExitFailed;
  }
  // One line per line the camera sent (LF or CR LF), each shown as data.
  QStringList lines = music.m_musicList.split(QLatin1Char('\n'));
  // A closing line feed leaves an empty last piece: "a\nb\n" splits into "a", "b" and "". Dropping
  // it avoids a blank line at the end; blank lines in the middle stay. Splitting yields at least
  // one piece even for empty text, so last() has something to read.
  if (lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    std::printf("%s\n", ShownText(line).toLocal8Bit().constData());
  }
  return kExitOk;
}

int RunPlay(int argc, char** argv) {
  int exitCode = kExitOk;
  const std::optional<MusicOptions> o = Options(MusicCommand::Play, argc, argv, &exitCode);
  if (!o) return exitCode;
  if (IsFleetRun(*o)) return RunFleet(MusicCommand::Play, *o, MakerFor(*o));
  CameraMusic music = MusicFor(*o);
  http::RequestControl control;
  music.m_control = &control;
  SignalWatch watch(&control);
  // The option parser has already held the slot to its small range, so the cast to a signed type
  // keeps its value.
  if (music.PlayMusic(static_cast<int32_t>(o->playSlot)) != 1) {
    if (watch.Signal() != 0) return Stopped(MusicCommand::Play, watch);
    SayToUser(MusicCommand::Play, OutcomeText(music, *o));
    return kExitFailed;
  }
  std::printf("playing slot %u (%s)\n", o->playSlot,
              SlotFileName(o->playSlot).toLatin1().constData());
  return kExitOk;
}

int RunStop(int argc, char** argv) {
  int exitCode = kExitOk;
  const std::optional<MusicOptions> o = Options(MusicCommand::Stop, argc, argv, &exitCode);
  if (!o) return exitCode;
  if (IsFleetRun(*o)) return RunFleet(MusicCommand::Stop, *o, MakerFor(*o));
  CameraMusic music = MusicFor(*o);
  http::RequestControl control;
  music.m_control = &control;
  SignalWatch watch(&control);
  // As with the other requests, 1 means success; whatever else comes back is either a signal or an
  // outcome to explain.
  if (music.StopMusic() != 1) {
    if (watch.Signal() != 0) return Stopped(MusicCommand::Stop, watch);
    SayToUser(MusicCommand::Stop, OutcomeText(music, *o));
    return kExitFailed;
  }
  std::printf("stopped\n");
  return kExitOk;
}
