// SPDX-License-Identifier: MIT
#include "fleet/CameraChain.h"

#include <algorithm>
#include <map>
#include <vector>

#include "fleet/OutcomeText.h"
#include "fleet/ShownText.h"
#include "http/HttpRequest.h"
#include "music/MusicSlots.h"
#include "music/UploadBody.h"
#include "music/UploadJob.h"
#include "platform/text.h"

namespace {

// Runs one camera's command and turns what came of it into a CameraOutcome. Run picks the chain
// for the command, and the chain passes its result to Ended, which reads the status and cause that
// m_music holds at that moment, so Ended has to follow its request directly. An upload reports
// through ChainUploadObserver, which forwards each event to the fleet's observer and keeps what
// RunUpload builds the row from. Stall works on a running chain through m_stalledMs and m_control
// alone.
int64_t MsSince(FleetClock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(FleetClock::now() - since).count();
}

// The camera's upload job as it goes, passed on to the fleet's observer and kept for the row.
class ChainUploadObserver : public UploadJobObserver {
 public:
  // Holds request, music and the fleet's observer by reference, so they must outlive it. m_sent
  // gets one zeroed counter per upload entry, because OnFileProgress writes to it by entry index.
  ChainUploadObserver(const FleetRequest& request, const CameraMusic& music, int camera,
                      FleetObserver& observer, int32_t timeLimitMs)
      : m_request(request),
        m_music(music),
        m_camera(camera),
        m_observer(observer),
        m_timeLimitMs(timeLimitMs),
        m_sent(request.uploads.size(), 0) {}

  // Called on the request's send thread; the worker reads m_sent after the request ended.
  void OnFileProgress(int index, int, uint64_t sent, uint64_t total) override {
    m_sent[static_cast<size_t>(index)] = sent;
    m_observer.OnEntryProgress(m_camera, index, sent, total);
  }
  void OnFileUploaded(int index, int, bool uploaded) override {
    m_last = index;
    // A count, which relies on entries ending in order. After two stored files, a failed third
    // leaves m_last and m_uploaded both at 2; if the third was never sent, m_last stays at 1.
    // RunUpload tells the two cases apart by this.
    if (uploaded) m_uploaded = index + 1;
    m_observer.OnEntryEnded(m_camera, index, uploaded);
  }
  void OnListFetched(int index, bool fetched) override {
    const QString why = fetched ? QString() : MusicOutcomeText(m_music, m_timeLimitMs);
    m_observer.OnEntryListed(m_camera, index, fetched, why);
    // Keeps the first failure only. Its status and cause are copied at once, since m_music's own
    // fields can change with the next request.
    if (fetched || m_listFailed >= 0) return;
    m_listFailed = index;
    m_listStatus = m_music.m_lastStatus;
    m_listCause = m_music.m_lastCause;
  }
  void SetPlayEnabled(uint32_t slot, bool enabled) override {
    m_play[slot] = enabled;
    m_observer.OnPlayState(m_camera, slot, enabled);
  }

  uint64_t BytesSent() const {
    uint64_t bytes = 0;
    // A stored entry counts with its full body size, any other with its last reported progress.
    // With bodies of 100 and 200 bytes, the first stored and the second broken off at 50, the sum
    // is 150.
    for (int i = 0; i < static_cast<int>(m_sent.size()); ++i)
      bytes += i < m_uploaded ? m_request.uploads[static_cast<size_t>(i)].body->Size()
                              : m_sent[static_cast<size_t>(i)];
    return bytes;
  }

  int m_last = -1;
  int m_uploaded = 0;
  int m_listFailed = -1;  // the first entry whose music list could not be had
  int32_t m_listStatus = 0;
  http::RequestCause m_listCause = http::RequestCause::None;
  std::map<uint32_t, bool> m_play;  // slot: Play enabled, as its music list said

 private:
  const FleetRequest& m_request;
  const CameraMusic& m_music;
  int m_camera;
  FleetObserver& m_observer;
  int32_t m_timeLimitMs;
  std::vector<uint64_t> m_sent;
};

}  // namespace

