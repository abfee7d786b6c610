// SPDX-License-Identifier: MIT
// The upload job on the worker thread: entries in order, the first failed
// upload ends it, and each uploaded slot's Play button follows the music list.
#include "music/UploadJob.h"

#include "music/CameraMusic.h"

int32_t RunUploadJob(CameraMusic& music, const UploadJob& job, int32_t& uploadResult,
                     UploadJobObserver& observer) {
  const int count = static_cast<int>(job.m_jobSlots.size());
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
    const uint32_t slot = job.m_jobSlots[i];
    const QString path = i < job.m_jobPaths.size() ? job.m_jobPaths[i] : QString();
    music.m_uploadProgress = [&observer, &previousProgress, i, count](uint64_t sent,
                                                                      uint64_t total) {
      if (previousProgress) previousProgress(sent, total);
      observer.OnFileProgress(i, count, sent, total);
    };
    const int32_t uploaded = music.UploadMusicFile(slot, path);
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
    observer.SetPlayEnabled(slot,
                            music.m_musicList.contains(SlotFileName(slot), Qt::CaseSensitive));
  }
  return 1;
}
