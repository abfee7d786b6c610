// SPDX-License-Identifier: MIT
#pragma once
// The logins of the page for many cameras, off the page's thread: each camera's credentials,
// handed to the finder by the login dialog, are checked by a few worker threads, and each
// answer is reported as it comes. The page posts the answer to its own thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "finder/PelqFinder.h"

class ManyLogins {
 public:
  // result is the finder's: 0 accepted, 1 refused, 2 no answer (or -1 for an unknown camera).
  // report runs on a worker thread.
  using Report = std::function<void(int row, int32_t result)>;
  static constexpr int kChecksAtOnce = 16;

  // finder: the search page's, which outlives the page and so these checks.
  ManyLogins(PelqHandle finder, Report report);
  // Drops the checks not begun and waits for those in flight (each within the finder's own
  // time limit).
  ~ManyLogins();
  ManyLogins(const ManyLogins&) = delete;
  ManyLogins& operator=(const ManyLogins&) = delete;

  // Queues the check of the camera at cameraIndex in the finder, reported for row.
  void Check(int row, int32_t cameraIndex);

 private:
  void Work();

  PelqHandle m_finder;
  Report m_report;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::pair<int, int32_t>> m_queue;
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};
