// SPDX-License-Identifier: MIT
#pragma once
// The cameras of an upload as their parts end, for an announcement that plays on those ready
// without waiting for a late one: the first to play once every upload has ended, or once all
// have started and none ended for a short wait; each late one as soon as it is ready.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "fleet/CameraOutcome.h"

class UploadArrivals {
 public:
  // cameras: the upload's; jobs: how many are served at a time (the engine's Jobs()).
  UploadArrivals(int cameras, int jobs, std::chrono::milliseconds lateWait);

  // From the engine's workers as each camera ends (FleetEngine::SetEndedHook).
  void Ended(const CameraOutcome& outcome);
  // Once the upload stage has returned: nothing more ends.
  void Finish();

  // Waits for the next cameras to play, by index: those uploaded and not yet handed out.
  // Empty once the upload has finished and every uploaded camera was handed out, or when
  // stopping says so (asked about every few milliseconds).
  std::vector<int> NextReady(const std::function<bool()>& stopping);
  // Where the camera took the upload, as its part's row says (a camera may have moved).
  CameraAddress Where(int camera);

 private:
  bool Due(FleetClock::time_point now) const;

  const int m_cameras;
  const int m_jobs;
  const std::chrono::milliseconds m_lateWait;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<bool> m_uploaded;
  std::vector<bool> m_handedOut;
  std::vector<CameraAddress> m_where;
  int m_ended = 0;
  bool m_finished = false;
  bool m_firstOut = false;
  FleetClock::time_point m_lastEnded;
};
