// SPDX-License-Identifier: MIT
#include "cli/running/AnnounceRun.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/commands/Commands.h"
#include "cli/options/AnnounceOptions.h"
#include "cli/reports/Messages.h"
#include "cli/reports/PrepareReport.h"
#include "cli/reports/TalkReport.h"
#include "cli/running/FleetInventory.h"
#include "cli/running/FleetRun.h"
#include "cli/running/PrepareRun.h"
#include "cli/running/SignalWatch.h"
#include "cli/running/SoundLoader.h"
#include "cli/running/StreamCameras.h"
#include "fleet/Announcement.h"
#include "fleet/CameraSet.h"
#include "fleet/FleetEngine.h"
#include "fleet/ShownText.h"
#include "talk/MemoryPcmSource.h"

namespace {

// Speaks an announcement and sends it to cameras from the terminal. AnnounceOnCameras builds the
// plan and hands a TerminalFrontEnd to the shared flow; the flow calls back for the sound, the
// cameras and the stages, and Finish turns what was kept into one exit status. The callbacks share
// state: MakeSound leaves the path that TakeCameras records, LoudnessOffset leaves the offsets
// that MakeSoundAt looks up, and TakeCameras fills the signal watch that RunStage dereferences.
// RunStage therefore needs a TakeCameras that returned true before it.
const CommandDescriptor& kAnnounce = kAnnounceCommand;

// How messages and rows name the upload's file.
QString ShownName() { return QStringLiteral("the announcement"); }

// The terminal's side of the flow; each step keeps the exit status it comes to.
class TerminalFrontEnd : public AnnounceFrontEnd {
 public:
  // The stream cameras are spoken to live; the slot part is left the references of the rest.
  TerminalFrontEnd(const AnnounceOptions& a, std::vector<StreamCamera> stream)
      : m_a(a), m_upload(a.music), m_stream(std::move(stream)) {
    // The upload gets a slot and file list of its own, while the play stages keep using a.music.
    // The file entry is the shown name; the real path reaches the inventory through NoteUpload.
    m_upload.uploadSlots = {a.music.playSlot};
    m_upload.uploadFiles = {ShownName()};
    // Without stream cameras the references stay as copied from a.music.
    if (!m_stream.empty())
      m_upload.cameraReferences = SlotReferences(a.music.cameraReferences, &m_upload.cameras);
  }

