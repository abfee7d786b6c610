// SPDX-License-Identifier: MIT
#include "app/ScheduleListFetch.h"

#include <mutex>

namespace schedui {
namespace {

// Long enough for the usual last systemd-analyze run to end, short enough for a close.
constexpr uint32_t kAbandonWaitMs = 1000;

}  // namespace

struct ScheduleListFetch::Shared {
  std::mutex mutex;
  bool abandoned = false;
  Deliver deliver;
};

ScheduleListFetch::ScheduleListFetch(const schedule::ScheduleOptions& options, Deliver deliver)
    : m_shared(std::make_shared<Shared>()) {
  m_shared->deliver = std::move(deliver);
  // The thread keeps the shared part alive: an abandoned listing may end after its owner.
  m_thread = platform::threads::CreateThread([shared = m_shared, options]() -> uint32_t {
    const schedule::ScheduleList list = schedule::ListSchedules(options);
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (!shared->abandoned && shared->deliver) shared->deliver(list);
    return 0;
  });
}

ScheduleListFetch::~ScheduleListFetch() {
  {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->abandoned = true;
    m_shared->deliver = nullptr;
  }
  if (m_thread != nullptr) {
    platform::threads::WaitForSingleObject(m_thread, kAbandonWaitMs);
    platform::threads::CloseHandle(m_thread);
  }
}

}  // namespace schedui
