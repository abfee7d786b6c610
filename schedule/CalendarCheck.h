// SPDX-License-Identifier: MIT
#pragma once
// A calendar as systemd reads it, asked of systemd-analyze: whether it is valid, and when it
// elapses next, or next after a given moment.
#include <QDateTime>
#include <QList>
#include <QString>

#include "schedule/ScheduleStatus.h"

namespace schedule {

struct NextRun {
  QString text;   // as systemd shows it, in the local time zone; empty: unknown
  QDateTime utc;  // the same moment in UTC; invalid when unknown or never
  bool never = false;
};

struct CalendarCheck {
  ScheduleStatus status;  // BadCalendar (refused, or never elapses), ToolFailed or ToolMissing
  QString normalized;     // systemd's normalized form
  NextRun next;
};

// Runs `ANALYZE calendar --iterations=1 -- CALENDAR`; ANALYZE empty: systemd-analyze.
CalendarCheck CheckCalendar(const QString& calendar, const QString& analyzeProgram,
                            int timeLimitMs);

struct Elapses {
  ScheduleStatus status;
  QList<QDateTime> utc;  // in order; fewer than asked when the calendar ends
};

// The first `count` elapses strictly after `base`, from `ANALYZE calendar --base-time=@S`.
Elapses ElapsesAfter(const QString& calendar, const QDateTime& base, int count,
                     const QString& analyzeProgram, int timeLimitMs);

// The elapse times of systemd-analyze's answer, each in UTC (the "(in UTC)" line when the
// local zone is another); "never" gives none.
QList<QDateTime> ParseElapses(const QString& answer);

// The refusal when systemd's tools are not there, naming the package to install.
ScheduleStatus SystemdMissing(const QString& program);

// "Thu 2026-12-17 00:00:00 UTC" -> that moment; invalid for any other shape.
QDateTime ParseUtc(const QString& text);
// A moment as systemd shows one: "Thu 2026-12-17 01:00:00 CET", in the local time zone.
QString ShownTime(const QDateTime& moment);

}  // namespace schedule
