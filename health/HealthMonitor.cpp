// SPDX-License-Identifier: MIT
#include "health/HealthMonitor.h"

#include <QDateTime>
#include <map>
#include <optional>

#include "fleet/CameraSearch.h"
#include "inventory/CameraFields.h"
#include "inventory/InventoryStore.h"

namespace health {

namespace {

using Clock = std::chrono::steady_clock;

// A search's record as the inventory takes a sighting; the record's MAC is twelve hex digits.
inventory::Sighting SightingOf(const discovery::CameraFields& found) {
  QString mac = found.macText;
  // Colons go in from the right, at 10, 8, 6, 4 and 2, so the positions still to come do not
  // shift: AABBCCDDEEFF becomes AA:BB:CC:DD:EE:FF. Text of another length passes unchanged.
  if (mac.size() == 12)
    for (int i = 10; i > 0; i -= 2) mac.insert(i, u':');
  return inventory::Sighting{found.cameraName, mac,
                             found.ipAddress,  found.httpPort,
                             found.modelName,  found.firmwareVersion};
}

bool Chosen(const QStringList& keys, const inventory::Camera& camera) {
  return keys.isEmpty() || keys.contains(inventory::CameraKey(camera));
}

}  // namespace

HealthMonitor::HealthMonitor(MonitorSettings settings) : m_settings(std::move(settings)) {}

HealthMonitor::~HealthMonitor() { Stop(); }

void HealthMonitor::Start(HealthObserver& observer, int rounds) {
  // The former thread must be joined before the flag is cleared, or it could miss its cancel;
  // assigning over a joinable std::thread would also end the program. The new thread keeps a
  // reference to the observer, which must outlive it.
  Stop();
  {
    std::lock_guard lock(m_mutex);
    m_cancelled = false;
  }
  m_thread = std::thread([this, &observer, rounds] { Run(observer, rounds); });
}

void HealthMonitor::Cancel() {
  std::lock_guard lock(m_mutex);
  m_cancelled = true;
  // m_round is set only while RunRound has a round on its stack. Holding the mutex here keeps that
  // round from being destroyed during the call.
  if (m_round) m_round->Cancel();
  m_wake.notify_all();
}

void HealthMonitor::Stop() {
  Cancel();
  if (m_thread.joinable()) m_thread.join();
}

bool HealthMonitor::Sleep(Clock::time_point until) {
  std::unique_lock lock(m_mutex);
  // True when the time came, false when cancelled. The flag is tested before waiting, so a Cancel
  // that came ahead of the sleep is not lost.
  return !m_wake.wait_until(lock, until, [&] { return m_cancelled; });
}

void HealthMonitor::Run(HealthObserver& observer, int rounds) {
  for (int round = 1; rounds == 0 || round <= rounds; ++round) {
    const Clock::time_point began = Clock::now();
    {
      std::lock_guard lock(m_mutex);
      if (m_cancelled) return;
    }
    observer.OnRoundEnded(RunRound(observer, round));
    if (rounds != 0 && round == rounds) return;
    // Counted from the round's start: with an interval of 30 s, a round of 12 s is followed by 18
    // s of sleep, and one of 40 s by the next round at once.
    if (!Sleep(began + m_settings.interval)) return;
  }
}

RoundReport HealthMonitor::RunRound(HealthObserver& observer, int round) {
  RoundReport report;
  report.round = round;
  inventory::Inventory known;
  if (const inventory::Error error = inventory::LoadInventoryFile(m_settings.inventoryFile, &known);
      !error.ok()) {
    report.error = error.text;
    return report;
  }
  std::vector<CheckTarget> targets;
  std::map<QString, QString> macs;  // key: the camera's MAC, when it has one
  for (const inventory::Camera& camera : known.cameras()) {
    if (!Chosen(m_settings.keys, camera)) continue;
    targets.push_back({inventory::CameraKey(camera),
                       {camera.host, camera.port},
                       camera.rtsp,
                       camera.credentialsFile});
    // A stream camera stays at its URL: a search finds it by HTTP, not where it talks.
    if (!camera.mac.isEmpty() && !inventory::IsStreamCamera(camera))
      macs[targets.back().key] = camera.mac;
  }
  const auto checked = [&](const CheckedCamera& row) { observer.OnChecked(row); };
  // Used for the first checks and again for the moved cameras. The flag is tested and m_round set
  // under one lock, so a Cancel is either seen here or reaches the round.
  const auto runChecks = [&](CheckSettings settings, std::vector<CheckTarget> list) {
    HealthRound checks(std::move(settings), std::move(list));
    {
      std::lock_guard lock(m_mutex);
      if (m_cancelled) return std::vector<CheckedCamera>{};
      m_round = &checks;
    }
    std::vector<CheckedCamera> rows = checks.Run(checked);
    std::lock_guard lock(m_mutex);
    // Cleared before checks goes out of scope, so that Cancel cannot follow a dangling pointer.
    m_round = nullptr;
    return rows;
  };
  report.checks = runChecks(m_settings.check, targets);

  // Cameras known by MAC that gave no answer at all may have moved: one search finds them.
  std::vector<inventory::Sighting> sightings;
  bool anyLost = false;
  for (const CheckedCamera& row : report.checks)
    anyLost |= row.check && !row.check->ok && !row.outcome.answered && macs.count(row.target.key);
  const Clock::time_point now = Clock::now();
  // m_searchedOnce lets the first loss search at once, since m_lastSearch holds no real time until
  // then. Both outlive the round, which is how the limit holds from one round to the next.
  if (anyLost && m_settings.searchEvery.count() > 0 &&
      (!m_searchedOnce || now - m_lastSearch >= m_settings.searchEvery)) {
    m_searchedOnce = true;
    m_lastSearch = now;
    report.searched = true;
    CameraSearch search;
    search.anyModel = true;
    search.onCamera = [&](const discovery::CameraFields& found) {
      sightings.push_back(SightingOf(found));
    };
    if (RunCameraSearch(&search) != SearchEnd::Done)
      report.error = QStringLiteral("the search for cameras that moved did not run to its end");
  }
  // A lost camera found at another address is checked again there, in this round.
  std::vector<CheckTarget> moved;
  std::vector<size_t> movedRows;
  // The same test as for anyLost: a camera that answered, even with an error status, is still at
  // its address and needs no second check.
  for (size_t i = 0; i < report.checks.size(); ++i) {
    const CheckedCamera& row = report.checks[i];
    if (!row.check || row.check->ok || row.outcome.answered || !macs.count(row.target.key))
      continue;
    // The first sighting with the camera's MAC decides. If it shows the stored host and port, the
    // camera has not moved and its failure stands.
    for (const inventory::Sighting& seen : sightings) {
      QString mac;
      if (!inventory::NormaliseMac(seen.mac, &mac) || mac != macs[row.target.key]) continue;
      if (seen.host == row.target.address.host && seen.port == row.target.address.port) break;
      // The key stays the same, so the second result is still stored against the same inventory
      // camera.
      moved.push_back({row.target.key, {seen.host, seen.port}, {}, {}});
      movedRows.push_back(i);
      break;
    }
  }
  if (!moved.empty()) {
    CheckSettings again = m_settings.check;
    // The round's span has already been used, so these checks need not wait for a turn; jobs still
    // bounds them.
    again.spread = std::chrono::milliseconds(0);
    std::vector<CheckedCamera> rows = runChecks(again, moved);
    // Rows come back in target order, so rows[j] belongs to moved[j] and movedRows[j] leads to its
    // first row. A recheck that was cancelled has no check and leaves the first failure in place.
    for (size_t j = 0; j < rows.size(); ++j)
      if (rows[j].check) report.checks[movedRows[j]] = rows[j];
  }

  // Every state of the round in one change of the file, each from the camera's state as stored
  // now, so that another writer's change in the meantime is kept.
  const inventory::Error written = inventory::UpdateInventoryFile(
      m_settings.inventoryFile, [&](inventory::Inventory& inventory, bool* changed) {
        // Done before the cameras are copied into the report, so the copies include what this
        // changes.
        report.moved = inventory::RefindCameras(&inventory, sightings, inventory::NowUtc());
        for (const CheckedCamera& row : report.checks) {
          if (!row.check) continue;
          // A camera removed meanwhile stays removed.
          (void)inventory.ChangeCamera(row.target.key, [&](inventory::Camera* camera) {
            const CameraHealth next = NextHealth({camera->health, camera->lastSeen}, *row.check,
                                                 row.at, m_settings.offlineAfter);
            camera->health = next.record;
            camera->lastSeen = next.lastSeen;
            return QString();
          });
        }
        report.cameras.clear();
        for (const CheckedCamera& row : report.checks) {
          // A camera no longer in the inventory gets an empty entry, which keeps cameras parallel
          // to checks.
          const inventory::Camera* camera = inventory.Find(row.target.key);
          report.cameras.push_back(camera ? *camera : inventory::Camera{});
        }
        *changed = !report.checks.empty() || !sightings.empty();
        return inventory::Error{};
      });
  if (!written.ok()) report.error = written.text;
  return report;
}

}  // namespace health
