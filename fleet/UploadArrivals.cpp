// SPDX-License-Identifier: MIT
#include "fleet/UploadArrivals.h"

#include <algorithm>

namespace {
// NextReady wakes at least this often, since neither a change in stopping nor the passing of the
// late wait notifies m_wake.
constexpr std::chrono::milliseconds kAskStoppingEvery{20};
}

UploadArrivals::UploadArrivals(int cameras, int jobs, std::chrono::milliseconds lateWait)
    : m_cameras(cameras),
      m_jobs(std::max(jobs, 1)),
      m_lateWait(lateWait),
      m_uploaded(static_cast<size_t>(std::max(cameras, 0)), false),
      m_handedOut(static_cast<size_t>(std::max(cameras, 0)), false),
      m_where(static_cast<size_t>(std::max(cameras, 0))),
      m_lastEnded(FleetClock::now()) {}

void UploadArrivals::Ended(const CameraOutcome& outcome) {
  std::lock_guard lock(m_mutex);
  if (outcome.index < 0 || outcome.index >= m_cameras) return;
  m_uploaded[static_cast<size_t>(outcome.index)] = outcome.end == CameraOutcome::End::Succeeded;
  m_where[static_cast<size_t>(outcome.index)] = outcome.camera;
  // Failed cameras count too, so they cannot hold back the first play; the count relies on one
  // call per camera.
  ++m_ended;
  m_lastEnded = FleetClock::now();
  m_wake.notify_all();
}

void UploadArrivals::Finish() {
  std::lock_guard lock(m_mutex);
  m_finished = true;
  m_wake.notify_all();
}

// The caller holds m_mutex. With no uploaded camera left to hand out this is false, even after
// Finish.
bool UploadArrivals::Due(FleetClock::time_point now) const {
  bool waiting = false;
  for (size_t i = 0; i < m_uploaded.size(); ++i)
    waiting = waiting || (m_uploaded[i] && !m_handedOut[i]);
  if (!waiting) return false;
  // After the first play, a late camera plays the moment it is ready.
  if (m_finished || m_firstOut || m_ended >= m_cameras) return true;
  // Every camera a worker could still take has been taken: those left are in flight.
  const bool allStarted = m_ended + m_jobs >= m_cameras;
  // With 10 cameras and 4 jobs, allStarted first holds at 6 ended; each further end restarts the
  // wait.
  return allStarted && now - m_lastEnded >= m_lateWait;
}

std::vector<int> UploadArrivals::NextReady(const std::function<bool()>& stopping) {
  std::unique_lock lock(m_mutex);
  for (;;) {
    // Runs with m_mutex held, so stopping must not call back into this object; a stop wins over
    // cameras already ready.
    if (stopping && stopping()) return {};
    if (Due(FleetClock::now())) break;
    bool waiting = false;
    for (size_t i = 0; i < m_uploaded.size(); ++i)
      waiting = waiting || (m_uploaded[i] && !m_handedOut[i]);
    if (m_finished && !waiting) return {};
    m_wake.wait_for(lock, kAskStoppingEvery);
  }
  std::vector<int> ready;
  for (size_t i = 0; i < m_uploaded.size(); ++i)
    if (m_uploaded[i] && !m_handedOut[i]) {
      // Marked under the same lock, so no camera is handed out twice.
      m_handedOut[i] = true;
      ready.push_back(static_cast<int>(i));
    }
  m_firstOut = true;
  return ready;
}

// A camera that has not ended yet gives a default address, as does an index out of range.
CameraAddress UploadArrivals::Where(int camera) {
  std::lock_guard lock(m_mutex);
  return camera >= 0 && camera < m_cameras ? m_where[static_cast<size_t>(camera)] : CameraAddress{};
}
