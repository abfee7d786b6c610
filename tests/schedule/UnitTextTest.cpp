// SPDX-License-Identifier: MIT
// The units a schedule is written as: accepted by the real systemd-analyze verify without a
// word of complaint, and read back to the same schedule and the same commands.
#include <gtest/gtest.h>

#include "tests/support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "schedule/JobPlan.h"
#include "schedule/UnitText.h"
#include "tests/schedule/ScheduleFolder.h"

namespace {

using schedule::AnnounceAction;
using schedule::PlayAction;
using schedule::Schedule;
using sonvelle::test::AnnounceSchedule;
using sonvelle::test::PlaySchedule;

// Texts that quoting, specifiers, variables and line joins would each get wrong.
const QString kNastyText = QStringLiteral(
    "-x \"Ahoj\" 'světe' 100% of $HOME\\n; %n ${X} back\\slash\nsecond line\tand tab ending \\");

// Both the verify test and the read-back test run through this list, so an entry added here is
// checked by systemd and by the project's own readers alike.
std::vector<Schedule> Schedules() {
  Schedule bare = PlaySchedule(QStringLiteral("bare"), QStringLiteral("hourly"));
  // Replaces the slot 2 and 30 seconds that PlaySchedule fills in, so a zero in the second value
  // is covered as well.
  bare.action = PlayAction{1, 0};
  Schedule odd = AnnounceSchedule(QStringLiteral("odd_one-2"), kNastyText);
  // Camera words are free text that ends up in command lines. Unquoted, the blank would split a
  // word, '%' would start a specifier, '$GROUP' would be expanded, and a semicolon can separate
  // two commands.
  odd.cameras = {QStringLiteral("--camera"), QStringLiteral("name:Küche \"alt\" 50%"),
                 QStringLiteral("--group"), QStringLiteral("$GROUP\\;")};
  Schedule quiet = AnnounceSchedule(QStringLiteral("quiet"), QStringLiteral("Doors close"));
  quiet.action = AnnounceAction{QStringLiteral("Doors close"), {}, false, 1, 0};
  // Paths are free text too; in Environment= a '$' is plain and a '%' a specifier.
  Schedule pinned = PlaySchedule(QStringLiteral("pinned"), QStringLiteral("Mon..Fri 07:30"));
  pinned.catchUpSeconds = 45;
  // Several entries, so reading back has to keep the assignments apart. The blank and the quotes
  // in the first would split or end its value if they were written as they stand.
  pinned.environment = {QStringLiteral("SONVELLE_INVENTORY_FILE=/home/a b/100% \"x\"/$HOME.json"),
                        QStringLiteral("SONVELLE_REGISTRY_FILE=/home/ab/registry"),
                        QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1")};
  return {PlaySchedule(QStringLiteral("stop-after"), QStringLiteral("*-*-* 18:00:00")), bare, odd,
          quiet, pinned};
}

// Leaving the function closes the file and flushes it, so the text is complete on disk before
// systemd-analyze starts. A failed ASSERT_TRUE returns from this helper, not from the calling
// test.
void Write(const QString& path, const QString& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

TEST(UnitTextTest, SystemdAnalyzeVerifiesTheUnitsWithoutComplaint) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Schedule& schedule : Schedules()) {
    // The files need their real unit names in one folder, since systemd takes a unit's type from
    // the suffix and the timer refers to its service by name.
    const QString timer = dir.filePath(schedule::TimerFileName(schedule.name));
    const QString service = dir.filePath(schedule::ServiceFileName(schedule.name));
    Write(timer, schedule::TimerText(schedule));
    // The verifier also checks that the program of a command can be run, so the path has to be one
    // that exists on the machine.
    Write(service, schedule::ServiceText(schedule, QStringLiteral("/bin/true")));
    QProcess verify;
    // Complaints go to stderr. Merging the channels brings them into the readAll() below.
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(QStringLiteral("systemd-analyze"),
                 {QStringLiteral("verify"), QStringLiteral("--man=no"), timer, service});
    // This is false after 60 seconds, and also when systemd-analyze could not be started, so a
    // machine without it fails here.
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0) << qPrintable(schedule.name);
    // An exit code of 0 can still come with warnings, so the output has to be empty too.
    EXPECT_EQ(verify.readAll(), QByteArray())
        << qPrintable(schedule::ServiceText(schedule, "/bin/true"));
  }
}

