// SPDX-License-Identifier: MIT
#pragma once
// One listing of the schedules on a thread of its own: listing asks systemd-analyze about
// every schedule, which a window must not wait for. The list goes to a callback on that
// thread, unless the fetch has been abandoned first.
#include <functional>
#include <memory>

#include "platform/abandonable_work.h"
#include "schedule/Schedules.h"

namespace schedui {

class ScheduleListFetch {
 public:
  using Deliver = std::function<void(const schedule::ScheduleList& list)>;

  // Starts at once.
  ScheduleListFetch(const schedule::ScheduleOptions& options, Deliver deliver);
  // Abandons the fetch: once this returns, deliver is never called. A listing cannot be
  // cut short, so this waits for it only a moment and lets it finish by itself.
  ~ScheduleListFetch() = default;
  ScheduleListFetch(const ScheduleListFetch&) = delete;
  ScheduleListFetch& operator=(const ScheduleListFetch&) = delete;

  // False when no thread could be started; nothing is delivered then.
  bool Started() const { return m_work.Started(); }

 private:
  platform::threads::AbandonableWork<schedule::ScheduleList> m_work;
};

}  // namespace schedui
