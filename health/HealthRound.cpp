// SPDX-License-Identifier: MIT
#include "health/HealthRound.h"

#include <QList>

#include "fleet/FleetEngine.h"
#include "fleet/FleetObserver.h"
#include "health/CheckCause.h"
#include "music/CameraMusic.h"

namespace health {

// The engine's workers take the cameras in order; holding each at its moment spreads a round
// over its span while the engine's pool keeps the bound on checks at once.
class RoundPacer : public FleetObserver {
 public:
  RoundPacer(HealthRound& round, const std::vector<CheckTarget>& targets,
             const std::function<void(const CheckedCamera&)>& checked)
      : m_round(round), m_targets(targets), m_checked(checked), m_rows(targets.size()) {}

  void Begin(std::chrono::steady_clock::time_point began) { m_began = began; }
  void OnCameraStarted(int camera) override { m_round.WaitForTurn(camera, m_began); }
  void OnCameraEnded(const CameraOutcome& outcome) override {
    CheckedCamera row;
    row.target = m_targets[size_t(outcome.index)];
    row.outcome = outcome;
    row.check = CheckOf(outcome);
    row.at = QDateTime::currentDateTimeUtc();
    if (m_checked) m_checked(row);
    std::lock_guard lock(m_mutex);
    m_rows[size_t(outcome.index)] = std::move(row);
  }

  std::vector<CheckedCamera> TakeRows() {
    std::lock_guard lock(m_mutex);
    return std::move(m_rows);
  }

 private:
  HealthRound& m_round;
  const std::vector<CheckTarget>& m_targets;
  const std::function<void(const CheckedCamera&)>& m_checked;
  std::chrono::steady_clock::time_point m_began;
  std::mutex m_mutex;  // the rows
  std::vector<CheckedCamera> m_rows;
};

HealthRound::HealthRound(CheckSettings settings, std::vector<CheckTarget> targets)
    : m_settings(std::move(settings)), m_targets(std::move(targets)) {}

bool HealthRound::WaitForTurn(int index, std::chrono::steady_clock::time_point began) {
  const auto count = static_cast<int64_t>(m_targets.size());
  const auto offset = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      m_settings.spread * index / std::max<int64_t>(count, 1));
  std::unique_lock lock(m_mutex);
  return !m_wake.wait_until(lock, began + offset, [&] { return m_cancelled; });
}

void HealthRound::Cancel() {
  std::lock_guard lock(m_mutex);
  m_cancelled = true;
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
    music.m_settings.m_timeoutMs = limit;
    return music;
  };
  QList<CameraAddress> cameras;
  for (const CheckTarget& target : m_targets) cameras.append(target.address);
  FleetEngine engine(std::move(request), cameras);
  RoundPacer pacer(*this, m_targets, checked);
  {
    std::lock_guard lock(m_mutex);
    m_engine = &engine;
    if (m_cancelled) engine.Cancel();
  }
  pacer.Begin(std::chrono::steady_clock::now());
  engine.Run(pacer);
  {
    std::lock_guard lock(m_mutex);
    m_engine = nullptr;
  }
  std::vector<CheckedCamera> rows = pacer.TakeRows();
  for (size_t i = 0; i < rows.size(); ++i) rows[i].target = m_targets[i];
  return rows;
}

}  // namespace health