TEST(UnitTextTest, ServiceReadsBackAsTheScheduleAndItsCommands) {
  // A program path with a blank and a sign in it is as much a word as any other.
  const QString cli = QStringLiteral("/opt/Sonvelle 1.0/bin/sonvelle-cli%");
  for (const Schedule& schedule : Schedules()) {
    const QString text = schedule::ServiceText(schedule, cli);
    EXPECT_TRUE(schedule::IsOurUnit(text));
    EXPECT_TRUE(schedule::IsOurUnit(schedule::TimerText(schedule)));
    Schedule back;
    // The timer text is not passed in, so all that the comparison below covers must be carried by
    // the service text alone.
    const schedule::ScheduleStatus read = schedule::ReadSchedule(text, &back);
    ASSERT_TRUE(read.Ok()) << qPrintable(read.message);
    EXPECT_EQ(back, schedule);
    // The plan is read from the unit and compared with one worked out directly from the schedule,
    // so every quoting and escaping step must be undone exactly.
    schedule::JobPlan plan;
    ASSERT_TRUE(schedule::ReadJobPlan(text, &plan).Ok());
    EXPECT_EQ(plan, schedule::PlanJob(schedule, cli)) << qPrintable(text);
  }
}

TEST(UnitTextTest, StopAfterStopsInAClosingCommand) {
  const Schedule schedule = PlaySchedule(QStringLiteral("s"), QStringLiteral("daily"));
  const QStringList cameras = schedule.cameras;
  schedule::JobPlan expected;
  // A play with a stop time becomes two steps: play in slot 2, then a sleep of 30 seconds. The
  // stop itself is not a third step but goes into the closing list.
  expected.steps = {QStringList{"/c", "play"} + cameras + QStringList{"--slot", "2"},
                    {"/bin/sleep", "30"}};
  // The words after "--" are a whole command of their own, handed to "schedule closing" as
  // arguments.
  expected.closing = {QStringList{"/c", "schedule", "closing", "--", "/c", "stop"} + cameras};
  expected.condition = {"/c", "schedule", "due", "--at", "daily", "--catch-up", "300"};
  EXPECT_EQ(schedule::PlanJob(schedule, QStringLiteral("/c")), expected);

  const Schedule spoken = AnnounceSchedule(QStringLiteral("a"), QStringLiteral("-5 minutes"));
  const schedule::JobPlan announce = schedule::PlanJob(spoken, QStringLiteral("/c"));
  // Has to be an ASSERT, because steps[0] is read below and must exist.
  ASSERT_EQ(announce.steps.size(), 1);
  EXPECT_TRUE(announce.closing.isEmpty());
  // The text comes after "--", so one that starts with '-' is no option.
  EXPECT_EQ(announce.steps[0].mid(announce.steps[0].size() - 2), (QStringList{"--", "-5 minutes"}));
}

// The timer fires within a second and catches up a missed run; the service asks the guard
// before its steps and gives every command the pinned files.
TEST(UnitTextTest, TimerIsPreciseAndServiceGuardsAndPinsItsFiles) {
  Schedule schedule = PlaySchedule(QStringLiteral("g"), QStringLiteral("Mon..Fri 07:30"));
  schedule.catchUpSeconds = 120;
  schedule.environment = {QStringLiteral("SONVELLE_INVENTORY_FILE=/srv/cams.json")};
  const QString timer = schedule::TimerText(schedule);
  // The newline at both ends makes a match cover a whole line, so "AccuracySec=1s" is not
  // satisfied by a longer value or by a key that merely ends the same way.
  for (const char* line : {"\nOnCalendar=Mon..Fri 07:30\n", "\nAccuracySec=1s\n",
                           "\nPersistent=true\n", "\nUnit=sonvelle-g.service\n"})
    EXPECT_TRUE(timer.contains(QLatin1String(line))) << line << qPrintable(timer);
  const QString service = schedule::ServiceText(schedule, QStringLiteral("/c"));
  // The calendar holds a blank and must stay one argument, so it is expected in quotes, while 120
  // is written plain.
  const qsizetype condition = service.indexOf(
      QLatin1String("\nExecCondition=/c schedule due --at \"Mon..Fri 07:30\" --catch-up 120\n"));
  const qsizetype environment =
      service.indexOf(QLatin1String("\nEnvironment=SONVELLE_INVENTORY_FILE=/srv/cams.json\n"));
  // indexOf gives -1 for a missing line, and -1 could pass the order check further down. Once this
  // holds, a missing ExecStart also fails that check.
  EXPECT_GE(condition, 0) << qPrintable(service);
  EXPECT_GE(environment, 0) << qPrintable(service);
  EXPECT_LT(condition, service.indexOf(QLatin1String("\nExecStart="))) << qPrintable(service);
  // systemd ignores keys that begin with "X-", so the schedule's own values can be kept in the
  // unit.
  EXPECT_TRUE(service.contains(QLatin1String("\nX-Sonvelle-CatchUp=120\n")));
}

