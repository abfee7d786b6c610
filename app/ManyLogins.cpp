// SPDX-License-Identifier: MIT
#include "app/ManyLogins.h"

ManyLogins::ManyLogins(PelqHandle finder, Report report)
    : m_finder(finder), m_report(std::move(report)) {}

ManyLogins::~ManyLogins() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_queue.clear();
  }
  m_wake.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

void ManyLogins::Check(int row, int32_t cameraIndex) {
  {
    std::lock_guard lock(m_mutex);
    m_queue.emplace_back(row, cameraIndex);
    // A thread per check until the limit; they are kept, idle, until the page goes.
    if (m_threads.size() < static_cast<size_t>(kChecksAtOnce))
      m_threads.emplace_back([this] { Work(); });
  }
  m_wake.notify_one();
}

void ManyLogins::Work() {
  for (;;) {
    std::pair<int, int32_t> job;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_stopping) return;
      job = m_queue.front();
      m_queue.pop_front();
    }
    const int32_t result = PelqCheckLogin(m_finder, job.second);
    if (m_report) m_report(job.first, result);
  }
}
