// SPDX-License-Identifier: MIT
// A schedule as systemd runs it: the service's own lines, read with the project's quoting and
// started with nothing but a service manager's environment, play on a real simulated camera;
// the catch-up guard skips a run that comes too late; the inventory is asked at add time; the
// list shows the manager's times; and without systemd every subcommand names the package.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include "schedule/CalendarCheck.h"
#include "schedule/UnitText.h"
#include "tests/cli/schedule/ScheduleCli.h"

namespace {

using sonvelle::test::Args;
using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliScheduleTest;
using sonvelle::test::DailyAgo;
using sonvelle::test::FileBytes;

struct Ran {
  int exitCode = -1;
  QByteArray err;
};

// `env -i` with only what a user manager gives a service, then the unit's own variables.
Ran RunAsService(const QStringList& words, const QStringList& unitEnvironment,
                 const QString& home) {
  const QString user =
      QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? "nobody" : qgetenv("USER"));
  QStringList args{QStringLiteral("-i"),
                   QStringLiteral("HOME=") + home,
                   QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
                   QStringLiteral("USER=") + user,
                   QStringLiteral("LOGNAME=") + user,
                   QStringLiteral("SHELL=/bin/sh"),
                   QStringLiteral("LANG=C.UTF-8"),
                   QStringLiteral("XDG_RUNTIME_DIR=") + home + QStringLiteral("/run"),
                   QStringLiteral("INVOCATION_ID=5d3c1a0e9b8f4a7e8c6d5b4a39281706"),
                   QStringLiteral("MANAGERPID=%1").arg(getpid())};
  args << unitEnvironment << words;
  QProcess process;
  process.start(QStringLiteral("/usr/bin/env"), args);
  Ran ran;
  if (!process.waitForFinished(60000)) return ran;
  ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  ran.err = process.readAllStandardError();
  return ran;
}

TEST_F(CliScheduleTest, TheServiceLinesPlayWithOnlyAServiceManagersEnvironment) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  QFile song(QString::fromStdString(sim.StorageDir()) + QStringLiteral("/02.mp3"));
  ASSERT_TRUE(song.open(QIODevice::WriteOnly));
  song.write(QByteArray(4096, '\x55'));
  song.close();
  Know({QStringLiteral("add"), Camera(sim), QStringLiteral("--name"), QStringLiteral("Hall")});
  Know(Args({"group", "Upstairs", "name:Hall"}));
  const CliResult added = Schedule(QStringList{"add", "hall", "--at", DailyAgo(10), "--camera",
                                               "name:Hall", "--group", "Upstairs", "--play", "2"});
  ASSERT_EQ(added.exitCode, 0) << added.err.constData();

  schedule::JobPlan plan;
  const QString service = UnitFolder() + QStringLiteral("/sonvelle-hall.service");
  const schedule::ScheduleStatus read =
      schedule::ReadJobPlan(QString::fromUtf8(FileBytes(service)), &plan);
  ASSERT_TRUE(read.Ok()) << qPrintable(read.message);
  // The files this shell uses, by absolute path; the registry holds the targets.
  EXPECT_TRUE(plan.environment.contains(QStringLiteral("SONVELLE_INVENTORY_FILE=") + m_inventory))
      << qPrintable(plan.environment.join(u'\n'));
  EXPECT_TRUE(plan.environment.contains(QStringLiteral("SONVELLE_REGISTRY_FILE=") +
                                        qEnvironmentVariable("SONVELLE_REGISTRY_FILE")))
      << qPrintable(plan.environment.join(u'\n'));

  // A home of its own, with no inventory in it: only the unit's variables can find the camera.
  const QString home = m_dir.filePath(QStringLiteral("service-home"));
  ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/run")));
  const Ran condition = RunAsService(plan.condition, plan.environment, home);
  EXPECT_EQ(condition.exitCode, 0) << condition.err.constData();
  EXPECT_TRUE(condition.err.contains("on time: ")) << condition.err.constData();
  ASSERT_EQ(plan.steps.size(), 1);
  const Ran play = RunAsService(plan.steps[0], plan.environment, home);
  EXPECT_EQ(play.exitCode, 0) << play.err.constData();
  EXPECT_EQ(sim.Status()["playing"].toString(), "02.mp3");
  EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"run"})
      << "the service wrote into its home instead of the pinned files";
}

