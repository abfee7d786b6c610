// SPDX-License-Identifier: MIT
// The upload job on the worker thread: entries in order, the first failed
// upload ends it, and each uploaded slot's Play button follows the music list.
#include "music/UploadJob.h"

#include <functional>

#include "music/CameraMusic.h"
#include "music/UploadBody.h"

namespace {

// The job's steps, whatever makes the upload of entry i: the desktop program reads each
// file as it goes, a fleet of cameras shares bodies built beforehand.
int32_t RunJob(CameraMusic& music, const QList<uint32_t>& entrySlots,
               const std::function<int32_t(int)>& upload, int32_t& uploadResult,
               UploadJobObserver& observer) {
  const int count = static_cast<int>(entrySlots.size());
  uploadResult = 1;
  const auto previousProgress = music.m_uploadProgress;
  const auto cancelled = [&music] {
    return music.m_control != nullptr && music.m_control->Cancelled();
  };
  for (int i = 0; i < count; ++i) {
    // A cancelled job ends where it stands; what was uploaded keeps its Play state.
    if (cancelled()) {
      uploadResult = 0;
      break;
    }
    const uint32_t slot = entrySlots[i];
    music.m_uploadProgress = [&observer, &previousProgress, i, count](uint64_t sent,
                                                                      uint64_t total) {
      if (previousProgress) previousProgress(sent, total);
      observer.OnFileProgress(i, count, sent, total);
    };
    const int32_t uploaded = upload(i);
    music.m_uploadProgress = previousProgress;
    observer.OnFileUploaded(i, count, uploaded != 0);
    if (uploaded == 0) {
      uploadResult = 0;
      break;
    }
    if (cancelled()) continue;
    const bool fetched = music.FetchMusicList() != 0;
    observer.OnListFetched(i, fetched);
    if (!fetched) continue;
    observer.SetPlayEnabled(slot, ListHoldsSlot(music.m_musicList, slot));
  }
  return 1;
}

}  // namespace

int32_t RunUploadJob(CameraMusic& music, const UploadJob& job, int32_t& uploadResult,
                     UploadJobObserver& observer) {
  return RunJob(
      music, job.m_jobSlots,
      [&](int i) {
        const QString path = i < job.m_jobPaths.size() ? job.m_jobPaths[i] : QString();
        return music.UploadMusicFile(job.m_jobSlots[i], path);
      },
      uploadResult, observer);
}

int32_t RunSharedBodyJob(CameraMusic& music, const SharedBodyJob& job, int32_t& uploadResult,
                         UploadJobObserver& observer) {
  QList<uint32_t> entrySlots;
  for (const SharedBodyJob::Entry& entry : job.entries) entrySlots.append(entry.slot);
  return RunJob(
      music, entrySlots,
      [&](int i) {
        const UploadBody* body = job.entries[static_cast<size_t>(i)].body.get();
        if (body != nullptr) return music.UploadMusicBody(*body);
        music.m_lastStatus = 0;  // nothing to send, as for a file that cannot be read
        music.m_lastCause = http::RequestCause::None;
        return int32_t{0};
      },
      uploadResult, observer);
}
