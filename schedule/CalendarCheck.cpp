// SPDX-License-Identifier: MIT
#include "schedule/CalendarCheck.h"

#include <QLocale>

#include "schedule/Schedule.h"
#include "schedule/ToolRun.h"

namespace schedule {

namespace {

// Has systemd-analyze read a calendar and turns its printed answer into a status and UTC times.
// CheckCalendar and ElapsesAfter take the same path: CheckCalendarText first, then RunTool, then
// Ran for a tool that could not do its work, and only then the exit code, which Refused reports as
// BadCalendar. Each step returns early on failure, so ParseElapses sees output only from a run
// that succeeded. An empty program name falls back to systemd-analyze, found by name.
QString Program(const QString& analyzeProgram) {
  return analyzeProgram.isEmpty() ? QStringLiteral("systemd-analyze") : analyzeProgram;
}

// A tool that did not start or answer in time; a calendar it refused is the caller's to say.
bool Ran(const ToolRun& run, const QString& program, const QStringList& args,
         ScheduleStatus* status) {
  if (run.missing) {
    *status = SystemdMissing(program);
  } else if (!run.started || run.timedOut) {
    *status = ScheduleStatus::Fail(ScheduleError::ToolFailed, run.Failure(program, args));
  }
  // This returns whatever the status holds, so it must be Ok on entry; both callers have just
  // checked that.
  return status->Ok();
}

ScheduleStatus Refused(const QString& calendar, const ToolRun& run) {
  const QString why = QString::fromUtf8(run.err).trimmed().section(u'\n', 0, 0);
  // The two-argument arg() fills both places in one pass, so a "%2" inside the calendar text is
  // left as it is.
  return ScheduleStatus::Fail(
      ScheduleError::BadCalendar,
      QStringLiteral("the calendar '%1' is refused by systemd-analyze%2")
          .arg(calendar, why.isEmpty() ? QString() : QStringLiteral(": %1").arg(why)));
}

bool IsElapseField(const QString& field) {
  return field == QStringLiteral("Next elapse") || field.startsWith(QStringLiteral("Iter. #"));
}

}  // namespace

QDateTime ParseUtc(const QString& text) {
  if (!text.endsWith(QStringLiteral(" UTC"))) return {};
  // Dropping the weekday and zone leaves "2026-12-17 00:00:00"; the return below labels those
  // digits as UTC instead of converting them.
  const QDateTime local =
      QDateTime::fromString(text.section(u' ', 1, 2), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!local.isValid()) return {};
  return QDateTime(local.date(), local.time(), Qt::UTC);
}

QString ShownTime(const QDateTime& moment) {
  return QLocale::c().toString(moment.toLocalTime(), QStringLiteral("ddd yyyy-MM-dd HH:mm:ss t"));
}

QList<QDateTime> ParseElapses(const QString& answer) {
  QStringList shown;
  for (const QString& line : answer.split(u'\n')) {
    const QString field = line.section(u':', 0, 0).trimmed();
    // Takes everything after the first colon, so the colons within the time survive.
    const QString value = line.section(u':', 1).trimmed();
    if (IsElapseField(field)) shown.append(value);
    // Outside UTC each time is followed by the same moment in UTC.
    if (field == QStringLiteral("(in UTC)") && !shown.isEmpty()) shown.last() = value;
  }
  QList<QDateTime> times;
  for (const QString& text : shown) {
    const QDateTime utc = ParseUtc(text);
    // "never" and a local time with no UTC line after it do not parse and are dropped.
    if (utc.isValid()) times.append(utc);
  }
  return times;
}

ScheduleStatus SystemdMissing(const QString& program) {
  return ScheduleStatus::Fail(
      ScheduleError::ToolMissing,
      QStringLiteral("systemd is not installed (%1 was not found): install the Debian package "
                     "'systemd'")
          .arg(program));
}

CalendarCheck CheckCalendar(const QString& calendar, const QString& analyzeProgram,
                            int timeLimitMs) {
  CalendarCheck check;
  check.status = CheckCalendarText(calendar);
  if (!check.status.Ok()) return check;
  const QString program = Program(analyzeProgram);
  // The "--" keeps a calendar that begins with a dash from being read as an option.
  const QStringList args{QStringLiteral("calendar"), QStringLiteral("--iterations=1"),
                         QStringLiteral("--"), calendar};
  const ToolRun run = RunTool(program, args, timeLimitMs);
  if (!Ran(run, program, args, &check.status)) return check;
  if (run.exitCode != 0) {
    check.status = Refused(calendar, run);
    return check;
  }
  const QString answer = QString::fromUtf8(run.out);
  for (const QString& line : answer.split(u'\n')) {
    const QString field = line.section(u':', 0, 0).trimmed();
    const QString value = line.section(u':', 1).trimmed();
    if (field == QStringLiteral("Normalized form")) check.normalized = value;
    if (field == QStringLiteral("Next elapse")) check.next.text = value;
  }
  check.next.never = check.next.text == QStringLiteral("never");
  // "never" yields no time, so without this branch it would reach the last check and be reported
  // as ToolFailed instead of BadCalendar.
  if (check.next.never) {
    check.status = ScheduleStatus::Fail(
        ScheduleError::BadCalendar,
        QStringLiteral("the calendar '%1' never elapses (systemd reads it as '%2')")
            .arg(calendar, check.normalized));
    return check;
  }
  // value(0) gives an invalid QDateTime when the list is empty, which the next check catches.
  check.next.utc = ParseElapses(answer).value(0);
  if (check.normalized.isEmpty() || !check.next.utc.isValid()) {
    check.status = ScheduleStatus::Fail(
        ScheduleError::ToolFailed,
        QStringLiteral("%1 calendar: its answer for '%2' has no next elapse time")
            .arg(program, calendar));
  }
  return check;
}

Elapses ElapsesAfter(const QString& calendar, const QDateTime& base, int count,
                     const QString& analyzeProgram, int timeLimitMs) {
  Elapses elapses;
  elapses.status = CheckCalendarText(calendar);
  if (!elapses.status.Ok()) return elapses;
  const QString program = Program(analyzeProgram);
  // The base goes over as seconds since the epoch, so the local time zone plays no part;
  // milliseconds are dropped.
  const QStringList args{QStringLiteral("calendar"), QStringLiteral("--iterations=%1").arg(count),
                         QStringLiteral("--base-time=@%1").arg(base.toSecsSinceEpoch()),
                         QStringLiteral("--"), calendar};
  const ToolRun run = RunTool(program, args, timeLimitMs);
  if (!Ran(run, program, args, &elapses.status)) return elapses;
  if (run.exitCode != 0) {
    elapses.status = Refused(calendar, run);
    return elapses;
  }
  // Unlike CheckCalendar, a calendar that never elapses again is no failure here: the status stays
  // Ok and the list is empty.
  elapses.utc = ParseElapses(QString::fromUtf8(run.out));
  return elapses;
}

}  // namespace schedule
