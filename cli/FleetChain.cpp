// SPDX-License-Identifier: MIT
#include "cli/FleetChain.h"

#include <map>
#include <vector>

#include "cli/OutcomeText.h"
#include "cli/ShownText.h"
#include "http/HttpRequest.h"
#include "music/UploadBody.h"
#include "platform/text.h"

namespace {

// Runs one camera's share of a command. Run resets the worker's live slot, picks the upload, list,
// play or stop chain, times it and returns a row of data. During an upload an observer follows the
// shared job through its callbacks, publishes progress to the live slot and keeps what the row
// needs afterwards. Ended turns the last request's status and cause into the row's result, so it
// has to be called before another request goes out.
int64_t MsSince(FleetClock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(FleetClock::now() - since).count();
}

// The camera's chain as the upload job reports it, kept for the camera's row.
class FleetUploadObserver : public UploadJobObserver {
 public:
  FleetUploadObserver(const SharedBodyJob& job, const CameraMusic& music, LiveSlot* live)
      : m_job(job), m_music(music), m_live(live), m_sent(job.entries.size(), 0) {}

  // Called on the request's send thread; the worker reads m_sent after the request ended.
  void OnFileProgress(int index, int, uint64_t sent, uint64_t total) override {
    // Kept per entry, so that an upload that breaks off still counts the bytes last reported for
    // it.
    m_sent[static_cast<size_t>(index)] = sent;
    m_live->entry.store(index);
    m_live->sent.store(sent);
    m_live->total.store(total);
    m_live->phase.store(LiveSlot::kSending);
  }
  void OnFileUploaded(int index, int, bool uploaded) override {
    m_last = index;
    // Relies on the entries ending in order, so that the stored ones form a prefix: after index 2
    // is stored the count is 3, and 3 is also the index of the next entry. m_last moves on
    // failures too.
    if (uploaded) m_uploaded = index + 1;
    m_live->earlierBytes.store(BytesSent());
    // Zeroed because these bytes are now part of earlierBytes, and the report's total line adds
    // the two.
    m_live->sent.store(0);
    m_live->phase.store(uploaded ? LiveSlot::kListing : LiveSlot::kWaiting);
  }
  void OnListFetched(int index, bool fetched) override {
    // The first failure is kept and later ones are ignored. Status and cause are copied at once,
    // because m_music holds those of its last request.
    if (fetched || m_listFailed >= 0) return;
    m_listFailed = index;
    m_listStatus = m_music.m_lastStatus;
    m_listCause = m_music.m_lastCause;
  }
  void SetPlayEnabled(uint32_t slot, bool enabled) override { m_play[slot] = enabled; }

