// SPDX-License-Identifier: MIT
#pragma once
// One round of checks: the music list request (which changes nothing on a camera) for each
// slot camera through the fleet engine, a DESCRIBE for each stream camera beside it, camera i of n
// starting at spread * i / n from the round's start, at most `jobs` at once, with a Cancel from any
// thread.
#include <QDateTime>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "fleet/CameraAddress.h"
#include "fleet/CameraOutcome.h"
#include "fleet/FleetRequest.h"
#include "health/HealthMachine.h"

class FleetEngine;

namespace health {

inline constexpr int kDefaultCheckJobs = 4;
inline constexpr int32_t kDefaultCheckTimeLimitMs = 5000;

struct CheckTarget {
  QString key;  // the inventory's key of the camera
  CameraAddress address;
  // A stream camera is checked over RTSP at its URL (StreamCheck.h), not by a music list.
  QString streamUrl;
  QString credentialsFile;  // empty: the environment's
};

struct CheckSettings {
  std::chrono::milliseconds spread{0};  // the checks of a round start over this span
  int jobs = kDefaultCheckJobs;
  int32_t timeLimitMs = kDefaultCheckTimeLimitMs;
  MusicMaker makeMusic;  // every setting but the control; the time limit is set from above
};

struct CheckedCamera {
  CheckTarget target;
  CameraOutcome outcome;
  std::optional<CheckResult> check;  // empty: no check (cancelled)
  QDateTime at;                      // UTC, when its answer (or failure) came
};

class HealthRound {
 public:
  HealthRound(CheckSettings settings, std::vector<CheckTarget> targets);
  HealthRound(const HealthRound&) = delete;
  HealthRound& operator=(const HealthRound&) = delete;

  // Checks every camera and returns when all have ended, in target order; checked hears of
  // each as it ends, on the engine's worker threads. Call once.
  std::vector<CheckedCamera> Run(const std::function<void(const CheckedCamera&)>& checked = {});
  // Abandons the checks in flight and starts no further one. Thread-safe.
  void Cancel();

 private:
  friend class RoundPacer;
  // Holds a camera's start until its moment in the round; false when cancelled meanwhile.
  bool WaitForTurn(int index, std::chrono::steady_clock::time_point began);

  // The stream cameras' checks, `jobs` at a time beside the engine's; rows by target index.
  void CheckStreams(const std::vector<size_t>& streams, std::chrono::steady_clock::time_point began,
                    const std::function<void(const CheckedCamera&)>& checked,
                    std::vector<CheckedCamera>* rows);

  const CheckSettings m_settings;
  const std::vector<CheckTarget> m_targets;
  std::mutex m_mutex;  // the engine and the cancel flag
  std::condition_variable m_wake;
  FleetEngine* m_engine = nullptr;
  bool m_cancelled = false;
  std::atomic<bool> m_cancelStreams{false};
};

}  // namespace health
