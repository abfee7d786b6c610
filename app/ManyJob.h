// SPDX-License-Identifier: MIT
#pragma once
// A fleet job for the page for many cameras: the engine runs on a thread of its own, and what
// it reports is gathered under a lock until the page's thread takes it all at once (Take), so
// that hundreds of cameras cost the page one redraw per tick, never one per report.
#include <QList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "fleet/FleetEngine.h"
#include "fleet/FleetObserver.h"

// What happened since the last Take. Indexes are the job's cameras.
struct ManyUpdate {
  struct Progress {
    uint64_t sent = 0;
    uint64_t total = 0;
  };
  struct EntryEnd {
    int camera;
    int entry;
    bool uploaded;
  };
  std::map<std::pair<int, int>, Progress> progress;  // (camera, entry): the latest report only
  std::vector<EntryEnd> ended;
  std::vector<CameraOutcome> outcomes;
  bool finished = false;  // the engine has returned; nothing more comes
};

class ManyJob : private FleetObserver {
 public:
  // finished runs once on the job's thread after the engine returned: the page posts itself
  // a task there. It must not destroy the job.
  ManyJob(FleetRequest request, QList<CameraAddress> cameras, std::function<void()> finished);
  // Cancels what is in flight and waits for the thread.
  ~ManyJob() override;
  ManyJob(const ManyJob&) = delete;
  ManyJob& operator=(const ManyJob&) = delete;

  void Start();
  void Cancel() { m_engine.Cancel(); }
  const FleetRequest& Request() const { return m_engine.Request(); }
  ManyUpdate Take();
  // Every camera's outcome so far, in the order they ended, for what the job leaves on record.
  std::vector<CameraOutcome> Ended();

 private:
  void OnEntryProgress(int camera, int entry, uint64_t sent, uint64_t total) override;
  void OnEntryEnded(int camera, int entry, bool uploaded) override;
  void OnCameraEnded(const CameraOutcome& outcome) override;

  FleetEngine m_engine;
  std::function<void()> m_finished;
  std::mutex m_mutex;
  ManyUpdate m_pending;
  std::vector<CameraOutcome> m_ended;
  std::thread m_thread;
};