TEST(UnitTextTest, OnlyTheMarkerKeyInUnitMakesAUnitOurs) {
  // The marker stands here inside a value, in a comment before the section, in the wrong section
  // and commented out. The last text is empty.
  const char* notOurs[] = {
      "[Unit]\nDescription=X-Sonvelle-Schedule=1\n",
      "# X-Sonvelle-Schedule=1\n[Unit]\nDescription=x\n",
      "[Service]\nX-Sonvelle-Schedule=1\n",
      "[Unit]\n#X-Sonvelle-Schedule=1\n",
      "",
  };
  for (const char* text : notOurs)
    EXPECT_FALSE(schedule::IsOurUnit(QString::fromUtf8(text))) << text;
  // Blanks around the key and the equals sign, and CRLF line ends, do not hide the marker.
  EXPECT_TRUE(schedule::IsOurUnit(QStringLiteral("[Unit]\r\n X-Sonvelle-Schedule = 1\r\n")));
}

// Each edit must make at least one of the two readers refuse the text. Which one is left open,
// since some edits touch the commands and others the stored values.
TEST(UnitTextTest, EditedServiceIsDamagedNotGuessed) {
  const Schedule schedule = PlaySchedule(QStringLiteral("edit"), QStringLiteral("daily"));
  const QString text = schedule::ServiceText(schedule, QStringLiteral("/bin/true"));
  const std::pair<QString, QString> edits[] = {
      {QStringLiteral("ExecStart=/bin/true play"), QStringLiteral("ExecStart=/bin/true %h play")},
      {QStringLiteral("ExecStart=/bin/true play"), QStringLiteral("ExecStart=/bin/true \"play")},
      {QStringLiteral("X-Sonvelle-Action=--play 2"), QStringLiteral("X-Sonvelle-Action=--play 7")},
      {QStringLiteral("X-Sonvelle-Name=edit"), QStringLiteral("X-Sonvelle-Name=ed it")},
      {QStringLiteral("X-Sonvelle-CatchUp=300\n"), QStringLiteral("\n")},
      {QStringLiteral("X-Sonvelle-CatchUp=300"), QStringLiteral("X-Sonvelle-CatchUp=5")},
      {QStringLiteral("X-Sonvelle-CatchUp=300"), QStringLiteral("X-Sonvelle-CatchUp=soon")},
      {QStringLiteral("ExecCondition="),
       QStringLiteral("Environment=LD_PRELOAD=/x.so\nExecCondition=")},
      {QStringLiteral("ExecCondition="),
       QStringLiteral("Environment=SONVELLE_REGISTRY_FILE=rel\nExecCondition=")},
      {QStringLiteral("ExecCondition="),
       QStringLiteral("Environment=\"SONVELLE_REGISTRY_FILE=/a\nExecCondition=")},
  };
  for (const auto& [from, to] : edits) {
    // Without this check, a change in how units are worded would turn the replace into a no-op,
    // and the case would no longer test its edit.
    ASSERT_TRUE(text.contains(from)) << qPrintable(from);
    QString edited = text;
    edited.replace(from, to);
    Schedule back;
    schedule::JobPlan plan;
    // Both results are stored before they are combined, so the second reader runs on the edited
    // text even when the first has refused it.
    const bool scheduleRead = schedule::ReadSchedule(edited, &back).Ok();
    const bool planRead = schedule::ReadJobPlan(edited, &plan).Ok();
    EXPECT_FALSE(scheduleRead && planRead) << qPrintable(to);
  }
}

}  // namespace
