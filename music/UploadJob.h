// SPDX-License-Identifier: MIT
#pragma once
// An upload job: slots and files uploaded in order, stopping at the first
// failure, with each slot's Play button following the camera's music list.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class CameraMusic;
class UploadBody;

struct UploadJob {
  QList<uint32_t> m_jobSlots;
  QStringList m_jobPaths;  // parallel to m_jobSlots
};

// What the job reports to whoever shows it. Called on the worker thread.
class UploadJobObserver {
 public:
  virtual ~UploadJobObserver() = default;
  // Sets the enabled state of the slot's Play button; returns once it has taken effect.
  virtual void SetPlayEnabled(uint32_t slot, bool enabled) = 0;
  // Progress of entry index (0-based) of count: bytes of its request body sent so far.
  virtual void OnFileProgress(int index, int count, uint64_t sent, uint64_t total) {
    (void)index;
    (void)count;
    (void)sent;
    (void)total;
  }
  // Entry index (0-based) of count has been uploaded, or has failed and ends the job.
  virtual void OnFileUploaded(int index, int count, bool uploaded) {
    (void)index;
    (void)count;
    (void)uploaded;
  }
  // The music list request after entry index's upload got 200 (fetched) or not.
  virtual void OnListFetched(int index, bool fetched) {
    (void)index;
    (void)fetched;
  }
};

// Writes uploadResult (1 all uploaded, 0 one failed) and returns 1.
int32_t RunUploadJob(CameraMusic& music, const UploadJob& job, int32_t& uploadResult,
                     UploadJobObserver& observer);

// The same job with each entry's body built beforehand (UploadBody::Build), so that many
// cameras can run it at once over one read-only copy of each file.
struct SharedBodyJob {
  struct Entry {
    uint32_t slot = 0;
    std::shared_ptr<const UploadBody> body;
  };
  std::vector<Entry> entries;
};

// As RunUploadJob, with UploadMusicBody in place of UploadMusicFile.
int32_t RunSharedBodyJob(CameraMusic& music, const SharedBodyJob& job, int32_t& uploadResult,
                         UploadJobObserver& observer);
