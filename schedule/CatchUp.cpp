// SPDX-License-Identifier: MIT
#include "schedule/CatchUp.h"

#include "schedule/CalendarCheck.h"

namespace schedule {

namespace {

// Elapses asked for at a time; a calendar that elapses more often than this within the span
// looked at is on time anyway, so a few rounds always suffice.
constexpr int kBatch = 64;
constexpr int kMaxRounds = 16;
// How far back a missed run is looked for, widening: the first span that holds one gives it.
constexpr qint64 kLookBackSeconds[] = {
    60 * 60,           24 * 60 * 60,       8 * 24 * 60 * 60,
    32 * 24 * 60 * 60, 367 * 24 * 60 * 60, 4 * 367 * 24 * 60 * 60,
};

// The latest elapse in (from, now], or invalid when there is none.
QDateTime LatestIn(const QString& calendar, QDateTime from, const QDateTime& now,
                   const QString& analyze, int timeLimitMs, ScheduleStatus* status) {
  QDateTime latest;
  for (int round = 0; round < kMaxRounds; ++round) {
    const Elapses elapses = ElapsesAfter(calendar, from, kBatch, analyze, timeLimitMs);
    *status = elapses.status;
    if (!status->Ok()) return {};
    for (const QDateTime& elapse : elapses.utc) {
      if (elapse > now) return latest;
      latest = elapse;
    }
    if (elapses.utc.size() < kBatch) return latest;
    from = latest;
  }
  return latest;
}

}  // namespace

DueCheck CheckDue(const QString& calendar, const QDateTime& now, int catchUpSeconds,
                  const QString& analyzeProgram, int timeLimitMs) {
  DueCheck check;
  // Elapses come strictly after the base: one second more takes in a time exactly at the
  // window's start.
  const QDateTime windowStart = now.addSecs(-catchUpSeconds - 1);
  check.due = LatestIn(calendar, windowStart, now, analyzeProgram, timeLimitMs, &check.status);
  if (!check.status.Ok()) return check;
  check.onTime = check.due.isValid();
  for (const qint64 span : kLookBackSeconds) {
    if (check.due.isValid()) break;
    if (span <= catchUpSeconds) continue;
    check.due =
        LatestIn(calendar, now.addSecs(-span), now, analyzeProgram, timeLimitMs, &check.status);
    if (!check.status.Ok()) return check;
  }
  if (check.due.isValid()) check.lateSeconds = check.due.secsTo(now);
  return check;
}

QString DueText(const DueCheck& check, int catchUpSeconds) {
  if (check.onTime) {
    return QStringLiteral("on time: %1 s after %2")
        .arg(check.lateSeconds)
        .arg(ShownTime(check.due));
  }
  if (!check.due.isValid()) {
    return QStringLiteral(
               "skipped: more than %1 s late (no time of its calendar in the last "
               "years)")
        .arg(catchUpSeconds);
  }
  return QStringLiteral("skipped: %1 s late (due %2; a run is caught up only within %3 s)")
      .arg(check.lateSeconds)
      .arg(ShownTime(check.due))
      .arg(catchUpSeconds);
}

}  // namespace schedule
