// SPDX-License-Identifier: MIT
#pragma once
// sonvelle-cli schedule run as a user would, in a private unit folder with a private
// inventory per test, so that references known in one test are unknown in the next.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include "tests/schedule/ScheduleFolder.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace sonvelle::test {

inline QStringList Args(std::initializer_list<const char*> words) {
  QStringList args;
  for (const char* word : words) args << QString::fromUtf8(word);
  return args;
}

class CliScheduleTest : public ScheduleFolder {
 protected:
  void SetUp() override {
    ScheduleFolder::SetUp();
    m_inventoryBefore = qgetenv("SONVELLE_INVENTORY_FILE");
    m_inventory = m_dir.filePath(QStringLiteral("cameras.json"));
    qputenv("SONVELLE_INVENTORY_FILE", m_inventory.toUtf8());
  }
  void TearDown() override {
    qputenv("SONVELLE_INVENTORY_FILE", m_inventoryBefore);
    ScheduleFolder::TearDown();
  }
  CliResult Schedule(const QStringList& args, const QStringList& env = {}) {
    CliRunOptions options;
    options.env = env;
    return RunCli(QStringList{QStringLiteral("schedule")} + args, options);
  }
  // `sonvelle-cli cameras ARGS`, which must succeed.
  void Know(const QStringList& cameraArgs) {
    const CliResult r = RunCli(QStringList{QStringLiteral("cameras")} + cameraArgs);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  }
  static QString Camera(const CamSimProcess& sim) {
    return QStringLiteral("%1:%2").arg(QString::fromStdString(sim.Host())).arg(sim.Port());
  }

  QString m_inventory;
  QByteArray m_inventoryBefore;
};

// A daily calendar whose time of day (in UTC) was `secondsAgo` before now.
inline QString DailyAgo(int secondsAgo) {
  const QTime at = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).time();
  return QStringLiteral("*-*-* %1 UTC").arg(at.toString(QStringLiteral("HH:mm:ss")));
}

}  // namespace sonvelle::test
