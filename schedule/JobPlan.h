// SPDX-License-Identifier: MIT
#pragma once
// The commands a schedule's service runs, as argument vectors: the steps in order (each
// only when the one before succeeded) and the closing commands that run afterwards whatever
// became of the steps. The service file holds them as ExecStart= and ExecStopPost= lines;
// `sonvelle-cli schedule run` runs the same vectors now.
#include <QList>
#include <QString>
#include <QStringList>

#include "schedule/Schedule.h"

namespace schedule {

struct JobPlan {
  // ExecCondition=: the timer's catch-up guard; ending 1 it skips the run, which is then no
  // failure. A run asked for by hand is on time by definition and does not ask it.
  QStringList condition;
  QList<QStringList> steps;    // ExecStart=, in order; a failed step ends the steps
  QList<QStringList> closing;  // ExecStopPost=, always run after the steps
  QStringList environment;     // Environment=, "NAME=VALUE", given to every command
  bool operator==(const JobPlan&) const = default;
};

// The program that waits between playing and stopping; any Debian system has it there.
inline constexpr char16_t kSleepProgram[] = u"/bin/sleep";

// play: [cli play CAMERAS --slot K], and with stop-after S also [/bin/sleep S] as a step and
// [cli schedule closing -- cli stop CAMERAS] as the closing command, so the cameras are
// stopped even when the wait is cut short or the play failed on some of them; the wrapper
// leaves them alone when the condition skipped the run (systemd runs ExecStopPost= then too).
// announce: [cli announce CAMERAS [--voice L] [--chime] [--repeat N] [--slot K] -- TEXT].
// The condition is [cli schedule due --at CALENDAR --catch-up SECONDS].
JobPlan PlanJob(const Schedule& schedule, const QString& cliProgram);

// How long systemd lets the steps run before it stops them (TimeoutStartSec=).
int StepsTimeLimitSeconds(const ScheduleAction& action);

}  // namespace schedule
