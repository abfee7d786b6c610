// SPDX-License-Identifier: MIT
#pragma once
// What became of a schedule operation: a kind the caller can branch on (exit status, dialog
// icon) and a sentence for a person that names what was refused.
#include <QString>

namespace schedule {

enum class ScheduleError {
  None,
  BadName,         // not 1..64 letters, digits, '-' or '_'
  BadCalendar,     // systemd-analyze refused it, or it never elapses
  BadCameras,      // no camera, or a word that is not --camera/--group VALUE
  BadAction,       // slot, seconds, repeat, voice, text or catch-up out of range
  BadEnvironment,  // a variable for the service that is not one of ours, or not a path
  BadProgram,      // the program the service runs is not an absolute path to an executable
  Exists,          // a schedule of that name is there and replacing was not asked for
  NotOurs,         // a unit of that name is there that this program did not write
  NotFound,        // no schedule of that name
  Damaged,         // our unit, but its fields or command lines cannot be read back
  WriteFailed,     // the unit folder or a unit file could not be made, written or removed
  ToolFailed,      // systemd-analyze or systemctl could not run, ran out of time or refused
  ToolMissing,     // systemd-analyze is not installed: the message names the package
};

struct ScheduleStatus {
  ScheduleError error = ScheduleError::None;
  QString message;  // empty when error is None

  bool Ok() const { return error == ScheduleError::None; }
  static ScheduleStatus Fail(ScheduleError error, const QString& message) {
    return {error, message};
  }
};

}  // namespace schedule
