// SPDX-License-Identifier: MIT
#pragma once
// What the user manager knows of a schedule's timer: when it fires next and when it last
// fired, from `systemctl --user show --timestamp=unix -p NextElapseUSecRealtime
// -p LastTriggerUSec TIMER`.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace schedule {

struct TimerTimes {
  QDateTime next;  // UTC; invalid: not planned (a timer not loaded or not started)
  QDateTime last;  // UTC; invalid: never fired
};

// The arguments after "--user" that ask for them.
QStringList TimerShowArgs(const QString& timerFileName);
// Reads "NAME=@SECONDS" lines; "", "n/a" and "0" are unknown. A line in systemd's pretty
// form in UTC ("Mon 2027-01-04 07:30:00 UTC") reads too.
TimerTimes ParseTimerShow(const QString& answer);

}  // namespace schedule
