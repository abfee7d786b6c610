// SPDX-License-Identifier: MIT
#include "schedule/TimerState.h"

#include "schedule/CalendarCheck.h"

namespace schedule {

namespace {

constexpr char16_t kNextKey[] = u"NextElapseUSecRealtime";
constexpr char16_t kLastKey[] = u"LastTriggerUSec";

// "@1799047800" gives 2027-01-04 07:30:00 UTC. A value without '@' goes to ParseUtc.
QDateTime ParseMoment(const QString& value) {
  if (value.startsWith(u'@')) {
    bool ok = false;
    const qint64 seconds = value.mid(1).toLongLong(&ok);
    // 0 is how a timestamp that was never set reads.
    if (!ok || seconds <= 0) return {};
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
  }
  return ParseUtc(value);
}

}  // namespace

// "--" ends the options, so the file name after it cannot be taken for one. The two keys are the
// same constants ParseTimerShow matches.
QStringList TimerShowArgs(const QString& timerFileName) {
  return {QStringLiteral("show"), QStringLiteral("--timestamp=unix"),
          QStringLiteral("-p"),   QString::fromUtf16(kNextKey),
          QStringLiteral("-p"),   QString::fromUtf16(kLastKey),
          QStringLiteral("--"),   timerFileName};
}

// Lines are matched by key, so their order does not matter and other lines are ignored. A key that
// is absent leaves its time invalid, which ListSchedules takes as unknown.
TimerTimes ParseTimerShow(const QString& answer) {
  TimerTimes times;
  for (QString line : answer.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    const QString key = line.section(u'=', 0, 0);
    const QString value = line.section(u'=', 1).trimmed();
    if (key == QStringView(kNextKey)) times.next = ParseMoment(value);
    if (key == QStringView(kLastKey)) times.last = ParseMoment(value);
  }
  return times;
}

}  // namespace schedule
