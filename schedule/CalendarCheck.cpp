// SPDX-License-Identifier: MIT
#include "schedule/CalendarCheck.h"

#include "schedule/Schedule.h"
#include "schedule/ToolRun.h"

namespace schedule {

namespace {

// "Thu 2026-12-17 00:00:00 UTC" -> that moment.
QDateTime ParseUtc(const QString& text) {
  if (!text.endsWith(QStringLiteral(" UTC"))) return {};
  const QDateTime local =
      QDateTime::fromString(text.section(u' ', 1, 2), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!local.isValid()) return {};
  return QDateTime(local.date(), local.time(), Qt::UTC);
}

}  // namespace

CalendarCheck CheckCalendar(const QString& calendar, const QString& analyzeProgram,
                            int timeLimitMs) {
  CalendarCheck check;
  check.status = CheckCalendarText(calendar);
  if (!check.status.Ok()) return check;
  const QString program =
      analyzeProgram.isEmpty() ? QStringLiteral("systemd-analyze") : analyzeProgram;
  const QStringList args{QStringLiteral("calendar"), QStringLiteral("--iterations=1"),
                         QStringLiteral("--"), calendar};
  const ToolRun run = RunTool(program, args, timeLimitMs);
  if (!run.started || run.timedOut) {
    check.status = ScheduleStatus::Fail(ScheduleError::ToolFailed, run.Failure(program, args));
    return check;
  }
  if (run.exitCode != 0) {
    const QString why = QString::fromUtf8(run.err).trimmed().section(u'\n', 0, 0);
    check.status = ScheduleStatus::Fail(
        ScheduleError::BadCalendar,
        QStringLiteral("the calendar '%1' is refused by systemd-analyze%2")
            .arg(calendar, why.isEmpty() ? QString() : QStringLiteral(": %1").arg(why)));
    return check;
  }
  QString inUtc;
  for (const QString& line : QString::fromUtf8(run.out).split(u'\n')) {
    const QString field = line.section(u':', 0, 0).trimmed();
    const QString value = line.section(u':', 1).trimmed();
    if (field == QStringLiteral("Normalized form")) check.normalized = value;
    if (field == QStringLiteral("Next elapse")) check.next.text = value;
    if (field == QStringLiteral("(in UTC)")) inUtc = value;
  }
  check.next.never = check.next.text == QStringLiteral("never");
  if (check.next.never) {
    check.status = ScheduleStatus::Fail(
        ScheduleError::BadCalendar,
        QStringLiteral("the calendar '%1' never elapses (systemd reads it as '%2')")
            .arg(calendar, check.normalized));
    return check;
  }
  check.next.utc = ParseUtc(inUtc.isEmpty() ? check.next.text : inUtc);
  if (check.normalized.isEmpty() || !check.next.utc.isValid()) {
    check.status = ScheduleStatus::Fail(
        ScheduleError::ToolFailed,
        QStringLiteral("%1 calendar: its answer for '%2' has no next elapse time")
            .arg(program, calendar));
  }
  return check;
}

}  // namespace schedule