  // The preparation has its own progress bar and signal watch, before any thread starts.
  AnnounceSound MakeSound(const QString& path, const std::atomic<bool>&,
                          const std::function<void(double)>&) override {
    // Kept for TakeCameras, which records this path as the file sent to the slot.
    m_soundPath = path;
    // FinishSlots returns this status when the flow ends before there is speech or a set of
    // cameras.
    m_rc = MakeAnnouncement(m_a, path, false);
    AnnounceSound sound;
    sound.ok = m_rc == kExitOk;
    return sound;
  }
  bool TakeCameras(QList<CameraAddress>* cameras) override {
    // Each way of naming a slot camera must be empty here. One reference to a stream camera is
    // enough to come this way; adding --all or a camera file would go through CollectCameras
    // instead.
    if (!m_stream.empty() && m_upload.cameras.isEmpty() && m_upload.cameraReferences.isEmpty() &&
        m_upload.cameraFiles.isEmpty() && !m_upload.allCameras && m_upload.retryReport.isEmpty()) {
      // Only stream cameras: no slot camera to collect, and the watch made here instead.
      m_watch.emplace();
      // The report keeps a reference to the watch, so the watch is made first. It is also declared
      // before m_talkReport, which makes it the later of the two to be destroyed.
      m_talkReport = std::make_unique<TalkReport>(kAnnounce, m_stream, m_a.music.json,
                                                  QStringLiteral("spoken live"), *m_watch);
      cameras->clear();
      return true;
    }
    CameraSet set;
    // Fills the watch and the inventory along with the set; the lines below and RunStage rely on
    // both.
    const int rc = CollectCameras(MusicCommand::Upload, m_upload, &set, &m_watch, &m_known);
    if (rc != kExitOk) {
      // Having nothing to serve ends the flow here but counts as success in the exit status.
      m_rc = rc == kNothingToServe ? kExitOk : rc;
      return false;
    }
    *cameras = set.Cameras();
    // A position in this list is the index the inventory knows the camera by, so the order must
    // stay as the set gave it.
    m_cameras = *cameras;
    if (!m_stream.empty())
      m_talkReport = std::make_unique<TalkReport>(kAnnounce, m_stream, m_a.music.json,
                                                  QStringLiteral("spoken live"), *m_watch);
    // The record shared by the whole set; MakeSoundAt later overrides it for cameras with an
    // offset.
    m_known.NoteUpload(m_a.music.playSlot, ShownName(), m_soundPath);
    return true;
  }
  uint32_t PlayingSlot(const CameraAddress& camera) override {
    // A camera outside the set answers 0, just as one with no slot known to be playing.
    const int index = IndexOf(camera);
    return index < 0 ? 0 : m_known.PlayingSlot(index);
  }
  int LoudnessOffset(const CameraAddress& camera) override {
    const int index = IndexOf(camera);
    const int offset = index < 0 ? 0 : m_known.LoudnessOffset(index);
    // Remembered so that MakeSoundAt can tell whose file it makes. A zero offset is left out,
    // since such a camera keeps the shared upload record.
    if (offset != 0) m_offsets.insert(index, offset);
    return offset;
  }
  // The same words at the target moved by the offset; its cameras' records name that file.
  AnnounceSound MakeSoundAt(int offsetDb, const QString& path, const std::atomic<bool>&) override {
    AnnounceOptions moved = m_a;
    // A target of -16 with an offset of 3 becomes -13, provided the permitted range holds it;
    // beyond the range the nearest limit is used.
    moved.prepare.loudnessLufs = std::clamp(m_a.prepare.loudnessLufs + offsetDb,
                                            audio::kMinLoudnessLufs, audio::kMaxLoudnessLufs);
    // A negative number brings its own sign, so a plus is added for positive offsets alone.
    SayToUser(kAnnounce, QStringLiteral("for the cameras with a loudness offset of %1%2 dB:")
                             .arg(offsetDb > 0 ? QStringLiteral("+") : QString())
                             .arg(offsetDb));
    m_rc = MakeAnnouncement(moved, path, false);
    AnnounceSound sound;
    sound.ok = m_rc == kExitOk;
    if (!sound.ok) sound.error = QStringLiteral("the sound for an offset was not made");
    // Skipped when the sound failed, so that no camera's record names a file that was not made.
    for (auto it = m_offsets.begin(); sound.ok && it != m_offsets.end(); ++it)
      if (it.value() == offsetDb)
        m_known.NoteUploadFor(it.key(), m_a.music.playSlot, ShownName(), path,
                              moved.prepare.loudnessLufs);
    return sound;
  }
  std::vector<CameraOutcome> RunStage(AnnounceStage stage, FleetEngine& engine) override {
    std::vector<CameraOutcome> rows;
    if (stage == AnnounceStage::Uploading) {
      m_uploadRc =
          ServeEngine(MusicCommand::Upload, m_upload, engine, *m_watch, nullptr, &m_known, &rows);
    } else if (stage == AnnounceStage::Playing) {
      // Set before the stage runs: from here on FinishSlots judges by the play and resume statuses
      // too, even if the play fails.
      m_played = true;
      m_playRc =
          ServeEngine(MusicCommand::Play, m_a.music, engine, *m_watch, nullptr, &m_known, &rows);
    } else {
      // Each slot given back is a play of its own, told as play tells it.
      MusicOptions again = m_a.music;
      // The slot comes from the engine's request, because the one given back need not be the
      // announcement's slot.
      again.playSlot = engine.Request().playSlot;
      const int rc =
          ServeEngine(MusicCommand::Play, again, engine, *m_watch, nullptr, &m_known, &rows);
      // The first status other than kExitOk stays: a failed resume followed by a good one still
      // ends as failed.
      if (m_resumeRc == kExitOk) m_resumeRc = rc;
    }
    return rows;
  }
  // False until TakeCameras has made the watch. A signal during the first preparation is seen by
  // MakeAnnouncement's own watch and comes back through m_rc.
  bool Stopped() const override { return m_watch && m_watch->Signal() != 0; }
  // The spoken file again, as PCM at its own loudness, for the stream cameras.
  std::unique_ptr<talk::PcmSource> SoundForTalk(const QString& path, QString* why) override {
    audio::PcmOptions options;
    options.loudnessLufs = m_a.prepare.loudnessLufs;
    audio::PcmResult pcm = LoadedPreparePcm(path.toStdString(), options);
    if (!pcm.ok) {
      *why = QString::fromStdString(pcm.error);
      // Null tells the flow there is no sound for the talk, with the reason in why.
      return nullptr;
    }
    return std::make_unique<talk::MemoryPcmSource>(std::move(pcm.samples), pcm.rate, 1);
  }
  talk::TalkObserver& TalkHeard() override {
    // Before TakeCameras has made a report, or without stream cameras, the base class's observer
    // listens.
    return m_talkReport ? *m_talkReport : AnnounceFrontEnd::TalkHeard();
  }

