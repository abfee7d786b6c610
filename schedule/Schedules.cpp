// SPDX-License-Identifier: MIT
#include "schedule/Schedules.h"

#include <QDir>
#include <QFileInfo>

#include "schedule/TimerState.h"
#include "schedule/UnitFolder.h"
#include "schedule/UnitText.h"
#include "schedule/UnitWrite.h"
#include "schedule/UserManager.h"

namespace schedule {

namespace {

QString FolderOf(const ScheduleOptions& options) {
  return options.unitFolder.isEmpty() ? UserUnitFolder() : options.unitFolder;
}

// The path must be absolute because it is written into the service, which systemd starts with no
// regard to the folder this process runs in. A link to an executable passes, as QFileInfo follows
// links.
ScheduleStatus CheckProgram(const QString& program) {
  const QFileInfo info(program);
  if (QDir::isAbsolutePath(program) && info.isFile() && info.isExecutable()) return {};
  return ScheduleStatus::Fail(
      ScheduleError::BadProgram,
      QStringLiteral("the program '%1' is not an absolute path to an executable file")
          .arg(program));
}

ScheduleStatus NotOurs(const QString& path) {
  return ScheduleStatus::Fail(
      ScheduleError::NotOurs,
      QStringLiteral("%1 was not written by sonvelle-cli schedule; it is left as it is").arg(path));
}

}  // namespace

// Each check runs before WriteUnitPair, so a refusal by one of them leaves the unit folder as it
// was. A failed reload or enable comes after the write: the units then stay on disk, status holds
// the failure and commandsToRun tells the user how to finish.
AddResult AddSchedule(const Schedule& schedule, const QString& cliProgram, bool replace,
                      const ScheduleOptions& options) {
  AddResult result;
  result.status = CheckSchedule(schedule);
  if (result.status.Ok()) result.status = CheckProgram(cliProgram);
  if (!result.status.Ok()) return result;
  const CalendarCheck calendar =
      CheckCalendar(schedule.calendar, options.systemdAnalyze, options.timeLimitMs);
  result.status = calendar.status;
  if (!result.status.Ok()) return result;
  result.next = calendar.next;

  const QString folder = FolderOf(options);
  result.servicePath = folder + u'/' + ServiceFileName(schedule.name);
  result.timerPath = folder + u'/' + TimerFileName(schedule.name);
  const UnitBytes service{result.servicePath, ServiceText(schedule, cliProgram).toUtf8()};
  const UnitBytes timer{result.timerPath, TimerText(schedule).toUtf8()};
  // Both sizes are checked before either unit is written. ReadUnit counts a file over 1 MiB as not
  // ours, so a unit written that large could no longer be listed, replaced or removed here.
  for (const UnitBytes* unit : {&service, &timer}) {
    result.status = CheckUnitSize(*unit);
    if (!result.status.Ok()) return result;
  }
  bool existed = false;
  // A foreign unit at either path refuses the whole operation, even when replace is true. One unit
  // of ours is enough to count as existing: a service left behind without its timer still needs
  // replace.
  for (const QString& path : {result.servicePath, result.timerPath}) {
    const UnitState state = ReadUnit(path).state;
    if (state == UnitState::NotOurs) {
      result.status = NotOurs(path);
      return result;
    }
    existed = existed || state == UnitState::Ours;
  }
  if (existed && !replace) {
    result.status = ScheduleStatus::Fail(
        ScheduleError::Exists,
        QStringLiteral("a schedule named '%1' is already there").arg(schedule.name));
    return result;
  }

  // Both whole or neither: a timer never points at a service that is not written.
  result.status = WriteUnitPair(service, timer);
  if (!result.status.Ok()) return result;

  const UserManager manager(options.systemctl, options.timeLimitMs);
  // No user manager is not a failure: status stays Ok and enabled stays false, so a caller has to
  // look at both to know whether the timer is running.
  if (!manager.IsRunning()) {
    result.commandsToRun = EnableCommands(schedule.name);
    return result;
  }
  // The manager has to reload first, or the enable and start that follow could work from units it
  // read before this write.
  result.status = manager.Call({QStringLiteral("daemon-reload")});
  if (result.status.Ok()) {
    result.status = manager.Call(
        {QStringLiteral("enable"), QStringLiteral("--now"), TimerFileName(schedule.name)});
  }
  result.enabled = result.status.Ok();
  if (!result.enabled) result.commandsToRun = EnableCommands(schedule.name);
  return result;
}

ScheduleList ListSchedules(const ScheduleOptions& options) {
  ScheduleList list;
  const QString folder = FolderOf(options);
  const UserManager manager(options.systemctl, options.timeLimitMs);
  bool asked = false;
  const QStringList files =
      QDir(folder).entryList({QStringLiteral("sonvelle-*.service")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    // Cuts the 9 characters of "sonvelle-" and the 8 of ".service": "sonvelle-front.service" has
    // 22 characters, so 22 - 9 - 8 = 5 are taken from position 9, giving "front".
    const QString name = file.mid(9, file.size() - 9 - 8);
    if (!CheckName(name).Ok()) continue;
    const UnitRead service = ReadUnit(folder + u'/' + file);
    if (service.state != UnitState::Ours) continue;
    ListedSchedule listed;
    listed.servicePath = folder + u'/' + file;
    listed.schedule.name = name;
    // A timer file that is there but not ours counts as no timer, so the manager is not asked
    // about it.
    listed.hasTimer = ReadUnit(folder + u'/' + TimerFileName(name)).state == UnitState::Ours;
    listed.enabled = IsLinkToTimer(WantsLinkPath(folder, TimerFileName(name)), TimerFileName(name));
    // ReadSchedule fills its target only on success, so a damaged service is still listed under
    // the name taken from its file name.
    const ScheduleStatus read = ReadSchedule(service.text, &listed.schedule);
    if (!read.Ok()) {
      listed.problem = read.message;
    } else if (listed.schedule.name != name) {
      listed.problem =
          QStringLiteral("the service file names the schedule '%1'").arg(listed.schedule.name);
    } else {
      const CalendarCheck calendar =
          CheckCalendar(listed.schedule.calendar, options.systemdAnalyze, options.timeLimitMs);
      listed.next = calendar.next;
      // Without systemd-analyze no calendar can be checked, so the listing stops here. The
      // schedules gathered before this one stay in the list; this one is not added.
      if (calendar.status.error == ScheduleError::ToolMissing) {
        list.status = calendar.status;
        return list;
      }
      if (!calendar.status.Ok()) listed.problem = calendar.status.message;
    }
    if (listed.hasTimer) {
      // Asked once, and only when there is a timer to ask about.
      if (!asked) list.managerRuns = manager.IsRunning();
      asked = true;
      QString answer;
      // The manager's answer replaces the time worked out from the calendar. If asking fails or no
      // next run is planned, the calendar's time stays and nextFromManager remains false; neither
      // case is reported as a problem.
      if (list.managerRuns && manager.Ask(TimerShowArgs(TimerFileName(name)), &answer).Ok()) {
        const TimerTimes times = ParseTimerShow(answer);
        if (times.next.isValid()) {
          listed.next = {ShownTime(times.next), times.next, false};
          listed.nextFromManager = true;
        }
        if (times.last.isValid()) listed.last = {ShownTime(times.last), times.last, false};
      }
    }
    // Only the first problem is kept: a missing timer is not mentioned when the service already
    // has one.
    if (listed.problem.isEmpty() && !listed.hasTimer) {
      listed.problem = QStringLiteral("its timer %1 is missing").arg(TimerFileName(name));
    }
    list.schedules.append(listed);
  }
  return list;
}

// Both units are looked at before anything changes, then the timer is disabled, the files go, and
// the manager reloads. Any failure ends the work there, with removedPaths naming what is already
// gone.
RemoveResult RemoveSchedule(const QString& name, const ScheduleOptions& options) {
  RemoveResult result;
  result.status = CheckName(name);
  if (!result.status.Ok()) return result;
  const QString folder = FolderOf(options);
  const QString timerPath = folder + u'/' + TimerFileName(name);
  const QString servicePath = folder + u'/' + ServiceFileName(name);
  QStringList present;
  for (const QString& path : {timerPath, servicePath}) {
    const UnitState state = ReadUnit(path).state;
    if (state == UnitState::NotOurs) {
      result.status = NotOurs(path);
      return result;
    }
    if (state == UnitState::Ours) present.append(path);
  }
  // One unit of ours is enough to go on, so half a pair can still be cleaned up.
  if (present.isEmpty()) {
    result.status = ScheduleStatus::Fail(
        ScheduleError::NotFound, QStringLiteral("there is no schedule named '%1'").arg(name));
    return result;
  }

  const UserManager manager(options.systemctl, options.timeLimitMs);
  const bool managed = manager.IsRunning();
  // Disabling comes while the timer file still exists, since systemctl reads its [Install] section
  // to find the link to remove. If it fails, no file has been touched.
  if (managed && present.contains(timerPath)) {
    result.status =
        manager.Call({QStringLiteral("disable"), QStringLiteral("--now"), TimerFileName(name)});
    if (!result.status.Ok()) return result;
    result.disabled = true;
  }
  // Enabling while no manager ran, or by hand, leaves a link that would dangle.
  const QString link = WantsLinkPath(folder, TimerFileName(name));
  // Looked up after disabling, which normally has removed the link already. It goes first in the
  // list, ahead of the timer and the service, so a later failure cannot leave it pointing at a
  // deleted timer.
  if (IsLinkToTimer(link, TimerFileName(name))) present.prepend(link);
  for (const QString& path : present) {
    result.status = RemoveUnit(path);
    if (!result.status.Ok()) return result;
    result.removedPaths.append(path);
  }
  // Lets the manager forget the deleted units. A failure here is reported although the files are
  // gone.
  if (managed) result.status = manager.Call({QStringLiteral("daemon-reload")});
  return result;
}

// Needs only the service; a missing timer does not matter. The commands come from the unit's own
// lines, so the run uses the program recorded when the schedule was added, not the one running
// now.
RunPlan PlanScheduleRun(const QString& name, const ScheduleOptions& options) {
  RunPlan run;
  run.status = CheckName(name);
  if (!run.status.Ok()) return run;
  const QString path = FolderOf(options) + u'/' + ServiceFileName(name);
  const UnitRead service = ReadUnit(path);
  if (service.state == UnitState::Absent) {
    run.status = ScheduleStatus::Fail(ScheduleError::NotFound,
                                      QStringLiteral("there is no schedule named '%1'").arg(name));
  } else if (service.state == UnitState::NotOurs) {
    run.status = NotOurs(path);
  } else {
    run.status = ReadJobPlan(service.text, &run.plan);
  }
  return run;
}

QString RunningProgram() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

}  // namespace schedule
