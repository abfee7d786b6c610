// SPDX-License-Identifier: MIT
#include "agent/StopAfter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace agent {

int DurationOf(const QByteArray& payload) {
  const QJsonValue v = QJsonDocument::fromJson(payload).object().value(QLatin1String("duration"));
  if (!v.isDouble()) return 0;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::floor(d) || d < 1 || d > kMaxDurationSeconds) return 0;
  return static_cast<int>(d);
}

void StopAfter::Schedule(std::vector<inventory::Camera> cameras, std::chrono::milliseconds after) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_ending || cameras.empty()) return;
  m_pending.push_back({std::chrono::steady_clock::now() + after, std::move(cameras)});
  if (!m_thread.joinable()) m_thread = std::thread([this] { Serve(); });
  m_wake.notify_all();
}

void StopAfter::Forget(const std::vector<inventory::Camera>& cameras) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  for (Pending& p : m_pending)
    std::erase_if(p.cameras, [&](const inventory::Camera& c) {
      return std::any_of(cameras.begin(), cameras.end(),
                         [&](const inventory::Camera& d) { return d.mac == c.mac; });
    });
  std::erase_if(m_pending, [](const Pending& p) { return p.cameras.empty(); });
}

void StopAfter::Stop() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ending = true;
    m_pending.clear();
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void StopAfter::Serve() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_ending) {
    if (m_pending.empty()) {
      m_wake.wait(lock);
      continue;
    }
    auto first = std::min_element(m_pending.begin(), m_pending.end(),
                                  [](const Pending& a, const Pending& b) { return a.at < b.at; });
    if (std::chrono::steady_clock::now() < first->at) {
      m_wake.wait_until(lock, first->at);
      continue;
    }
    std::vector<inventory::Camera> due = std::move(first->cameras);
    m_pending.erase(first);
    lock.unlock();
    m_stop(due);
    lock.lock();
  }
}

}  // namespace agent
