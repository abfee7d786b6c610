// SPDX-License-Identifier: MIT
// The catch-up guard judged at fixed moments with the real systemd-analyze, and the answers of
// systemd's tools read from captured text: a run is on time up to its window and skipped
// after it, however long ago its time was.
#include <gtest/gtest.h>

#include <QDateTime>

#include "schedule/CalendarCheck.h"
#include "schedule/CatchUp.h"
#include "schedule/Schedules.h"
#include "schedule/TimerState.h"
#include "tests/schedule/ScheduleFolder.h"

namespace {

using schedule::ScheduleError;

// The trailing Z in each text matters: ISO text without a zone would be read as local time, and
// the expected values would then shift with the machine's time zone.
QDateTime Utc(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

// The window is inclusive and lateness is counted in whole seconds. With a window of 300, 07:35:00
// is 300 s after 07:30 and still on time, while 07:35:01 is 301 s and skipped; 07:30:00.400 counts
// as 0 s late.
TEST(CatchUpTest, RunIsOnTimeWithinItsWindowAndSkippedAfterIt) {
  // Lateness is measured from the latest calendar time that is not after now. On Saturday
  // 2027-01-09 at 10:00 the last Mon..Fri time was Friday 07:30, which is 26.5 hours or 95400 s
  // ago. At 10:46 a quarter-hour calendar last came at 10:45, so 60 s. From 1 January to 1 March
  // 2027 it is 31 + 28 = 59 days.
  const struct {
    const char* calendar;
    const char* now;
    int window;
    bool onTime;
    qint64 late;  // -1: no time of the calendar found looking back
  } cases[] = {
      {"*-*-* 07:30:00 UTC", "2027-01-04T07:30:00.400Z", 300, true, 0},
      {"*-*-* 07:30:00 UTC", "2027-01-04T07:34:59Z", 300, true, 299},
      {"*-*-* 07:30:00 UTC", "2027-01-04T07:35:00Z", 300, true, 300},
      {"*-*-* 07:30:00 UTC", "2027-01-04T07:35:01Z", 300, false, 301},
      {"*-*-* 07:30:00 UTC", "2027-01-04T07:31:01Z", 60, false, 61},
      // Booted at nine: the 07:30 bell is not rung then.
      {"*-*-* 07:30:00 UTC", "2027-01-04T09:00:00Z", 300, false, 5400},
      // Just before today's time, yesterday's is the one missed.
      {"*-*-* 07:30:00 UTC", "2027-01-04T07:29:59Z", 3600, false, 86399},
      {"Mon..Fri *-*-* 07:30:00 UTC", "2027-01-09T10:00:00Z", 300, false, 95400},
      {"*-*-* *:00/15:00 UTC", "2027-01-04T10:46:00Z", 120, true, 60},
      {"*-01-01 00:00:00 UTC", "2027-03-01T00:00:00Z", 300, false, 59 * 86400},
      {"2020-06-01 12:00:00 UTC", "2027-01-04T09:00:00Z", 300, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.calendar) + " at " + c.now);
    const schedule::DueCheck due =
        schedule::CheckDue(QString::fromLatin1(c.calendar), Utc(c.now), c.window, QString(), 20000);
    // A skipped run still has a good status, because skipping is a decision; an error status means
    // that no decision could be made.
    ASSERT_TRUE(due.status.Ok()) << qPrintable(due.status.message);
    EXPECT_EQ(due.onTime, c.onTime);
    EXPECT_EQ(due.lateSeconds, c.late);
    // The due time is valid exactly when a past time was found, so lateSeconds of -1 and an
    // invalid due time go together.
    EXPECT_EQ(due.due.isValid(), c.late >= 0);
    const QString line = schedule::DueText(due, c.window);
    if (c.onTime) {
      EXPECT_TRUE(line.startsWith(QStringLiteral("on time: %1 s after ").arg(c.late)))
          << qPrintable(line);
    } else if (c.late >= 0) {
      EXPECT_TRUE(line.startsWith(QStringLiteral("skipped: %1 s late").arg(c.late)))
          << qPrintable(line);
    } else {
      // With no past time found there is no lateness to print, so the text names the window
      // instead, for example "skipped: more than 300 s late". This is why DueText needs the window
      // as well as the result.
      EXPECT_TRUE(line.startsWith(QStringLiteral("skipped: more than %1 s late").arg(c.window)))
          << qPrintable(line);
    }
  }
}

// Both failures leave onTime false, so a caller that looked at nothing else would still not run
// the job. The status tells the two apart: a calendar systemd cannot read, and a tool that cannot
// be started.
TEST(CatchUpTest, CalendarThatCannotBeJudgedIsAnErrorNotADecision) {
  const QDateTime now = Utc("2027-01-04T07:30:00Z");
  const schedule::DueCheck bogus =
      schedule::CheckDue(QStringLiteral("bogus day"), now, 300, QString(), 20000);
  EXPECT_EQ(bogus.status.error, ScheduleError::BadCalendar);
  EXPECT_FALSE(bogus.onTime);
  const schedule::DueCheck missing = schedule::CheckDue(
      QStringLiteral("daily"), now, 300, QStringLiteral("/nonexistent/systemd-analyze"), 20000);
  EXPECT_EQ(missing.status.error, ScheduleError::ToolMissing);
  EXPECT_TRUE(
      missing.status.message.contains(QStringLiteral("install the Debian package 'systemd'")))
      << qPrintable(missing.status.message);
  EXPECT_FALSE(missing.onTime);
}

// Captured from systemd-analyze 252 with TZ=Europe/Prague and with TZ=UTC.
TEST(CatchUpTest, ElapsesReadInUtcWhateverTheLocalZone) {
  // Prague is one hour ahead of UTC in January, so 07:30 CET is 06:30 UTC. Each elapse appears
  // here twice, once in local time and once in UTC, and must give one entry.
  const QString prague = QStringLiteral(
      "  Original form: Mon..Fri 07:30\n"
      "Normalized form: Mon..Fri *-*-* 07:30:00\n"
      "    Next elapse: Mon 2027-01-04 07:30:00 CET\n"
      "       (in UTC): Mon 2027-01-04 06:30:00 UTC\n"
      "       From now: 6h left\n"
      "       Iter. #2: Tue 2027-01-05 07:30:00 CET\n"
      "       (in UTC): Tue 2027-01-05 06:30:00 UTC\n"
      "       From now: 1 day 6h left\n");
  // Two entries, not four: the local CET lines must add nothing to the list.
  EXPECT_EQ(schedule::ParseElapses(prague),
            (QList<QDateTime>{Utc("2027-01-04T06:30:00Z"), Utc("2027-01-05T06:30:00Z")}));
  // When the local zone is UTC there are no "(in UTC)" lines, so the times must come from the
  // "Next elapse" and "Iter." lines themselves.
  const QString utc = QStringLiteral(
      "  Original form: daily\n"
      "Normalized form: *-*-* 00:00:00\n"
      "    Next elapse: Fri 2026-01-02 00:00:00 UTC\n"
      "       From now: 1 year 0 months ago\n"
      "       Iter. #2: Sat 2026-01-03 00:00:00 UTC\n"
      "       From now: 1 year 0 months ago\n");
  EXPECT_EQ(schedule::ParseElapses(utc),
            (QList<QDateTime>{Utc("2026-01-02T00:00:00Z"), Utc("2026-01-03T00:00:00Z")}));
  // A calendar that never comes again gives an empty list, not a list holding an invalid time.
  EXPECT_EQ(schedule::ParseElapses(QStringLiteral("    Next elapse: never\n")), QList<QDateTime>());
}

TEST(CatchUpTest, ElapsesAfterABaseComeStrictlyAfterIt) {
  // The base is itself a time of this calendar. Asking for two elapses must therefore give 5 and 6
  // January, not 4 and 5; a caller who wants to include the base has to start earlier.
  const schedule::Elapses elapses = schedule::ElapsesAfter(
      QStringLiteral("*-*-* 07:30:00 UTC"), Utc("2027-01-04T07:30:00Z"), 2, QString(), 20000);
  ASSERT_TRUE(elapses.status.Ok()) << qPrintable(elapses.status.message);
  EXPECT_EQ(elapses.utc,
            (QList<QDateTime>{Utc("2027-01-05T07:30:00Z"), Utc("2027-01-06T07:30:00Z")}));
}

// Captured from systemctl 252: a started timer, one never fired, one not loaded.
TEST(TimerStateTest, ShowAnswersReadAsTimesOrUnknown) {
  // The number after @ is seconds since 1970: 1799047800 is 2027-01-04 07:30 UTC, and 1798961400
  // is 86400 less, one day before. An empty value, n/a, @0 and a missing line all mean unknown. A
  // written date is taken when it ends in UTC, but the one in CET is left unknown.
  const struct {
    const char* answer;
    const char* next;  // empty: unknown
    const char* last;
  } cases[] = {
      {"NextElapseUSecRealtime=@1799047800\nLastTriggerUSec=@1798961400\n", "2027-01-04T07:30:00Z",
       "2027-01-03T07:30:00Z"},
      {"NextElapseUSecRealtime=@1799047800\nLastTriggerUSec=n/a\n", "2027-01-04T07:30:00Z", ""},
      {"NextElapseUSecRealtime=\nLastTriggerUSec=n/a\n", "", ""},
      {"NextElapseUSecRealtime=@0\r\nLastTriggerUSec=@0\r\n", "", ""},
      {"NextElapseUSecRealtime=Mon 2027-01-04 07:30:00 UTC\nLastTriggerUSec=Sun 2027-01-03 "
       "07:30:00 CET\n",
       "2027-01-04T07:30:00Z", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const schedule::TimerTimes times = schedule::ParseTimerShow(QString::fromLatin1(c.answer));
    // The dereference looks at the first character, so an empty text selects the invalid QDateTime
    // that stands for unknown.
    EXPECT_EQ(times.next, *c.next ? Utc(c.next) : QDateTime());
    EXPECT_EQ(times.last, *c.last ? Utc(c.last) : QDateTime());
  }
  // The unix timestamp option asks for the @seconds form read above, which does not depend on zone
  // or language. The "--" ends the options, so that a unit name can never be taken for one.
  EXPECT_EQ(schedule::TimerShowArgs(QStringLiteral("sonvelle-a.timer")),
            (QStringList{"show", "--timestamp=unix", "-p", "NextElapseUSecRealtime", "-p",
                         "LastTriggerUSec", "--", "sonvelle-a.timer"}));
}

// gtest names the suite after the fixture class and does not let TEST and TEST_F share one suite,
// so these tests need a class apart from CatchUpTest.
class TimesListTest : public sonvelle::test::ScheduleFolder {};

// With a manager the times are the manager's; without one, the calendar's next run and no
// last run, and the list says that no manager was there.
TEST_F(TimesListTest, ListTakesTheTimesFromTheRunningManager) {
  // Added before the recording systemctl exists, so the calls checked further down come from
  // ListSchedules alone.
  ASSERT_TRUE(schedule::AddSchedule(
                  sonvelle::test::PlaySchedule(QStringLiteral("bell"), QStringLiteral("hourly")),
                  CliProgram(), false)
                  .status.Ok());
  // An hourly calendar comes on the full hour. The 07:30 times given here can therefore not have
  // been worked out from it, which proves that they were taken from the manager.
  UseSystemctl({QStringLiteral("running"), 0,
                QStringLiteral("NextElapseUSecRealtime=@1799047800\n"
                               "LastTriggerUSec=@1798961400\n")});
  const schedule::ScheduleList managed = schedule::ListSchedules();
  ASSERT_TRUE(managed.status.Ok());
  EXPECT_TRUE(managed.managerRuns);
  ASSERT_EQ(managed.schedules.size(), 1);
  const schedule::ListedSchedule& bell = managed.schedules[0];
  EXPECT_TRUE(bell.nextFromManager);
  EXPECT_EQ(bell.next.utc, Utc("2027-01-04T07:30:00Z"));
  EXPECT_EQ(bell.last.utc, Utc("2027-01-03T07:30:00Z"));
  EXPECT_EQ(bell.last.text, schedule::ShownTime(Utc("2027-01-03T07:30:00Z")));
  // The manager's state is asked first, and the timer's times are asked for once it has answered
  // that it runs.
  EXPECT_EQ(SystemctlCalls(),
            (QStringList{"[--user][is-system-running]",
                         "[--user][show][--timestamp=unix][-p][NextElapseUSecRealtime][-p]["
                         "LastTriggerUSec][--][sonvelle-bell.timer]"}));

  // The script would still answer "show" with a moment in 1970. If the listing used it although
  // the manager is offline, the check below that the next run lies in the future would fail.
  UseSystemctl({QStringLiteral("offline"), 0, QStringLiteral("NextElapseUSecRealtime=@1\n")});
  const schedule::ScheduleList alone = schedule::ListSchedules();
  ASSERT_TRUE(alone.status.Ok());
  EXPECT_FALSE(alone.managerRuns);
  ASSERT_EQ(alone.schedules.size(), 1);
  EXPECT_FALSE(alone.schedules[0].nextFromManager);
  EXPECT_GT(alone.schedules[0].next.utc, QDateTime::currentDateTimeUtc());
  EXPECT_FALSE(alone.schedules[0].last.utc.isValid());
  EXPECT_TRUE(alone.schedules[0].last.text.isEmpty());
}

TEST_F(TimesListTest, WithoutSystemdAddAndListNameThePackage) {
  schedule::ScheduleOptions options;
  options.systemdAnalyze = QStringLiteral("/nonexistent/systemd-analyze");
  // The missing tool is noticed before anything is written, so the unit folder stays empty and
  // there is nothing to undo.
  const schedule::AddResult added = schedule::AddSchedule(
      sonvelle::test::PlaySchedule(QStringLiteral("bell"), QStringLiteral("daily")), CliProgram(),
      false, options);
  EXPECT_EQ(added.status.error, ScheduleError::ToolMissing);
  EXPECT_TRUE(added.status.message.contains(QStringLiteral("'systemd'")));
  EXPECT_EQ(UnitEntries(), QStringList());

  // Added with the default options, so that the listing below has a schedule whose next run it
  // needs systemd-analyze for: there is no manager here to ask.
  ASSERT_TRUE(schedule::AddSchedule(
                  sonvelle::test::PlaySchedule(QStringLiteral("bell"), QStringLiteral("daily")),
                  CliProgram(), false)
                  .status.Ok());
  const schedule::ScheduleList list = schedule::ListSchedules(options);
  EXPECT_EQ(list.status.error, ScheduleError::ToolMissing);
  EXPECT_TRUE(list.status.message.contains(QStringLiteral("install the Debian package")));
}

}  // namespace
