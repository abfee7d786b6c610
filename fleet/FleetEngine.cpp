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

namespace {

int64_t MsSinceStart(FleetClock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(FleetClock::now() - since).count();
}

// Passes every report on, and marks the camera as making progress when it comes.
class ProgressMarks : public FleetObserver {
 public:
  ProgressMarks(FleetObserver& inner, std::vector<std::atomic<int64_t>>& progressMs,
                FleetClock::time_point began)
      : m_inner(inner), m_progressMs(progressMs), m_began(began) {}

  void Mark(int camera) {
    if (camera >= 0 && static_cast<size_t>(camera) < m_progressMs.size())
      m_progressMs[static_cast<size_t>(camera)].store(MsSinceStart(m_began));
  }
  void OnCameraStarted(int camera) override {
    Mark(camera);
    m_inner.OnCameraStarted(camera);
  }
  void OnEntryProgress(int camera, int entry, uint64_t sent, uint64_t total) override {
    Mark(camera);
    m_inner.OnEntryProgress(camera, entry, sent, total);
  }
  void OnEntryEnded(int camera, int entry, bool uploaded) override {
    Mark(camera);
    m_inner.OnEntryEnded(camera, entry, uploaded);
  }
  void OnEntryListed(int camera, int entry, bool fetched, const QString& why) override {
    Mark(camera);
    m_inner.OnEntryListed(camera, entry, fetched, why);
  }
  void OnPlayState(int camera, uint32_t slot, bool enabled) override {
    m_inner.OnPlayState(camera, slot, enabled);
  }
  void OnCameraEnded(const CameraOutcome& outcome) override { m_inner.OnCameraEnded(outcome); }
  void OnWaiting() override { m_inner.OnWaiting(); }

 private:
  FleetObserver& m_inner;
  std::vector<std::atomic<int64_t>>& m_progressMs;
  FleetClock::time_point m_began;
};

}  // namespace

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
  for (CameraChain* chain : m_chains)
    if (chain != nullptr) chain->Control()->Cancel();
}

void FleetEngine::Watch(int index, CameraChain* chain) {
  std::lock_guard lock(m_mutex);
  m_chains[static_cast<size_t>(index)] = chain;
  if (m_cancelled.load()) chain->Control()->Cancel();
}

void FleetEngine::Unwatch(int index) {
  std::lock_guard lock(m_mutex);
  m_chains[static_cast<size_t>(index)] = nullptr;
}

void FleetEngine::StallIdle(const std::vector<std::atomic<int64_t>>& progressMs) {
  const int32_t limit = m_request.stallMs;
  // A camera alone holds up nobody: it keeps the whole time limit, as a single camera always has.
  if (limit <= 0 || m_cameras.size() < 2) return;
  const int64_t now = MsSinceStart(m_began);
  std::lock_guard lock(m_mutex);
  for (size_t i = 0; i < m_chains.size(); ++i)
    if (m_chains[i] != nullptr && now - progressMs[i].load() >= limit) {
      m_chains[i]->Stall(limit);
      m_chains[i] = nullptr;  // stalled once; its worker ends it
    }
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
  // A camera with entries of its own has a request of its own; the others share the engine's.
  std::vector<FleetRequest> own;
  if (m_request.cameraUploads.size() == static_cast<size_t>(count)) {
    own.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < own.size(); ++i) {
      if (m_request.cameraUploads[i].empty()) continue;
      own[i] = m_request;
      own[i].uploads = m_request.cameraUploads[i];
      own[i].cameraUploads.clear();
    }
  }
  const auto requestOf = [&](int index) -> const FleetRequest& {
    const size_t i = static_cast<size_t>(index);
    return i < own.size() && !own[i].uploads.empty() ? own[i] : m_request;
  };
  m_began = FleetClock::now();
  std::vector<CameraOutcome> outcomes(static_cast<size_t>(count));
  {
    std::lock_guard lock(m_mutex);
    m_chains.assign(static_cast<size_t>(count), nullptr);
  }
  std::vector<std::atomic<int64_t>> progressMs(static_cast<size_t>(count));
  ProgressMarks marks(observer, progressMs, m_began);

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
      CameraChain chain(requestOf(index), index, m_cameras[index], marks);
      if (first) start.arrive_and_wait();
      first = false;
      // Waiting at play's start line is no stall: the clock starts with the chain.
      marks.Mark(index);
      Watch(index, &chain);
      CameraOutcome outcome = chain.Run();
      Unwatch(index);
      if (m_endedHook) m_endedHook(outcome);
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
        StallIdle(progressMs);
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
    if (m_endedHook) m_endedHook(outcome);
    observer.OnCameraEnded(outcome);
  }
  return outcomes;
}
