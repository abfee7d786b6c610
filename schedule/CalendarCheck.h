// SPDX-License-Identifier: MIT
#pragma once
// A calendar as systemd reads it, asked of systemd-analyze: whether it is valid, and when it
// next elapses.
#include <QDateTime>
#include <QString>

#include "schedule/ScheduleStatus.h"

namespace schedule {

struct NextRun {
  QString text;   // as systemd-analyze shows it, in the local time zone; empty: unknown
  QDateTime utc;  // the same moment in UTC; invalid when unknown or never
  bool never = false;
};

struct CalendarCheck {
  ScheduleStatus status;  // BadCalendar (refused, or never elapses) or ToolFailed
  QString normalized;     // systemd's normalized form
  NextRun next;
};

// Runs `ANALYZE calendar --iterations=1 -- CALENDAR`; ANALYZE empty: systemd-analyze.
CalendarCheck CheckCalendar(const QString& calendar, const QString& analyzeProgram,
                            int timeLimitMs);

}  // namespace schedule
