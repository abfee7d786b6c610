// SPDX-License-Identifier: MIT
#pragma once
// The user's unit folder and the files in it that a schedule owns.
#include <QString>

#include "schedule/ScheduleStatus.h"

namespace schedule {

// systemd/user in the user's config folder (platform/user_folders.h): where systemd looks for
// a user's own units. Empty when the user has no config folder.
QString UserUnitFolder();

enum class UnitState { Absent, Ours, NotOurs };

struct UnitRead {
  UnitState state = UnitState::Absent;
  QString text;  // the file's text when it is ours
};

// A file that cannot be read, or is no regular file, counts as not ours: it is never
// overwritten or removed.
UnitRead ReadUnit(const QString& path);
// Units are written in pairs (schedule/UnitWrite.h).
ScheduleStatus RemoveUnit(const QString& path);
// The link enabling makes in timers.target.wants; removed only when it points at our timer.
QString WantsLinkPath(const QString& folder, const QString& timerFileName);
bool IsLinkToTimer(const QString& linkPath, const QString& timerFileName);

}  // namespace schedule
