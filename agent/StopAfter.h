// SPDX-License-Identifier: MIT
#pragma once
// A play that was given a duration (a Home Assistant siren's) is followed by a stop of the same
// cameras once the duration has passed, unless a later command on a camera came first: what a
// camera plays then is that command's, and its earlier stop is forgotten.
#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "inventory/Camera.h"

namespace agent {

inline constexpr int kMaxDurationSeconds = 86400;

// The command's "duration" in whole seconds, 1 to kMaxDurationSeconds; 0 when it has none or
// one that is not such a number (the play then runs to its end).
int DurationOf(const QByteArray& payload);

class StopAfter {
 public:
  using StopFn = std::function<void(const std::vector<inventory::Camera>& cameras)>;
  explicit StopAfter(StopFn stop) : m_stop(std::move(stop)) {}
  ~StopAfter() { Stop(); }
  StopAfter(const StopAfter&) = delete;
  StopAfter& operator=(const StopAfter&) = delete;

  void Schedule(std::vector<inventory::Camera> cameras, std::chrono::milliseconds after);
  // Drops the cameras from every stop still waiting.
  void Forget(const std::vector<inventory::Camera>& cameras);
  // Ends the thread; the stops still waiting are not made.
  void Stop();

 private:
  void Serve();

  struct Pending {
    std::chrono::steady_clock::time_point at;
    std::vector<inventory::Camera> cameras;
  };
  const StopFn m_stop;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<Pending> m_pending;
  bool m_ending = false;
  std::thread m_thread;  // started by the first Schedule
};

}  // namespace agent