QStringList MusicListLines(const QString& musicList) {
  QStringList lines = musicList.split(QLatin1Char('\n'));
  // Splitting gives at least one piece, so last() is valid even for an empty reply. "a\r\nb\n"
  // splits into "a\r", "b" and "", and ends as "a" and "b"; blank lines further up stay.
  if (lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines;
}

CameraChain::CameraChain(const FleetRequest& request, int index, const CameraAddress& camera,
                         FleetObserver& observer)
    : m_request(request),
      m_index(index),
      m_camera(camera),
      m_observer(observer),
      m_music(request.makeMusic(camera)) {
  // Ties the requests to this chain's control, so that cancelling it through Control() or Stall
  // reaches them. A copied chain would still point at the first one's control.
  m_music.m_control = &m_control;
}

CameraOutcome CameraChain::Run() {
  CameraOutcome out;
  out.index = m_index;
  out.camera = m_camera;
  const FleetClock::time_point start = FleetClock::now();
  m_observer.OnCameraStarted(m_index);
  switch (m_request.command) {
    case FleetCommand::Upload: RunUpload(&out); break;
    case FleetCommand::List: RunList(&out); break;
    case FleetCommand::Play: RunPlay(&out); break;
    case FleetCommand::Stop: RunStop(&out); break;
  }
  out.ms = MsSince(start);
  // Stall cancels the same control as a user's stop does, and a nonzero m_stalledMs tells them
  // apart. A chain that succeeded despite a late cancel stays Succeeded.
  if (out.end == CameraOutcome::End::Failed && m_control.Cancelled() && m_stalledMs.load() == 0)
    out.end = CameraOutcome::End::Stopped;
  return out;
}

void CameraChain::Stall(int32_t stallMs) {
  // At least 1, because 0 means "no stall" to Run and FailureText. Stored before the cancel: in
  // the other order the worker could see the cancelled control with m_stalledMs still 0 and report
  // Stopped.
  m_stalledMs.store(std::max(stallMs, 1));
  m_control.Cancel();
}

QString CameraChain::FailureText(const QString& usual) const {
  const int32_t stalled = m_stalledMs.load();
  return stalled > 0 ? StallText(stalled) : usual;
}

QString StallText(int32_t stallMs) {
  // Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 1 ms gives 1 rather
  // than 0.
  return QStringLiteral("the camera made no progress for %1 s").arg((stallMs + 999) / 1000);
}

bool CameraChain::Ended(int32_t result, CameraOutcome* out) {
  out->status = m_music.m_lastStatus;
  const http::RequestCause cause = m_music.m_lastCause;
  out->cause = cause;
  // An HTTP error status is an answer too; any other failure cause counts as none.
  out->answered = cause == http::RequestCause::None || cause == http::RequestCause::Status;
  // Set even when no answer came, so it is to be read together with answered.
  out->answeredAt = FleetClock::now();
  if (result == 1) {
    out->end = CameraOutcome::End::Succeeded;
    return true;
  }
  out->end = CameraOutcome::End::Failed;
  out->error = FailureText(MusicOutcomeText(m_music, m_request.timeLimitMs));
  out->detail = out->error;
  return false;
}

void CameraChain::RunUpload(CameraOutcome* out) {
  const std::vector<UploadEntry>& entries = m_request.uploads;
  const int32_t limit = m_request.timeLimitMs;
  SharedBodyJob job;
  for (const UploadEntry& entry : entries) job.entries.push_back({entry.slot, entry.body});
  ChainUploadObserver observer(m_request, m_music, m_index, m_observer, limit);
  int32_t uploadResult = 0;
  RunSharedBodyJob(m_music, job, uploadResult, observer);
  out->bytes = observer.BytesSent();
  for (int i = 0; i < observer.m_uploaded; ++i)
    out->uploaded.append(entries[static_cast<size_t>(i)].slot);
  if (uploadResult == 0) {
    // With entries uploaded in order, the number stored is also the index of the entry that
    // failed.
    const size_t failed = static_cast<size_t>(observer.m_uploaded);
    out->slot = entries[failed].slot;
    if (observer.m_last == observer.m_uploaded) {
      Ended(0, out);
    } else {
      // Abandoned before this entry's upload went out.
      out->end = CameraOutcome::End::Failed;
      out->status = http::kStatusTimeLimit;
      out->error =
          FailureText(OutcomeText(out->status, http::RequestCause::Cancelled, m_camera, limit));
    }
    out->detail = QStringLiteral("slot %1 ('%2') was not uploaded: %3")
                      .arg(out->slot)
                      .arg(ShownText(entries[failed].file), out->error);
    // With 5 entries and a failure at index 2, 5 - 2 - 1 = 2 files were left.
    const size_t skipped = entries.size() - failed - 1;
    if (skipped > 0) out->detail += QStringLiteral("; %1 later file(s) not attempted").arg(skipped);
    return;
  }
  out->slot = entries.back().slot;
  if (observer.m_listFailed >= 0) {
    // Everything was stored, but a slot's Play state could not be learnt.
    const uint32_t slot = entries[static_cast<size_t>(observer.m_listFailed)].slot;
    // Filled from what the observer kept, not through Ended, because m_music may by now describe a
    // later entry's request.
    out->end = CameraOutcome::End::Failed;
    out->slot = slot;
    out->status = observer.m_listStatus;
    out->cause = observer.m_listCause;
    out->answered = observer.m_listCause == http::RequestCause::Status;
    out->answeredAt = FleetClock::now();
    out->error =
        FailureText(OutcomeText(observer.m_listStatus, observer.m_listCause, m_camera, limit));
    out->detail =
        QStringLiteral("slot %1: Play state unknown (music list: %2)").arg(slot).arg(out->error);
    return;
  }
  Ended(1, out);
  QStringList stored;
  for (const uint32_t slot : out->uploaded) {
    QString text = QStringLiteral("slot %1 (%2)").arg(slot).arg(SlotFileName(slot));
    // A slot whose Play state was not reported is listed without one.
    if (const auto play = observer.m_play.find(slot); play != observer.m_play.end())
      text += play->second ? QStringLiteral(", Play enabled") : QStringLiteral(", Play disabled");
    stored.append(text);
  }
  out->detail = QStringLiteral("uploaded ") + stored.join(QStringLiteral("; "));
}

void CameraChain::RunList(CameraOutcome* out) {
  // On failure Ended has already filled in the status, error and detail, so the row is complete at
  // this return. RunPlay and RunStop rely on the same.
  if (!Ended(m_music.FetchMusicList(), out)) return;
  // The list is held as text, so its size is taken after converting it back to ANSI bytes, not
  // from its character count.
  out->bytes = static_cast<uint64_t>(platform::text::ToAnsi(m_music.m_musicList).size());
  out->list = MusicListLines(m_music.m_musicList);
  out->listCapped = m_music.m_listCapped;
  out->listHadNul = m_music.m_listHadNul;
  QStringList shown;
  for (const QString& line : out->list) shown.append(ShownText(line));
  out->detail = out->list.isEmpty() ? QStringLiteral("the music list is empty")
                                    : QStringLiteral("list: ") + shown.join(QStringLiteral(", "));
}

void CameraChain::RunPlay(CameraOutcome* out) {
  const uint32_t slot = m_request.playSlot;
  // Set before the request goes out, so that a failed row names its slot as well.
  out->slot = slot;
  if (!Ended(m_music.PlayMusic(static_cast<int32_t>(slot)), out)) return;
  out->detail = QStringLiteral("playing slot %1 (%2)").arg(slot).arg(SlotFileName(slot));
}

void CameraChain::RunStop(CameraOutcome* out) {
  if (!Ended(m_music.StopMusic(), out)) return;
  out->detail = QStringLiteral("stopped");
}