// The guard the service asks first: on time it lets the run go, late it skips it (status 1,
// which systemd takes as "skipped", not as a failure) and says by how much.
TEST_F(CliScheduleTest, DueLetsAnOnTimeRunGoAndSkipsALateOne) {
  const struct {
    int secondsAgo;
    const char* catchUp;  // null: the default
    int exitCode;
    const char* said;
  } cases[] = {
      {5, nullptr, 0, "on time: "}, {240, nullptr, 0, "on time: "}, {7200, nullptr, 1, "skipped: "},
      {90, "60", 1, "skipped: "},   {90, "120", 0, "on time: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondsAgo);
    QStringList args{"due", "--at", DailyAgo(c.secondsAgo)};
    if (c.catchUp) args << QStringLiteral("--catch-up") << QString::fromLatin1(c.catchUp);
    const CliResult r = Schedule(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
    const QRegularExpressionMatch late =
        QRegularExpression(QStringLiteral("(on time|skipped): (\\d+) s"))
            .match(QString::fromUtf8(r.err));
    ASSERT_TRUE(late.hasMatch() && r.err.contains(c.said)) << r.err.constData();
    // Seconds, counted from the calendar's time, not from when the test began.
    EXPECT_GE(late.captured(2).toInt(), c.secondsAgo);
    EXPECT_LT(late.captured(2).toInt(), c.secondsAgo + 60);
  }
  EXPECT_EQ(Schedule(Args({"due", "--catch-up", "60"})).exitCode, 2);
  EXPECT_EQ(Schedule(Args({"due", "--at", "bogus day"})).exitCode, 2);
}

// systemd runs ExecStopPost= also after the condition skipped a run: the closing stop must
// then leave the cameras alone, and after any real run (a failed one too) stop them.
TEST_F(CliScheduleTest, ClosingRunsItsCommandUnlessTheConditionSkippedTheRun) {
  const struct {
    const char* result;  // SERVICE_RESULT; null: not set (schedule run by hand)
    bool runs;
  } cases[] = {
      {nullptr, true},   {"success", true}, {"exit-code", true},
      {"timeout", true}, {"signal", true},  {"exec-condition", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result ? c.result : "(none)");
    const QString mark = m_dir.filePath(QStringLiteral("closed"));
    QFile::remove(mark);
    const QStringList env{c.result ? QStringLiteral("SERVICE_RESULT=") + c.result
                                   : QStringLiteral("SERVICE_RESULT")};
    const CliResult r = Schedule(QStringList{"closing", "--", "/usr/bin/touch", "--", mark}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QFile::exists(mark), c.runs);
    EXPECT_EQ(r.err.contains("skipped: "), !c.runs) << r.err.constData();
  }
  // The command's own status is the closing's.
  EXPECT_EQ(Schedule(Args({"closing", "--", "/bin/false"})).exitCode, 1);
  EXPECT_EQ(Schedule(Args({"closing", "--", "/nonexistent/stop"})).exitCode, 127);
  EXPECT_EQ(Schedule(Args({"closing"})).exitCode, 2);
}

TEST_F(CliScheduleTest, ReferencesTheInventoryKnowsAreTakenAsTyped) {
  Know(Args({"add", "10.0.0.9", "--name", "Front door", "--mac", "02:53:56:00:00:01"}));
  Know(Args({"group", "Hall", "name:Front door"}));
  const CliResult r =
      Schedule(Args({"add", "door", "--at", "daily", "--camera", "name:front door", "--camera",
                     "mac:02-53-56-00-00-01", "--group", "Hall", "--play", "1"}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  const QJsonObject row =
      QJsonDocument::fromJson(Schedule(Args({"list", "--json"})).out.trimmed()).object();
  // Kept as written: a later rename or a new camera of the group is found at each run.
  EXPECT_EQ(row["cameras"].toArray(), QJsonArray({"name:front door", "mac:02-53-56-00-00-01"}));
  EXPECT_EQ(row["groups"].toArray(), QJsonArray({"Hall"}));
}

TEST_F(CliScheduleTest, ListShowsTheManagersNextAndLastRun) {
  UseSystemctl({QStringLiteral("running"), 0,
                QStringLiteral("NextElapseUSecRealtime=@1799047800\n"
                               "LastTriggerUSec=@1798961400\n")});
  ASSERT_EQ(Schedule(Args({"add", "bell", "--at", "daily", "--camera", "10.0.0.7", "--play", "1"}))
                .exitCode,
            0);
  const QDateTime next = QDateTime::fromSecsSinceEpoch(1799047800, Qt::UTC);
  const QDateTime last = QDateTime::fromSecsSinceEpoch(1798961400, Qt::UTC);
  const CliResult text = Schedule(Args({"list"}));
  ASSERT_EQ(text.exitCode, 0) << text.err.constData();
  const QList<QByteArray> lines = text.out.split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[1].contains(schedule::ShownTime(next).toUtf8())) << text.out.constData();
  EXPECT_TRUE(lines[1].endsWith(schedule::ShownTime(last).toUtf8())) << text.out.constData();
  EXPECT_FALSE(text.out.contains("no service manager")) << text.out.constData();
  const QJsonObject row =
      QJsonDocument::fromJson(Schedule(Args({"list", "--json"})).out.trimmed()).object();
  EXPECT_EQ(row["next_from"].toString(), "systemd");
  EXPECT_EQ(row["next_utc"].toString(), "2027-01-04T07:30:00Z");
  EXPECT_EQ(row["last_utc"].toString(), "2027-01-03T07:30:00Z");
  EXPECT_EQ(row["last"].toString(), schedule::ShownTime(last));
}

TEST_F(CliScheduleTest, WithoutSystemdEverySubcommandThatNeedsItNamesThePackage) {
  ASSERT_EQ(Schedule(Args({"add", "kept", "--at", "daily", "--camera", "10.0.0.7", "--play", "1"}))
                .exitCode,
            0);
  const QStringList noSystemd{QStringLiteral("PATH=/nonexistent")};
  const struct {
    QStringList args;
    int exitCode;
  } cases[] = {
      {Args({"add", "x", "--at", "daily", "--camera", "10.0.0.7", "--play", "1"}), 1},
      {Args({"list"}), 1},
      {Args({"list", "--json"}), 1},
      // Under systemd a guard that cannot judge fails the run rather than skip it unseen.
      {Args({"due", "--at", "daily"}), 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const CliResult r = Schedule(c.args, noSystemd);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
    EXPECT_TRUE(r.err.contains("systemd is not installed")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("install the Debian package 'systemd'")) << r.err.constData();
  }
  EXPECT_EQ(UnitEntries(), (QStringList{"sonvelle-kept.service", "sonvelle-kept.timer"}));
}

}  // namespace
