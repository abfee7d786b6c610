// SPDX-License-Identifier: MIT
#pragma once
// A job on a set of cameras: a chain per camera on a bounded pool of workers, each camera with
// its own requests, control and row of results; play's requests let go together; a camera
// that makes no progress for the request's stall limit fails alone; Cancel from any thread.
#include <QList>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "fleet/CameraAddress.h"
#include "fleet/CameraOutcome.h"
#include "fleet/FleetObserver.h"
#include "fleet/FleetRequest.h"

class CameraChain;

// The cameras of the rows that did not succeed, in row order: what "retry failed" runs again.
QList<CameraAddress> CamerasNotSucceeded(const std::vector<CameraOutcome>& rows);

class FleetEngine {
 public:
  static constexpr std::chrono::milliseconds kWaitingEvery{200};

  // Upload needs request.uploads; every command needs request.makeMusic.
  FleetEngine(FleetRequest request, QList<CameraAddress> cameras);
  FleetEngine(const FleetEngine&) = delete;
  FleetEngine& operator=(const FleetEngine&) = delete;

  // Runs on the worker thread as each camera's part ends, before the observer hears of it:
  // the caller may act on one camera while the others are still served. Set before Run.
  void SetEndedHook(std::function<void(const CameraOutcome&)> hook) {
    m_endedHook = std::move(hook);
  }
  // Serves every camera and returns when all have ended; the observer hears of each. Returns
  // the rows in camera order. Call once.
  std::vector<CameraOutcome> Run(FleetObserver& observer);
  // Abandons the requests in flight and starts no further camera (those end NotStarted).
  // Thread-safe; before Run, the job starts nothing.
  void Cancel();
  bool Cancelled() const { return m_cancelled.load(); }

  const FleetRequest& Request() const { return m_request; }
  const QList<CameraAddress>& Cameras() const { return m_cameras; }
  FleetClock::time_point Began() const { return m_began; }
  // Workers the job uses: FleetJobs, never more than the cameras.
  int Jobs() const;

 private:
  void Watch(int index, CameraChain* chain);
  void Unwatch(int index);
  // Ends the chains whose last progress is older than the stall limit.
  void StallIdle(const std::vector<std::atomic<int64_t>>& progressMs);

  const FleetRequest m_request;
  const QList<CameraAddress> m_cameras;
  FleetClock::time_point m_began;
  std::function<void(const CameraOutcome&)> m_endedHook;
  std::atomic<bool> m_cancelled{false};
  std::mutex m_mutex;  // the chains in flight (by camera), their cancelling and stalling
  std::vector<CameraChain*> m_chains;
};