  // The exit status of the whole, once the flow has ended with result: the slot cameras'
  // part, and the stream cameras' summary after it.
  int Finish(const AnnounceResult& result) const {
    // The slot part goes first so that its messages come before the talk's summary.
    const int slotRc = FinishSlots(result);
    if (!m_talkReport) return slotRc;
    const int notLive = m_talkReport->Finish();
    // Failing to keep the results is told to the user but leaves the exit status as it was.
    if (QString why; !RecordTalkResults(m_stream, result.spokenLive, &why))
      SayToUser(kAnnounce, QStringLiteral("the cameras' results were not kept: ") + why);
    // A signal outranks both parts. Otherwise a slot failure is returned as it is, and with the
    // slots fine, two stream cameras that missed the sound give kExitFailed.
    if (Stopped()) return m_watch->ExitCode();
    return slotRc != kExitOk ? slotRc : notLive > 0 ? kExitFailed : kExitOk;
  }

 private:
  int FinishSlots(const AnnounceResult& result) const {
    // Still holds the status of the step that ended the flow early, a preparation or the
    // collecting of cameras.
    if (!result.spoken || !result.tookCameras) return m_rc;
    if (!result.error.isEmpty()) {
      SayToUser(kAnnounce, result.error + QStringLiteral("; nothing was sent"));
      return Stopped() ? m_watch->ExitCode() : kExitFailed;
    }
    for (const QString& camera : result.cutIn)
      SayToUser(
          kAnnounce,
          QStringLiteral("urgent: cut in on %1, which another announcement holds").arg(camera));
    if (!result.readable) {
      SayToUser(MusicCommand::Upload,
                QStringLiteral("slot %1 ('%2') was not uploaded to any camera: the file "
                               "could not be read (nothing was sent)")
                    .arg(m_a.music.playSlot)
                    .arg(ShownText(ShownName())));
      return kExitFailed;
    }
    // The play's failure is returned ahead of the upload's. If one camera failed the upload and
    // the rest played, the upload status is returned; with both fine, the resume status decides,
    // which is kExitOk when no slot was given back.
    if (m_played && m_playRc != kExitOk) return m_playRc;
    if (m_played && m_uploadRc != kExitOk) return m_uploadRc;
    if (m_played) return m_resumeRc;
    // Stopped between upload and play: this must precede the check below, or a stop would be told
    // as no camera taking the sound.
    if (Stopped()) return m_uploadRc;
    // With stream cameras alone, zero uploads is the expected count and no failure.
    if (result.Took() == 0 && !(m_cameras.isEmpty() && m_talkReport)) {
      SayToUser(kAnnounce,
                QStringLiteral("no camera took the announcement; none was asked to play"));
      return kExitFailed;
    }
    return m_uploadRc;
  }

