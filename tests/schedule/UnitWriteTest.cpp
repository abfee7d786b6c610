// SPDX-License-Identifier: MIT
// A schedule's two units go in together or not at all, and a unit too large for systemd is
// refused before a byte is written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "schedule/Schedules.h"
#include "schedule/UnitWrite.h"
#include "tests/schedule/ScheduleFolder.h"

namespace {

using schedule::ScheduleError;
using sonvelle::test::FileBytes;
using sonvelle::test::PlaySchedule;

class UnitWriteTest : public sonvelle::test::ScheduleFolder {
 protected:
  QString Path(const char* name) const { return UnitFolder() + u'/' + QLatin1String(name); }
  void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
};

TEST_F(UnitWriteTest, BothUnitsArePublishedWhole) {
  ASSERT_TRUE(QDir().mkpath(UnitFolder()));
  Put(Path("sonvelle-a.service"), "old service\n");
  const schedule::ScheduleStatus status = schedule::WriteUnitPair(
      {Path("sonvelle-a.service"), "new service\n"}, {Path("sonvelle-a.timer"), "new timer\n"});
  ASSERT_TRUE(status.Ok()) << qPrintable(status.message);
  EXPECT_EQ(FileBytes(Path("sonvelle-a.service")), "new service\n");
  EXPECT_EQ(FileBytes(Path("sonvelle-a.timer")), "new timer\n");
  EXPECT_EQ(UnitEntries(), QStringList({"sonvelle-a.service", "sonvelle-a.timer"}));
}

// The timer's place cannot take a file (a folder with something in it), so its rename fails
// after the service's went through: the service is put back as it was, or taken away when new.
TEST_F(UnitWriteTest, WhenTheTimerCannotGoInTheServiceIsPutBack) {
  const struct {
    const char* name;
    bool hadService;
  } cases[] = {{"replaced", true}, {"fresh", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString service = UnitFolder() + QStringLiteral("/sonvelle-%1.service").arg(c.name);
    const QString timer = UnitFolder() + QStringLiteral("/sonvelle-%1.timer").arg(c.name);
    ASSERT_TRUE(QDir().mkpath(timer + QStringLiteral("/inside")));
    if (c.hadService) Put(service, "old service\n");
    const QStringList before = UnitEntries();
    const schedule::ScheduleStatus status =
        schedule::WriteUnitPair({service, "new service\n"}, {timer, "new timer\n"});
    EXPECT_EQ(status.error, ScheduleError::WriteFailed);
    EXPECT_TRUE(status.message.startsWith(timer + QStringLiteral(" could not be put in place: ")))
        << qPrintable(status.message);
    EXPECT_EQ(QFile::exists(service), c.hadService);
    if (c.hadService) {
      EXPECT_EQ(FileBytes(service), "old service\n");
    }
    EXPECT_EQ(UnitEntries(), before) << "a temporary or kept file was left behind";
  }
}

// Camera names of 100 KB each would make a service line systemd does not load.
TEST_F(UnitWriteTest, AUnitTooLargeForSystemdIsRefusedBeforeAnythingIsWritten) {
  schedule::Schedule huge = PlaySchedule(QStringLiteral("huge"), QStringLiteral("daily"));
  huge.cameras.clear();
  for (int i = 0; i < 3; ++i)
    huge.cameras << QStringLiteral("--camera") << QStringLiteral("name:") + QString(100000, u'n');
  const schedule::AddResult added = schedule::AddSchedule(huge, CliProgram(), false);
  EXPECT_EQ(added.status.error, ScheduleError::BadAction);
  EXPECT_TRUE(added.status.message.contains(
      QStringLiteral("more than the %1 a unit may have").arg(schedule::kMaxUnitFileBytes)))
      << qPrintable(added.status.message.left(300));
  EXPECT_FALSE(QDir(UnitFolder()).exists() && !UnitEntries().isEmpty()) << "something was written";
  // Just under the bound is still a schedule.
  huge.cameras = {QStringLiteral("--camera"), QStringLiteral("name:") + QString(50000, u'n')};
  EXPECT_TRUE(schedule::AddSchedule(huge, CliProgram(), false).status.Ok());
}

}  // namespace
