// SPDX-License-Identifier: MIT
#include "health/HealthRound.h"

#include <QList>
#include <algorithm>
#include <thread>

#include "fleet/FleetEngine.h"
#include "fleet/FleetObserver.h"
#include "health/CheckCause.h"
#include "health/StreamCheck.h"
#include "music/CameraMusic.h"

namespace health {

// The engine's workers take the cameras in order; holding each at its moment spreads a round
// over its span while the engine's pool keeps the bound on checks at once.
class RoundPacer : public FleetObserver {
 public:
  // slotTargets: the target index of each of the engine's cameras.
  RoundPacer(HealthRound& round, const std::vector<CheckTarget>& targets,
             const std::vector<size_t>& slotTargets,
             const std::function<void(const CheckedCamera&)>& checked)
      : m_round(round),
        m_targets(targets),
        m_slotTargets(slotTargets),
        m_checked(checked),
        m_rows(targets.size()) {}

  // Must come before the engine runs, because its workers read m_began without a lock.
  void Begin(std::chrono::steady_clock::time_point began) { m_began = began; }
  void OnCameraStarted(int camera) override {
    // Blocks the engine's worker until the camera's moment. The result can be ignored, as the
    // Cancel that cuts the wait short also cancels the engine.
    m_round.WaitForTurn(int(m_slotTargets[size_t(camera)]), m_began);
  }
  void OnCameraEnded(const CameraOutcome& outcome) override {
    // The engine counts only its own cameras. If target 1 of three is a stream camera, slotTargets
    // is {0, 2} and the engine's camera 1 is target 2.
    const size_t index = m_slotTargets[size_t(outcome.index)];
    CheckedCamera row;
    row.target = m_targets[index];
    row.outcome = outcome;
    row.outcome.index = int(index);
    row.check = CheckOf(outcome);
    row.at = QDateTime::currentDateTimeUtc();
    // Called outside the lock, so a slow listener does not hold up other workers' rows.
    if (m_checked) m_checked(row);
    std::lock_guard lock(m_mutex);
    m_rows[index] = std::move(row);
  }
  // A stream camera's row, checked beside the engine.
  void Put(size_t index, CheckedCamera row) {
    std::lock_guard lock(m_mutex);
    m_rows[index] = std::move(row);
  }

  std::vector<CheckedCamera> TakeRows() {
    std::lock_guard lock(m_mutex);
    return std::move(m_rows);
  }

 private:
  HealthRound& m_round;
  const std::vector<CheckTarget>& m_targets;
  const std::vector<size_t>& m_slotTargets;
  const std::function<void(const CheckedCamera&)>& m_checked;
  std::chrono::steady_clock::time_point m_began;
  std::mutex m_mutex;  // the rows
  std::vector<CheckedCamera> m_rows;
};

HealthRound::HealthRound(CheckSettings settings, std::vector<CheckTarget> targets)
    : m_settings(std::move(settings)), m_targets(std::move(targets)) {}

bool HealthRound::WaitForTurn(int index, std::chrono::steady_clock::time_point began) {
  const auto count = static_cast<int64_t>(m_targets.size());
  // Four targets over 30000 ms start at 0, 7500, 15000 and 22500 ms. The index counts slot and
  // stream cameras together, so both kinds share one schedule.
  const auto offset = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      m_settings.spread * index / std::max<int64_t>(count, 1));
  std::unique_lock lock(m_mutex);
  return !m_wake.wait_until(lock, began + offset, [&] { return m_cancelled; });
}

void HealthRound::Cancel() {
  std::lock_guard lock(m_mutex);
  m_cancelled = true;
  // A separate atomic, because CheckStreamCamera is given a pointer to it and runs without this
  // mutex.
  m_cancelStreams = true;
  if (m_engine) m_engine->Cancel();
  m_wake.notify_all();
}

std::vector<CheckedCamera> HealthRound::Run(
    const std::function<void(const CheckedCamera&)>& checked) {
  FleetRequest request;
  request.command = FleetCommand::List;
  request.timeLimitMs = m_settings.timeLimitMs;
  request.jobs = std::max(m_settings.jobs, 1);
  const MusicMaker make = m_settings.makeMusic;
  const int32_t limit = m_settings.timeLimitMs;
  request.makeMusic = [make, limit](const CameraAddress& camera) {
    CameraMusic music = make(camera);
    // Replaces whatever limit the maker set, so that each camera gets the round's own.
    music.m_settings.m_timeoutMs = limit;
    return music;
  };
  QList<CameraAddress> cameras;
  std::vector<size_t> slotTargets;
  std::vector<size_t> streams;
  for (size_t i = 0; i < m_targets.size(); ++i) {
    if (!m_targets[i].streamUrl.isEmpty()) {
      streams.push_back(i);
      continue;
    }
    slotTargets.push_back(i);
    cameras.append(m_targets[i].address);
  }
  FleetEngine engine(std::move(request), cameras);
  RoundPacer pacer(*this, m_targets, slotTargets, checked);
  {
    std::lock_guard lock(m_mutex);
    m_engine = &engine;
    // A Cancel that came before m_engine was set had no engine to reach, so it is passed on here.
    if (m_cancelled) engine.Cancel();
  }
  const auto began = std::chrono::steady_clock::now();
  pacer.Begin(began);
  // Sized for all targets up front, so each stream worker writes its own element and the vector
  // never moves under them.
  std::vector<CheckedCamera> streamRows(m_targets.size());
  std::thread streamChecks;
  // On its own thread because engine.Run blocks; both sides measure their turns from the same
  // began.
  if (!streams.empty())
    streamChecks = std::thread([&] { CheckStreams(streams, began, checked, &streamRows); });
  if (!slotTargets.empty()) engine.Run(pacer);
  // The thread refers to locals of this method, so it must end before they are read or destroyed.
  if (streamChecks.joinable()) streamChecks.join();
  for (size_t i : streams) pacer.Put(i, std::move(streamRows[i]));
  {
    std::lock_guard lock(m_mutex);
    m_engine = nullptr;
  }
  std::vector<CheckedCamera> rows = pacer.TakeRows();
  // A row whose check never ended still has an empty target. Filling it in lets the caller look up
  // its key.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].target = m_targets[i];
  return rows;
}

void HealthRound::CheckStreams(const std::vector<size_t>& streams,
                               std::chrono::steady_clock::time_point began,
                               const std::function<void(const CheckedCamera&)>& checked,
                               std::vector<CheckedCamera>* rows) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // The shared counter hands each stream to exactly one worker, whichever is free next.
    for (size_t k = next++; k < streams.size(); k = next++) {
      const size_t index = streams[k];
      // The cancel flag is never cleared, so a cancelled wait ends the worker and not just this
      // stream.
      if (!WaitForTurn(int(index), began)) return;
      CheckedCamera row =
          CheckStreamCamera(m_targets[index], m_settings.timeLimitMs, &m_cancelStreams);
      row.outcome.index = int(index);
      // The row in rows stays as it was built, without a check, and the listener is not told.
      if (!row.check) continue;  // cancelled while it ran
      if (checked) checked(row);
      (*rows)[index] = std::move(row);
    }
  };
  std::vector<std::thread> workers;
  // No more threads than streams, and at least one even if jobs is zero or negative.
  const size_t count = std::min(streams.size(), size_t(std::max(m_settings.jobs, 1)));
  for (size_t i = 0; i < count; ++i) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace health
