// SPDX-License-Identifier: MIT
#pragma once
// Whether a run that the timer starts now is still on time. systemd catches up a run missed
// while the machine was off as soon as it is back (Persistent=true); a bell or an
// announcement hours after its time is worse than none, so the service's condition asks this
// first and skips a run that starts more than the schedule's catch-up window late.
#include <QDateTime>
#include <QString>

#include "schedule/ScheduleStatus.h"

namespace schedule {

struct DueCheck {
  ScheduleStatus status;  // not Ok: the calendar could not be judged (tool missing, refused)
  bool onTime = false;
  // The calendar's time this run stands for: the latest at or before now; invalid when none
  // was found in the years looked back over.
  QDateTime due;
  qint64 lateSeconds = -1;  // now - due; -1 with due invalid
};

// `now` is the caller's clock, so that the rule is tested at any moment without waiting.
DueCheck CheckDue(const QString& calendar, const QDateTime& now, int catchUpSeconds,
                  const QString& analyzeProgram, int timeLimitMs);

// One line for the journal: "on time: ..." or "skipped: N s late ...".
QString DueText(const DueCheck& check, int catchUpSeconds);

}  // namespace schedule
