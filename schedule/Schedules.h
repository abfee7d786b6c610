// SPDX-License-Identifier: MIT
#pragma once
// The schedule operations behind `sonvelle-cli schedule add|list|remove|run` and the
// desktop program's list of schedules. No scheduler of our own: a schedule is a timer and a
// service in the user's unit folder, and systemd runs them.
#include <QList>
#include <QString>
#include <QStringList>

#include "schedule/CalendarCheck.h"
#include "schedule/JobPlan.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleStatus.h"
#include "schedule/ToolRun.h"

namespace schedule {

struct ScheduleOptions {
  QString unitFolder;                         // empty: UserUnitFolder()
  QString systemctl;                          // empty: $SONVELLE_SYSTEMCTL, else systemctl
  QString systemdAnalyze;                     // empty: systemd-analyze
  int timeLimitMs = kDefaultToolTimeLimitMs;  // for each run of either tool
};

struct AddResult {
  ScheduleStatus status;
  QString servicePath;
  QString timerPath;
  NextRun next;
  // The user manager was there, reloaded and started the timer.
  bool enabled = false;
  // Empty when enabled; else what the user runs to enable the written units.
  QStringList commandsToRun;
};

// Checks the schedule, the program (an absolute path to an executable) and the calendar
// before anything is written; never replaces a unit that is not ours, and replaces one of
// ours only when replace is true. cliProgram is what the service runs: the caller passes
// RunningProgram() from the CLI.
AddResult AddSchedule(const Schedule& schedule, const QString& cliProgram, bool replace,
                      const ScheduleOptions& options = {});

struct ListedSchedule {
  Schedule schedule;  // only the name when problem says the service cannot be read back
  QString servicePath;
  bool hasTimer = false;
  bool enabled = false;  // timers.target.wants holds a link to the timer
  // From the user manager when it runs and has the timer planned, else from
  // systemd-analyze calendar.
  NextRun next;
  bool nextFromManager = false;
  NextRun last;     // when the timer last fired; unknown without a user manager
  QString problem;  // empty when the schedule reads back whole and its calendar is valid
};

struct ScheduleList {
  ScheduleStatus status;            // ToolMissing when systemd-analyze is not installed
  QList<ListedSchedule> schedules;  // by name
  bool managerRuns = false;         // a user manager was asked for the timers' times
};

// Every schedule of ours in the unit folder; units of others are left out.
ScheduleList ListSchedules(const ScheduleOptions& options = {});

struct RemoveResult {
  ScheduleStatus status;
  bool disabled = false;     // the user manager stopped and disabled the timer
  QStringList removedPaths;  // the files and link that are gone
};

// Refuses (NotOurs, nothing removed) when either unit of the name is not ours.
RemoveResult RemoveSchedule(const QString& name, const ScheduleOptions& options = {});

struct RunPlan {
  ScheduleStatus status;
  JobPlan plan;
};

// The argument vectors of the schedule's service, read back from its unit, to run now.
RunPlan PlanScheduleRun(const QString& name, const ScheduleOptions& options = {});

// This process's program file (/proc/self/exe resolved); empty when it cannot be read.
QString RunningProgram();

}  // namespace schedule
