// SPDX-License-Identifier: MIT
#include "http/RequestControl.h"

namespace http {

void RequestControl::Cancel() {
  m_cancelled.store(true);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_wake != nullptr) {
    // Taken so the notice cannot fall between the waiter's test and its sleep.
    std::lock_guard<std::mutex> waiting(*m_waitMutex);
    m_wake->notify_all();
  }
}

void RequestControl::Attach(std::mutex* mutex, std::condition_variable* wake) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_waitMutex = mutex;
  m_wake = wake;
}

void RequestControl::Detach() { Attach(nullptr, nullptr); }

}  // namespace http