  uint64_t BytesSent() const {
    uint64_t bytes = 0;
    // A stored entry counts with its whole body, any other with its last reported progress: bodies
    // of 500 and 800 bytes, the first stored and the second at 200, give 700.
    for (int i = 0; i < static_cast<int>(m_sent.size()); ++i)
      bytes += i < m_uploaded ? m_job.entries[static_cast<size_t>(i)].body->Size()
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
  const SharedBodyJob& m_job;
  const CameraMusic& m_music;
  LiveSlot* m_live;
  std::vector<uint64_t> m_sent;
};

}  // namespace

CameraChain::CameraChain(const FleetWork& work, int index, const CameraAddress& camera,
                         LiveSlot* live)
    : m_work(work),
      m_index(index),
      m_camera(camera),
      m_live(live),
      m_music(work.makeMusic(camera)) {
  // The music object points at this chain's own control, so the chain must stay where it is; that
  // is why it cannot be copied.
  m_music.m_control = &m_control;
}

CameraOutcome CameraChain::Run() {
  CameraOutcome out;
  out.index = m_index;
  out.camera = m_camera;
  const FleetClock::time_point start = FleetClock::now();
  m_live->phase.store(LiveSlot::kWaiting);
  m_live->entry.store(0);
  m_live->sent.store(0);
  m_live->total.store(0);
  m_live->earlierBytes.store(0);
  m_live->startedMs.store(MsSince(m_work.began));
  // Stored after the other fields, because the report skips a slot whose camera is -1 and would
  // otherwise show the previous camera's figures under the new name.
  m_live->camera.store(m_index);
  switch (m_work.command) {
    case MusicCommand::Upload: RunUpload(&out); break;
    case MusicCommand::List: RunList(&out); break;
    case MusicCommand::Play: RunPlay(&out); break;
    case MusicCommand::Stop: RunStop(&out); break;
  }
  out.ms = MsSince(start);
  // Cancelling changes the end of a failed chain alone; a camera that had already succeeded when
  // the signal came stays succeeded.
  if (out.end == CameraOutcome::End::Failed && m_control.Cancelled())
    out.end = CameraOutcome::End::Stopped;
  // Cleared before the caller reports the row. The report then adds the row's bytes to its own
  // total, and a slot still in use would count them twice.
  m_live->camera.store(-1);
  return out;
}

QString CameraChain::Outcome() const {
  return MusicOutcomeText(m_music, m_camera, m_work.options->timeLimitMs);
}

bool CameraChain::Ended(int32_t result, CameraOutcome* out) {
  out->status = m_music.m_lastStatus;
  const http::RequestCause cause = m_music.m_lastCause;
  // An answer with an error status counts as answered too; a request that got no HTTP answer does
  // not.
  out->answered = cause == http::RequestCause::None || cause == http::RequestCause::Status;
  out->answeredAt = FleetClock::now();
  if (result == 1) {
    out->end = CameraOutcome::End::Succeeded;
    return true;
  }
  out->end = CameraOutcome::End::Failed;
  out->error = Outcome();
  out->detail = out->error;
  return false;
}

void CameraChain::RunUpload(CameraOutcome* out) {
  const SharedBodyJob& job = *m_work.uploads;
  const MusicOptions& o = *m_work.options;
  FleetUploadObserver observer(job, m_music, m_live);
  int32_t uploadResult = 0;
  RunSharedBodyJob(m_music, job, uploadResult, observer);
  out->bytes = observer.BytesSent();
  for (int i = 0; i < observer.m_uploaded; ++i)
    out->uploaded.append(job.entries[static_cast<size_t>(i)].slot);
  if (uploadResult == 0) {
    const size_t failed = static_cast<size_t>(observer.m_uploaded);
    out->slot = job.entries[failed].slot;
    // Tells a failed entry from one that never went out. With 2 entries stored, m_last 2 means
    // that entry 2 was tried and failed, while m_last 1 means that the job ended before it, so
    // m_music's status would belong to an earlier request.
    if (observer.m_last == observer.m_uploaded) {
      Ended(0, out);
    } else {
      // Abandoned before this entry's upload went out.
      out->end = CameraOutcome::End::Failed;
      out->status = http::kStatusTimeLimit;
      out->error = OutcomeText(out->status, http::RequestCause::Cancelled, m_camera, o.timeLimitMs);
    }
    out->detail = QStringLiteral("slot %1 ('%2') was not uploaded: %3")
                      .arg(out->slot)
                      .arg(o.uploadFiles[static_cast<qsizetype>(failed)], out->error);
    // With 5 entries and 2 stored, index 2 failed and 5 - 2 - 1 = 2 were not attempted.
    const size_t skipped = job.entries.size() - failed - 1;
    if (skipped > 0) out->detail += QStringLiteral("; %1 later file(s) not attempted").arg(skipped);
    return;
  }
  out->slot = job.entries.back().slot;
  if (observer.m_listFailed >= 0) {
    // Everything was stored, but a slot's Play state could not be learnt.
    const uint32_t slot = job.entries[static_cast<size_t>(observer.m_listFailed)].slot;
    // The camera counts as failed although out->uploaded names all its slots. The observer's
    // copies are used instead of Ended, since requests after the failed one may have replaced the
    // status in m_music.
    out->end = CameraOutcome::End::Failed;
    out->slot = slot;
    out->status = observer.m_listStatus;
    out->answered = observer.m_listCause == http::RequestCause::Status;
    out->answeredAt = FleetClock::now();
    out->error = OutcomeText(observer.m_listStatus, observer.m_listCause, m_camera, o.timeLimitMs);
    out->detail =
        QStringLiteral("slot %1: Play state unknown (music list: %2)").arg(slot).arg(out->error);
    return;
  }
  Ended(1, out);
  QStringList stored;
  for (const uint32_t slot : out->uploaded) {
    QString text = QStringLiteral("slot %1 (%2)").arg(slot).arg(SlotFileName(slot));
    // A slot for which no Play state was reported is listed without one.
    if (const auto play = observer.m_play.find(slot); play != observer.m_play.end())
      text += play->second ? QStringLiteral(", Play enabled") : QStringLiteral(", Play disabled");
    stored.append(text);
  }
  out->detail = QStringLiteral("uploaded ") + stored.join(QStringLiteral("; "));
}

void CameraChain::RunList(CameraOutcome* out) {
  if (!Ended(m_music.FetchMusicList(), out)) return;
  out->bytes = static_cast<uint64_t>(platform::text::ToAnsi(m_music.m_musicList).size());
  // One entry per line the camera sent (LF or CR LF).
  QStringList lines = m_music.m_musicList.split(QLatin1Char('\n'));
  // split gives at least one element, so last() is valid for an empty list too. "a\r\nb\r\n"
  // splits into "a\r", "b\r" and "", and ends as "a" and "b".
  if (lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  // The row keeps the lines as the camera sent them, for JSON; the human line gets them through
  // ShownText.
  out->list = lines;
  QStringList shown;
  for (const QString& line : lines) shown.append(ShownText(line));
  out->detail = lines.isEmpty() ? QStringLiteral("the music list is empty")
                                : QStringLiteral("list: ") + shown.join(QStringLiteral(", "));
}

void CameraChain::RunPlay(CameraOutcome* out) {
  const uint32_t slot = m_work.options->playSlot;
  out->slot = slot;
  if (!Ended(m_music.PlayMusic(static_cast<int32_t>(slot)), out)) return;
  out->detail = QStringLiteral("playing slot %1 (%2)").arg(slot).arg(SlotFileName(slot));
}

void CameraChain::RunStop(CameraOutcome* out) {
  if (!Ended(m_music.StopMusic(), out)) return;
  out->detail = QStringLiteral("stopped");
}
