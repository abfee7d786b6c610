// SPDX-License-Identifier: MIT
#pragma once
// The user's service manager, reached through `systemctl --user`. Where none runs (a
// container, CI as root, a headless box without lingering), the schedule's units are only
// written and the caller is given the commands that enable them later.
#include <QString>
#include <QStringList>

#include "schedule/ScheduleStatus.h"

namespace schedule {

class UserManager {
 public:
  // program empty: $SONVELLE_SYSTEMCTL when set (tests put a recording script there),
  // else systemctl from PATH.
  UserManager(const QString& program, int timeLimitMs);

  // Asks `systemctl --user is-system-running`: a manager runs when it names a state of a
  // live manager (running, degraded, starting, ...), not "offline" or nothing.
  bool IsRunning() const;
  // `systemctl --user ARGS`; ToolFailed with systemctl's own words when it refuses.
  ScheduleStatus Call(const QStringList& args) const;
  // The same, keeping what it printed.
  ScheduleStatus Ask(const QStringList& args, QString* answer) const;
  const QString& Program() const { return m_program; }

 private:
  QString m_program;
  int m_timeLimitMs;
};

// What a user runs to enable a written schedule once a manager runs for them:
// "systemctl --user daemon-reload && systemctl --user enable --now sonvelle-NAME.timer", and
// "loginctl enable-linger USER" so that it runs without a login session.
QStringList EnableCommands(const QString& name);

}  // namespace schedule
