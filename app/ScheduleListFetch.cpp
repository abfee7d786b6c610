// SPDX-License-Identifier: MIT
#include "app/ScheduleListFetch.h"

namespace schedui {
namespace {

// Long enough for the usual last systemd-analyze run to end, short enough for a close.
constexpr uint32_t kAbandonWaitMs = 1000;

}  // namespace

ScheduleListFetch::ScheduleListFetch(const schedule::ScheduleOptions& options, Deliver deliver)
    : m_work([options] { return schedule::ListSchedules(options); }, std::move(deliver),
             kAbandonWaitMs) {}

}  // namespace schedui