  // A reference, so the caller's options must outlive the front end.
  const AnnounceOptions& m_a;
  MusicOptions m_upload;  // the music options with the upload's one slot and file
  std::optional<SignalWatch> m_watch;
  FleetInventory m_known;
  int m_rc = kExitOk;
  int m_uploadRc = kExitOk;
  int m_playRc = kExitOk;
  int m_resumeRc = kExitOk;
  bool m_played = false;
  QString m_soundPath;
  QList<CameraAddress> m_cameras;  // as the set gave them, in the inventory's order
  QMap<int, int> m_offsets;        // the offset of each camera of the set that has one
  const std::vector<StreamCamera> m_stream;
  std::unique_ptr<TalkReport> m_talkReport;  // once the cameras are taken, with stream cameras

  // Finds the inventory index by exact host and port, -1 when the camera is not in the set.
  int IndexOf(const CameraAddress& camera) const {
    for (qsizetype i = 0; i < m_cameras.size(); ++i)
      if (m_cameras[i].host == camera.host && m_cameras[i].port == camera.port) return int(i);
    return -1;
  }
};

}  // namespace

int MakeAnnouncement(const AnnounceOptions& a, const QString& path, bool sayMade) {
  // Lives for this call alone, so it is gone before the flow makes the watch for the camera
  // stages.
  SignalWatch watch;
  const std::string text = a.text.toStdString();
  const std::string out = path.toStdString();
  const audio::PrepareResult r = RunPreparation(
      QStringLiteral("speaking"), a.prepare, watch,
      [&](const audio::PrepareOptions& o) { return LoadedPrepareSpeech(text, out, a.speech, o); });
  // A failure with a signal pending is told as a stop, not as an error of the speech. A
  // preparation that succeeded goes on to be reported even if a signal came late.
  if (r.cancelled || (!r.ok && watch.Signal() != 0)) {
    SayToUser(kAnnounce, QStringLiteral("stopped by %1 before anything was sent")
                             .arg(QString::fromLatin1(watch.SignalName())));
    return watch.Signal() != 0 ? watch.ExitCode() : kExitFailed;
  }
  if (!r.ok) {
    SayToUser(kAnnounce, QString::fromStdString(r.error));
    return kExitFailed;
  }
  // The full lines go to standard output as the command's result; the other branch is a progress
  // message that puts the notes in brackets if there are some.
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

int AnnounceOnCameras(const AnnounceOptions& a) {
  // Declared first, so the folder and the sound files in it outlast the front end and the flow
  // that read them.
  const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/sonvelle-announce-XXXXXX"));
  if (!folder.isValid()) {
    SayToUser(kAnnounce, QStringLiteral("cannot make a private folder for the announcement: %1")
                             .arg(folder.errorString()));
    return kExitFailed;
  }
  AnnouncePlan plan;
  plan.slot = a.music.playSlot;
  plan.makeMusic = MakerFor(a.music);
  plan.timeLimitMs = a.music.timeLimitMs;
  // A time limit given by the user replaces the plan's own stall setting.
  if (a.music.timeLimitGiven) plan.stallMs = 0;
  plan.jobs = a.music.jobs;
  plan.soundPath = folder.filePath(QStringLiteral("announcement.mp3"));
  plan.shownName = ShownName();
  plan.resume = a.resume;
  plan.urgent = a.urgent;
  plan.lockWaitMs = a.lockWaitMs;
  // The stream cameras among those named take the same sound live.
  plan.live.cameras = FindStreamCameras(a.music.cameraReferences).cameras;
  // The front end takes its own copy of the stream cameras, which must happen before the plan is
  // moved away on the next line.
  TerminalFrontEnd frontEnd(a, plan.live.cameras);
  Announcement announcement(std::move(plan));
  return frontEnd.Finish(announcement.Run(frontEnd));
}
