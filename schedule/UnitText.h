// SPDX-License-Identifier: MIT
#pragma once
// The text of a schedule's two units, and reading a schedule and its commands back from the
// service's text. The [Unit] key X-Sonvelle-Schedule= marks a unit as ours (systemd ignores
// X- keys); the schedule's fields sit beside it as X-Sonvelle-* keys, so listing needs no
// store of our own.
#include <QString>

#include "schedule/JobPlan.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleStatus.h"

namespace schedule {

QString ServiceFileName(const QString& name);  // sonvelle-NAME.service
QString TimerFileName(const QString& name);    // sonvelle-NAME.timer

QString ServiceText(const Schedule& schedule, const QString& cliProgram);
QString TimerText(const Schedule& schedule);

// True when the text is a unit file whose [Unit] section carries our marker key.
bool IsOurUnit(const QString& text);
// Damaged (with why) when our service's fields or command lines do not read back.
ScheduleStatus ReadSchedule(const QString& serviceText, Schedule* schedule);
ScheduleStatus ReadJobPlan(const QString& serviceText, JobPlan* plan);

}  // namespace schedule
