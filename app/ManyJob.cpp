// SPDX-License-Identifier: MIT
#include "app/ManyJob.h"

// Runs a fleet engine on a worker thread and gathers its reports for another thread to collect.
// Start launches the engine, whose callbacks fill m_pending under m_mutex, and Take empties it.
// The finished flag is set before the callback runs, so a Take prompted by it sees the end.
// Outcomes are also kept in m_ended, which Take never clears.
ManyJob::ManyJob(FleetRequest request, QList<CameraAddress> cameras, std::function<void()> finished)
    : m_engine(std::move(request), std::move(cameras)), m_finished(std::move(finished)) {}

ManyJob::~ManyJob() {
  m_engine.Cancel();
  if (m_thread.joinable()) m_thread.join();
}

void ManyJob::Start() {
  m_thread = std::thread([this] {
    m_engine.Run(*this);
    {
      std::lock_guard lock(m_mutex);
      m_pending.finished = true;
    }
    if (m_finished) m_finished();
  });
}

ManyUpdate ManyJob::Take() {
  std::lock_guard lock(m_mutex);
  ManyUpdate taken = std::move(m_pending);
  m_pending = ManyUpdate{};
  // Once finished, every later Take says so too.
  m_pending.finished = taken.finished;
  return taken;
}

std::vector<CameraOutcome> ManyJob::Ended() {
  std::lock_guard lock(m_mutex);
  return m_ended;
}

void ManyJob::OnEntryProgress(int camera, int entry, uint64_t sent, uint64_t total) {
  std::lock_guard lock(m_mutex);
  // A newer report overwrites the older one for the same camera and entry, so a slow reader still
  // gets one figure for each.
  m_pending.progress[{camera, entry}] = ManyUpdate::Progress{sent, total};
}

void ManyJob::OnEntryEnded(int camera, int entry, bool uploaded) {
  std::lock_guard lock(m_mutex);
  m_pending.ended.push_back({camera, entry, uploaded});
}

void ManyJob::OnCameraEnded(const CameraOutcome& outcome) {
  std::lock_guard lock(m_mutex);
  m_pending.outcomes.push_back(outcome);
  m_ended.push_back(outcome);
}
