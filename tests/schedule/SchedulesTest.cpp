// SPDX-License-Identifier: MIT
// add, list, remove and run against a private unit folder, the real systemd-analyze and a
// recording systemctl: what is written, what is refused with nothing written, what is
// never touched, and exactly what the user manager is asked.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "schedule/Schedules.h"
#include "schedule/UnitText.h"
#include "tests/schedule/ScheduleFolder.h"
#include "tests/support/TestApplication.h"

namespace {

using schedule::ScheduleError;
using sonvelle::test::AnnounceSchedule;
using sonvelle::test::FakeSystemctl;
using sonvelle::test::FileBytes;
using sonvelle::test::PlaySchedule;

// The fixture is made anew for each test, with its own temporary folder, so units and recorded
// calls never carry over from one test to the next.
class SchedulesTest : public sonvelle::test::ScheduleFolder {
 protected:
  // The unit folder does not exist until something is added, so it is made here. A failed
  // assertion leaves this helper but not the test that called it.
  void WriteForeign(const QString& fileName, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(UnitFolder()));
    QFile file(UnitFolder() + u'/' + fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
};

TEST_F(SchedulesTest, AddAndRemoveAskTheRunningManagerExactly) {
  UseSystemctl({QStringLiteral("running"), 0});
  const schedule::AddResult added = schedule::AddSchedule(
      PlaySchedule(QStringLiteral("bell"), QStringLiteral("daily")), CliProgram(), false);
  ASSERT_TRUE(added.status.Ok()) << qPrintable(added.status.message);
  EXPECT_TRUE(added.enabled);
  EXPECT_TRUE(added.commandsToRun.isEmpty());
  EXPECT_EQ(added.timerPath, UnitFolder() + QStringLiteral("/sonvelle-bell.timer"));
  EXPECT_EQ(UnitEntries(), (QStringList{"sonvelle-bell.service", "sonvelle-bell.timer"}));
  // The reload must come before the enable, because the manager does not know new unit files until
  // it has read its folders again.
  EXPECT_EQ(SystemctlCalls(), (QStringList{"[--user][is-system-running]", "[--user][daemon-reload]",
                                           "[--user][enable][--now][sonvelle-bell.timer]"}));

  const schedule::RemoveResult removed = schedule::RemoveSchedule(QStringLiteral("bell"));
  ASSERT_TRUE(removed.status.Ok()) << qPrintable(removed.status.message);
  EXPECT_TRUE(removed.disabled);
  EXPECT_EQ(UnitEntries(), QStringList());
  // The log still starts with the three calls made by the add, so they are skipped. Here the order
  // is turned round: the timer is disabled first, and the reload comes last so that the manager
  // drops the unit.
  EXPECT_EQ(SystemctlCalls().mid(3), (QStringList{"[--user][is-system-running]",
                                                  "[--user][disable][--now][sonvelle-bell.timer]",
                                                  "[--user][daemon-reload]"}));
}

TEST_F(SchedulesTest, WithoutAManagerTheResultCarriesTheCommandsToRun) {
  const FakeSystemctl offline{QStringLiteral("offline"), 0};
  // The order of the two passes matters. In the first, systemctl is still the path from SetUp that
  // cannot be started; in the second it starts and answers "offline". Both must end the same way.
  for (const bool present : {false, true}) {
    if (present) UseSystemctl(offline);
    const QString name = present ? QStringLiteral("offline") : QStringLiteral("absent");
    const schedule::AddResult added = schedule::AddSchedule(
        AnnounceSchedule(name, QStringLiteral("Good morning")), CliProgram(), false);
    ASSERT_TRUE(added.status.Ok()) << qPrintable(added.status.message);
    EXPECT_FALSE(added.enabled);
    // A fatal check, since the lines below index into the list.
    ASSERT_EQ(added.commandsToRun.size(), 2);
    EXPECT_EQ(added.commandsToRun[0],
              QStringLiteral("systemctl --user daemon-reload && systemctl --user enable --now "
                             "sonvelle-%1.timer")
                  .arg(name));
    // Lingering keeps a user's manager running while the user is not logged in, so timers can fire
    // then too. Just the start is compared because the user name differs between machines.
    EXPECT_TRUE(added.commandsToRun[1].startsWith(QStringLiteral("loginctl enable-linger ")));
    EXPECT_TRUE(QFile::exists(added.servicePath) && QFile::exists(added.timerPath));
  }
  // Asked whether a manager runs, and nothing more.
  EXPECT_EQ(SystemctlCalls(), QStringList{"[--user][is-system-running]"});
}

TEST_F(SchedulesTest, RefusedEnableKeepsTheUnitsAndSaysWhatToRun) {
  // The script exits with 1 for "degraded", yet the enable is still tried. The answered word
  // decides whether a manager is there, not the exit status.
  UseSystemctl({QStringLiteral("degraded"), 1});
  const schedule::AddResult added = schedule::AddSchedule(
      PlaySchedule(QStringLiteral("late"), QStringLiteral("daily")), CliProgram(), false);
  EXPECT_EQ(added.status.error, ScheduleError::ToolFailed);
  // What the tool wrote to its error output has to reach the user through the status message.
  EXPECT_TRUE(added.status.message.contains(QStringLiteral("enable refused")))
      << qPrintable(added.status.message);
  EXPECT_FALSE(added.enabled);
  // The same two commands are handed over as when no manager runs, so the user can finish the job
  // by hand with the units that stay in place.
  EXPECT_EQ(added.commandsToRun.size(), 2);
  EXPECT_EQ(UnitEntries(), (QStringList{"sonvelle-late.service", "sonvelle-late.timer"}));
}

TEST_F(SchedulesTest, RefusedNamesCalendarsAndProgramsWriteNothing) {
  // A manager that would accept everything, so any call made in spite of a refusal would show up
  // in the log.
  UseSystemctl({QStringLiteral("running"), 0});
  // Made without execute permission: the file exists under an absolute path but still may not
  // serve as the program.
  QFile plain(m_dir.filePath(QStringLiteral("plain-file")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  struct Refusal {
    QString name;
    QString calendar;
    QString program;  // empty: the built CLI
    ScheduleError error;
  };
  // Some calendars are refused for more than their syntax. "2001-01-01" can be read but never
  // comes again, "--help" would be taken as an option by the tool, the line break would add an
  // ExecStart line to the unit, and %n is a specifier. A program must be an absolute path, because
  // a bare "sonvelle-cli" is refused.
  const Refusal cases[] = {
      {QStringLiteral("a b"), QStringLiteral("daily"), {}, ScheduleError::BadName},
      {QStringLiteral("x/../../y"), QStringLiteral("daily"), {}, ScheduleError::BadName},
      {QString(65, u'n'), QStringLiteral("daily"), {}, ScheduleError::BadName},
      {QStringLiteral("cal"), QStringLiteral("bogus"), {}, ScheduleError::BadCalendar},
      {QStringLiteral("cal"), QStringLiteral("25:00"), {}, ScheduleError::BadCalendar},
      {QStringLiteral("cal"), QStringLiteral("2001-01-01"), {}, ScheduleError::BadCalendar},
      {QStringLiteral("cal"), QString(), {}, ScheduleError::BadCalendar},
      {QStringLiteral("cal"), QStringLiteral("--help"), {}, ScheduleError::BadCalendar},
      {QStringLiteral("cal"),
       QStringLiteral("daily\nExecStart=/bin/sh"),
       {},
       ScheduleError::BadCalendar},
      {QStringLiteral("cal"), QStringLiteral("daily %n"), {}, ScheduleError::BadCalendar},
      {QStringLiteral("prog"), QStringLiteral("daily"), QStringLiteral("sonvelle-cli"),
       ScheduleError::BadProgram},
      {QStringLiteral("prog"), QStringLiteral("daily"), QStringLiteral("/nonexistent/sonvelle-cli"),
       ScheduleError::BadProgram},
      {QStringLiteral("prog"), QStringLiteral("daily"),
       m_dir.filePath(QStringLiteral("plain-file")), ScheduleError::BadProgram},
  };
  for (const Refusal& c : cases) {
    const schedule::AddResult added = schedule::AddSchedule(
        PlaySchedule(c.name, c.calendar), c.program.isEmpty() ? CliProgram() : c.program, false);
    EXPECT_EQ(added.status.error, c.error) << qPrintable(c.name + u' ' + c.calendar);
    // The message must quote the calendar as it was typed. The empty calendar is left out because
    // every message contains an empty string.
    if (c.error == ScheduleError::BadCalendar && !c.calendar.isEmpty()) {
      EXPECT_TRUE(added.status.message.contains(c.calendar)) << qPrintable(added.status.message);
    }
  }
  // Not even the folder may appear, so all the checks have to come before it is created.
  EXPECT_FALSE(QDir(UnitFolder()).exists());
  EXPECT_EQ(SystemctlCalls(), QStringList());
}

TEST_F(SchedulesTest, UnitsOfOthersAreNeverOverwrittenListedOrRemoved) {
  UseSystemctl({QStringLiteral("running"), 0});
  const QByteArray foreign = "[Unit]\nDescription=someone else's\n[Timer]\nOnCalendar=daily\n";
  // One name has just a foreign timer and the other just a foreign service. A single foreign file
  // of the pair is enough to refuse the name.
  for (const QString& file :
       {QStringLiteral("sonvelle-theirs.timer"), QStringLiteral("sonvelle-mixed.service")}) {
    WriteForeign(file, foreign);
  }
  const QString names[] = {QStringLiteral("theirs"), QStringLiteral("mixed")};
  for (const QString& name : names) {
    // Asking for a replacement gives no right to files that are not ours: the answer is NotOurs
    // both times, never Exists.
    for (const bool replace : {false, true}) {
      EXPECT_EQ(
          schedule::AddSchedule(PlaySchedule(name, QStringLiteral("daily")), CliProgram(), replace)
              .status.error,
          ScheduleError::NotOurs)
          << qPrintable(name);
    }
    EXPECT_EQ(schedule::RemoveSchedule(name).status.error, ScheduleError::NotOurs);
  }
  EXPECT_EQ(schedule::PlanScheduleRun(QStringLiteral("mixed")).status.error,
            ScheduleError::NotOurs);
  EXPECT_EQ(schedule::ListSchedules().schedules.size(), 0);
  EXPECT_EQ(UnitEntries(), (QStringList{"sonvelle-mixed.service", "sonvelle-theirs.timer"}));
  EXPECT_EQ(FileBytes(UnitFolder() + QStringLiteral("/sonvelle-theirs.timer")), foreign);
  EXPECT_EQ(FileBytes(UnitFolder() + QStringLiteral("/sonvelle-mixed.service")), foreign);
  // Ownership is checked before the manager is asked anything. The listing asks nothing either, as
  // it found no schedule of ours whose times it would need.
  EXPECT_EQ(SystemctlCalls(), QStringList());
}

TEST_F(SchedulesTest, OursIsReplacedOnlyWhenAsked) {
  const schedule::Schedule first = PlaySchedule(QStringLiteral("again"), QStringLiteral("daily"));
  ASSERT_TRUE(schedule::AddSchedule(first, CliProgram(), false).status.Ok());
  // Kept to show that the refused second add left the first service unchanged byte for byte.
  const QByteArray written = FileBytes(UnitFolder() + QStringLiteral("/sonvelle-again.service"));
  const schedule::Schedule second = AnnounceSchedule(QStringLiteral("again"), QStringLiteral("Hi"));
  EXPECT_EQ(schedule::AddSchedule(second, CliProgram(), false).status.error, ScheduleError::Exists);
  EXPECT_EQ(FileBytes(UnitFolder() + QStringLiteral("/sonvelle-again.service")), written);
  ASSERT_TRUE(schedule::AddSchedule(second, CliProgram(), true).status.Ok());
  const schedule::ScheduleList list = schedule::ListSchedules();
  ASSERT_EQ(list.schedules.size(), 1);
  // The whole schedule is compared after being read back from the units, so nothing of the earlier
  // play action may be left over.
  EXPECT_EQ(list.schedules[0].schedule, second);
}

TEST_F(SchedulesTest, ListShowsEachScheduleWithItsNextRun) {
  // Midnight UTC, so the next run is known here without asking systemd.
  const schedule::Schedule midnight =
      PlaySchedule(QStringLiteral("b-midnight"), QStringLiteral("*-*-* 00:00:00 UTC"));
  const schedule::Schedule spoken =
      AnnounceSchedule(QStringLiteral("a-spoken"), QStringLiteral("50% off"));
  // The date is taken before and after the listing because midnight may pass in between. If it is
  // 4 January before and 5 January after, the next midnight is the 5th or the 6th, depending on
  // when the listing looked; both are accepted below.
  const QDate before = QDateTime::currentDateTimeUtc().date();
  // Added in the order b, a, while the listing below gives a, b: it sorts by name and does not
  // follow the order of adding.
  for (const schedule::Schedule& s : {midnight, spoken}) {
    const schedule::AddResult added = schedule::AddSchedule(s, CliProgram(), false);
    ASSERT_TRUE(added.status.Ok()) << qPrintable(added.status.message);
  }
  // Has the prefix of our units but was not written by us, so the list must still hold two
  // schedules and no damaged third one.
  WriteForeign(QStringLiteral("sonvelle-other.service"), "[Service]\nExecStart=/bin/true\n");
  const schedule::ScheduleList list = schedule::ListSchedules();
  const QDate after = QDateTime::currentDateTimeUtc().date();
  ASSERT_TRUE(list.status.Ok());
  ASSERT_EQ(list.schedules.size(), 2);
  EXPECT_EQ(list.schedules[0].schedule, spoken);
  EXPECT_EQ(list.schedules[1].schedule, midnight);
  for (const schedule::ListedSchedule& listed : list.schedules) {
    EXPECT_TRUE(listed.problem.isEmpty()) << qPrintable(listed.problem);
    EXPECT_TRUE(listed.hasTimer);
    // The timer file is there but nothing has enabled it: no manager was running, and there is no
    // link in a wants folder.
    EXPECT_FALSE(listed.enabled);
    EXPECT_FALSE(listed.next.text.isEmpty());
    EXPECT_GT(listed.next.utc, QDateTime::currentDateTimeUtc());
  }
  const QDateTime next = list.schedules[1].next.utc;
  EXPECT_TRUE(next == QDateTime(before.addDays(1), QTime(0, 0), Qt::UTC) ||
              next == QDateTime(after.addDays(1), QTime(0, 0), Qt::UTC))
      << qPrintable(next.toString(Qt::ISODate));
}

TEST_F(SchedulesTest, RemoveWithoutAManagerTakesTheWantsLinkToo) {
  ASSERT_TRUE(schedule::AddSchedule(PlaySchedule(QStringLiteral("linked"), QStringLiteral("daily")),
                                    CliProgram(), false)
                  .status.Ok());
  // Enabling a timer means a link in this folder. With no manager to run "disable", RemoveSchedule
  // has to delete that link itself.
  const QString wants = UnitFolder() + QStringLiteral("/timers.target.wants");
  ASSERT_TRUE(QDir().mkpath(wants));
  // Enabled by hand (as systemctl does when a manager runs); another unit's link stays.
  ASSERT_TRUE(QFile::link(UnitFolder() + QStringLiteral("/sonvelle-linked.timer"),
                          wants + QStringLiteral("/sonvelle-linked.timer")));
  // The target need not exist; what counts is that the link bears another unit's name and survives
  // the removal.
  ASSERT_TRUE(
      QFile::link(QStringLiteral("/etc/other.timer"), wants + QStringLiteral("/other.timer")));
  // Taking the entry with value() yields a default one if the list is empty, so the check fails
  // instead of reading past the end.
  ASSERT_TRUE(schedule::ListSchedules().schedules.value(0).enabled);

  const schedule::RemoveResult removed = schedule::RemoveSchedule(QStringLiteral("linked"));
  ASSERT_TRUE(removed.status.Ok()) << qPrintable(removed.status.message);
  // False because no manager was asked, although the link is gone.
  EXPECT_FALSE(removed.disabled);
  // The service, the timer and the link.
  EXPECT_EQ(removed.removedPaths.size(), 3);
  EXPECT_EQ(UnitEntries(), (QStringList{"timers.target.wants", "timers.target.wants/other.timer"}));
  EXPECT_EQ(schedule::RemoveSchedule(QStringLiteral("linked")).status.error,
            ScheduleError::NotFound);
}

TEST_F(SchedulesTest, RunGivesBackTheServiceCommands) {
  // The text holds what could be lost on the way through a unit file: a leading dash, letters
  // outside ASCII, quotes, a dollar sign, a percent sign and a backslash.
  const schedule::Schedule schedule =
      AnnounceSchedule(QStringLiteral("now"), QStringLiteral("-Ünïcode \"quotes\" $5 & 100% \\o/"));
  ASSERT_TRUE(schedule::AddSchedule(schedule, CliProgram(), false).status.Ok());
  const schedule::RunPlan run = schedule::PlanScheduleRun(QStringLiteral("now"));
  ASSERT_TRUE(run.status.Ok()) << qPrintable(run.status.message);
  // The plan read back from the service file must equal the one worked out directly from the
  // schedule, so running by hand does what the timer would do.
  EXPECT_EQ(run.plan, schedule::PlanJob(schedule, CliProgram()));
  EXPECT_EQ(run.plan.steps.value(0).value(0), CliProgram());
  // The announcement text is the last word of the command.
  EXPECT_EQ(run.plan.steps.value(0).last(),
            std::get<schedule::AnnounceAction>(schedule.action).text);
  EXPECT_EQ(schedule::PlanScheduleRun(QStringLiteral("missing")).status.error,
            ScheduleError::NotFound);

  // A service of ours edited so that its line no longer reads back is reported, not run.
  const QString path = UnitFolder() + QStringLiteral("/sonvelle-now.service");
  QByteArray text = FileBytes(path);
  // %h is a specifier that systemd would expand to the home folder. The reader refuses such a
  // line, so the result is Damaged rather than a plan with a wrong program in it.
  text.replace("ExecStart=", "ExecStart=%h/");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  file.close();
  EXPECT_EQ(schedule::PlanScheduleRun(QStringLiteral("now")).status.error, ScheduleError::Damaged);
}

TEST(RunningProgramTest, IsThisTestProgram) {
  // The path is absolute, as AddSchedule demands of a program. The name checked below is that of
  // the test binary, so renaming the binary means changing this test.
  const QString program = schedule::RunningProgram();
  EXPECT_TRUE(program.startsWith(u'/'));
  EXPECT_TRUE(program.endsWith(QStringLiteral("/schedule_test"))) << qPrintable(program);
}

}  // namespace
