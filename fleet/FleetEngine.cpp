// SPDX-License-Identifier: MIT
#include "fleet/FleetEngine.h"

#include <algorithm>
#include <condition_variable>
#include <latch>
#include <thread>

#include "fleet/CameraChain.h"
#include "http/RequestControl.h"
#include "music/CameraMusic.h"
#include "platform/receive_timeout.h"

int FleetJobs(FleetCommand command, int jobs) {
  if (jobs > 0) return std::min(jobs, kMaxJobs);
  return command == FleetCommand::Play ? kMaxJobs : kDefaultJobs;
}

QList<CameraAddress> CamerasNotSucceeded(const std::vector<CameraOutcome>& rows) {
  QList<CameraAddress> cameras;
  for (const CameraOutcome& row : rows)
    if (row.end != CameraOutcome::End::Succeeded) cameras.append(row.camera);
  return cameras;
}

FleetEngine::FleetEngine(FleetRequest request, QList<CameraAddress> cameras)
    : m_request(std::move(request)), m_cameras(std::move(cameras)) {}

int FleetEngine::Jobs() const {
  return std::min(FleetJobs(m_request.command, m_request.jobs), static_cast<int>(m_cameras.size()));
}

void FleetEngine::Cancel() {
  std::lock_guard lock(m_mutex);
  m_cancelled.store(true);
  for (http::RequestControl* control : m_controls) control->Cancel();
}

void FleetEngine::Watch(http::RequestControl* control) {
  std::lock_guard lock(m_mutex);
  m_controls.push_back(control);
  if (m_cancelled.load()) control->Cancel();
}

void FleetEngine::Unwatch(http::RequestControl* control) {
  std::lock_guard lock(m_mutex);
  std::erase(m_controls, control);
}

std::vector<CameraOutcome> FleetEngine::Run(FleetObserver& observer) {
  // An upload run holds the receive time-out lease once (nested in any hold its caller has),
  // so that no upload's own lease steps write the settings store. A broken store needs no word
  // here: every upload then fails with the store's own message.
  const platform::receive_timeout::ProcessHold hold =
      m_request.command == FleetCommand::Upload
          ? platform::receive_timeout::HoldForProcess(kUploadReceiveTimeoutMs)
          : platform::receive_timeout::ProcessHold();
  const int count = static_cast<int>(m_cameras.size());
  const int jobs = Jobs();
  const bool play = m_request.command == FleetCommand::Play;
  m_began = FleetClock::now();
  std::vector<CameraOutcome> outcomes(static_cast<size_t>(count));

  // Play holds every worker's first request until all of them are ready, then lets them go
  // together, so that the cameras start as close to one moment as they can.
  std::latch start(play ? jobs : 0);
  std::atomic<int> next{0};
  std::mutex endedMutex;
  std::condition_variable endedWake;
  int workersEnded = 0;
  const auto worker = [&] {
    bool first = play;
    for (;;) {
      const int index = m_cancelled.load() ? count : next.fetch_add(1);
      if (index >= count) break;
      CameraChain chain(m_request, index, m_cameras[index], observer);
      Watch(chain.Control());
      if (first) start.arrive_and_wait();
      first = false;
      CameraOutcome outcome = chain.Run();
      Unwatch(chain.Control());
      observer.OnCameraEnded(outcome);
      outcomes[static_cast<size_t>(index)] = std::move(outcome);
    }
    if (first) start.count_down();
    std::lock_guard lock(endedMutex);
    ++workersEnded;
    endedWake.notify_all();
  };
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(jobs));
  for (int w = 0; w < jobs; ++w) workers.emplace_back(worker);
  {
    std::unique_lock lock(endedMutex);
    while (workersEnded < jobs) {
      endedWake.wait_for(lock, kWaitingEvery, [&] { return workersEnded == jobs; });
      if (workersEnded < jobs) {
        lock.unlock();
        observer.OnWaiting();
        lock.lock();
      }
    }
  }
  for (std::thread& thread : workers) thread.join();

  // Cameras no worker took: a Cancel came first.
  for (int index = std::min(next.load(), count); index < count; ++index) {
    CameraOutcome& outcome = outcomes[static_cast<size_t>(index)];
    outcome.index = index;
    outcome.camera = m_cameras[index];
    outcome.end = CameraOutcome::End::NotStarted;
    if (m_request.command == FleetCommand::Upload && !m_request.uploads.empty())
      outcome.slot = m_request.uploads.front().slot;
    if (play) outcome.slot = m_request.playSlot;
    outcome.error = QStringLiteral("not started (cancelled)");
    outcome.detail = outcome.error;
    observer.OnCameraEnded(outcome);
  }
  return outcomes;
}
