// SPDX-License-Identifier: MIT
#pragma once
// A private unit folder (XDG_CONFIG_HOME in a temporary folder) and a stand-in systemctl
// that records every call, so schedule tests never reach the real user manager.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include "schedule/Schedule.h"

namespace sonvelle::test {

struct FakeSystemctl {
  QString state = QStringLiteral("offline");  // what is-system-running answers
  int enableStatus = 0;                       // exit status of "enable" calls
  QString showAnswer = QString();             // what "show" prints, as systemctl would
};

class ScheduleFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the recording systemctl and points SONVELLE_SYSTEMCTL at it.
  void UseSystemctl(const FakeSystemctl& fake);
  // Each call as "[arg][arg]...", in order.
  QStringList SystemctlCalls() const;
  QString UnitFolder() const;       // XDG_CONFIG_HOME/systemd/user
  QStringList UnitEntries() const;  // everything under the unit folder, relative, sorted
  QString CliProgram() const;  // an executable that exists: the built sonvelle-cli or /bin/true

  QTemporaryDir m_dir;
};

schedule::Schedule PlaySchedule(const QString& name, const QString& calendar);
schedule::Schedule AnnounceSchedule(const QString& name, const QString& text);
QByteArray FileBytes(const QString& path);

}  // namespace sonvelle::test
