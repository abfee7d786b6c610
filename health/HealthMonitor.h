// SPDX-License-Identifier: MIT
#pragma once
// Rounds of health checks over the inventory's cameras, the one home of camera health for the
// CLI, the desktop program and the site service. Each round checks the cameras (HealthRound),
// looks for those that stopped answering by a search (they may have moved: DHCP), checks a moved
// one again where it is now, and writes every state, cause, since and last seen to the
// inventory in one change. Observers hear on the engine's and the monitor's threads, never on
// the caller's.
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "health/HealthMachine.h"
#include "health/HealthRound.h"
#include "inventory/Camera.h"
#include "inventory/Refind.h"

namespace health {

inline constexpr std::chrono::milliseconds kDefaultInterval{30000};
inline constexpr std::chrono::milliseconds kDefaultSearchEvery{60000};

struct MonitorSettings {
  CheckSettings
      check;  // check.spread: the span a round's checks start over (the interval, usually)
  std::chrono::milliseconds interval = kDefaultInterval;  // from one round's start to the next
  int offlineAfter = kOfflineAfter;
  // After a round in which a camera known by MAC gave no answer, a search at most this often;
  // zero: never.
  std::chrono::milliseconds searchEvery = kDefaultSearchEvery;
  QStringList keys;       // the inventory's cameras to check, by key; empty: every one
  QString inventoryFile;  // the inventory read and written; empty: the user's
};

struct RoundReport {
  int round = 0;                           // from 1
  std::vector<CheckedCamera> checks;       // in inventory order
  std::vector<inventory::Camera> cameras;  // as stored after the round, parallel to checks
  std::vector<inventory::AddressChange> moved;
  bool searched = false;
  QString error;  // the inventory could not be read or written, or the search did not run
};

class HealthObserver {
 public:
  virtual ~HealthObserver() = default;
  // Each check as it ends, on the fleet engine's worker threads, several at once.
  virtual void OnChecked(const CheckedCamera& checked) { (void)checked; }
  // Once per round, after its states were written, on the thread that runs the rounds.
  virtual void OnRoundEnded(const RoundReport& report) = 0;
};

class HealthMonitor {
 public:
  explicit HealthMonitor(MonitorSettings settings);
  ~HealthMonitor();
  HealthMonitor(const HealthMonitor&) = delete;
  HealthMonitor& operator=(const HealthMonitor&) = delete;

  // Runs `rounds` rounds (0: until Stop) on a thread of the monitor's own; returns at once.
  void Start(HealthObserver& observer, int rounds = 0);
  // The same on the calling thread; returns when the rounds are done or a Cancel came.
  void Run(HealthObserver& observer, int rounds);
  // Ends the round in flight (what was checked is still written) and starts no other.
  // Thread-safe and returns at once.
  void Cancel();
  // Cancel, and wait for Start's thread to end.
  void Stop();

 private:
  RoundReport RunRound(HealthObserver& observer, int round);
  bool Sleep(std::chrono::steady_clock::time_point until);

  const MonitorSettings m_settings;
  std::thread m_thread;
  std::mutex m_mutex;  // the round in flight, the cancel flag
  std::condition_variable m_wake;
  HealthRound* m_round = nullptr;
  bool m_cancelled = false;
  bool m_searchedOnce = false;
  std::chrono::steady_clock::time_point m_lastSearch;
};

}  // namespace health
