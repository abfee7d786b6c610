// SPDX-License-Identifier: MIT
#pragma once
// The health of the page's cameras: a round of checks (health/HealthMonitor) on a thread of its
// own, the states written to the inventory as every front end writes them, and the round's
// report handed to the page. The page starts one round per tick of its check timer.
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

#include "app/ManyGrid.h"
#include "health/HealthMonitor.h"

// How often the page checks and after how many failed checks a camera is offline; tests
// shorten them.
struct ManyHealthPace {
  std::chrono::milliseconds interval{15000};
  int offlineAfter = health::kOfflineAfter;
};
ManyHealthPace& ManyHealthPacing();

// The inventory's key of a page's camera: its MAC ("00:11:22:33:44:55") from the search's
// twelve hex digits, else a stream camera's URL; empty when it has neither.
QString ManyInventoryKey(const ManyCamera& camera);
QString ManyInventoryKey(const QString& mac);

class ManyHealth : public health::HealthObserver {
 public:
  // reported runs on the round's thread, once, when it has ended.
  using Reported = std::function<void(const health::RoundReport& report)>;
  ManyHealth(QStringList keys, MusicMaker makeMusic, Reported reported);
  // Cancels the round in flight and waits for its thread.
  ~ManyHealth() override;
  ManyHealth(const ManyHealth&) = delete;
  ManyHealth& operator=(const ManyHealth&) = delete;

  bool Ended() const { return m_ended.load(); }
  void OnRoundEnded(const health::RoundReport& report) override;

 private:
  Reported m_reported;
  std::atomic<bool> m_ended{false};
  health::HealthMonitor m_monitor;
};
