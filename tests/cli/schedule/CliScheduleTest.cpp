// SPDX-License-Identifier: MIT
// sonvelle-cli schedule run as a user would: the units it writes pass systemd-analyze verify,
// what it refuses leaves no file and asks systemctl nothing, list shows what add wrote, and
// run does the job on a real simulated camera, stopping it whatever became of the play.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "tests/cli/schedule/ScheduleCli.h"

namespace {

using sonvelle::test::Args;
using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliScheduleTest;
using sonvelle::test::FakeSystemctl;
using sonvelle::test::FileBytes;
using sonvelle::test::RunCli;

// Drives the schedule subcommands through the fixture's Schedule() and judges them from outside:
// exit status, output, the files in the unit folder and the calls the fake systemctl logged. Tests
// that depend on a manager's state call UseSystemctl() before the first command. Units written by
// add are then the input of list, remove and run, so those tests add first. The run test goes
// further and compares a simulated camera's state and request counts before and after.
TEST_F(CliScheduleTest, WrittenUnitsPassSystemdAnalyzeVerifyAndTheManagerIsAskedToStartThem) {
  UseSystemctl({QStringLiteral("running"), 0});
  // One schedule plays a slot, the other announces a text. The percent sign in that text matters
  // because systemd expands % specifiers in unit files, so it must be escaped there. The inventory
  // is empty, hence --allow-unknown for the named cameras and the group.
  const QStringList adds[] = {
      Args({"add", "bell", "--at", "Mon..Fri 07:30", "--camera", "127.0.0.1:8080", "--group",
            "Hall", "--play", "2", "--stop-after", "30", "--allow-unknown"}),
      Args({"add",        "closing",
            "--at",       "*-*-* 18:00",
            "--camera",   "name:Front door",
            "--camera",   "mac:02:53:56:00:00:01",
            "--announce", "The shop closes in 100% 10 minutes",
            "--voice",    "en-us",
            "--chime",    "--repeat",
            "2",          "--slot",
            "5",          "--catch-up",
            "60",         "--allow-unknown"}),
  };
  for (const QStringList& add : adds) {
    SCOPED_TRACE(add[1].toStdString());
    const CliResult r = Schedule(add);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("\nnext run: ")) << r.out.constData();
    EXPECT_FALSE(r.out.contains("to start it")) << "a running manager starts the timer itself";
    // add[1] is the word after "add", the schedule's name: "bell" gives sonvelle-bell.timer and
    // sonvelle-bell.service.
    const QString timer = UnitFolder() + QStringLiteral("/sonvelle-%1.timer").arg(add[1]);
    const QString service = UnitFolder() + QStringLiteral("/sonvelle-%1.service").arg(add[1]);
    QProcess verify;
    // Merged, so that remarks on stderr reach the readAll() below: the output must be empty as
    // well as the status 0, which makes a mere warning fail the test.
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(QStringLiteral("systemd-analyze"),
                 {QStringLiteral("verify"), QStringLiteral("--man=no"), timer, service});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0);
    EXPECT_EQ(verify.readAll(), QByteArray()) << FileBytes(service).constData();
  }
  // The log runs on over both adds, so it holds two rounds of three calls. The reload has to come
  // before enable --now, since the manager must have read the new files before it can start the
  // timer.
  EXPECT_EQ(SystemctlCalls(), QStringList({"[--user][is-system-running]", "[--user][daemon-reload]",
                                           "[--user][enable][--now][sonvelle-bell.timer]",
                                           "[--user][is-system-running]", "[--user][daemon-reload]",
                                           "[--user][enable][--now][sonvelle-closing.timer]"}));
}

TEST_F(CliScheduleTest, WithoutAManagerAddPrintsTheCommandsThatStartIt) {
  // An offline manager is asked for its state and nothing more, as the single logged call at the
  // end shows.
  UseSystemctl({QStringLiteral("offline"), 0});
  const CliResult r =
      Schedule(Args({"add", "noon", "--at", "*-*-* 12:00", "--camera", "10.0.0.7", "--play", "1"}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(
      r.out.contains("\n  systemctl --user daemon-reload && systemctl --user enable "
                     "--now sonvelle-noon.timer\n  loginctl enable-linger "))
      << r.out.constData();
  // The units are written all the same; what is left to the user is loading and enabling them.
  EXPECT_EQ(UnitEntries(), QStringList({"sonvelle-noon.service", "sonvelle-noon.timer"}));
  EXPECT_EQ(SystemctlCalls(), QStringList({"[--user][is-system-running]"}));
}

// Every refusal is a usage error that names what was refused, writes nothing and asks
// systemctl nothing.
TEST_F(CliScheduleTest, RefusedSchedulesWriteNothing) {
  // The manager is running here, so an empty call log comes from the refusal and not from a
  // missing manager.
  UseSystemctl({QStringLiteral("running"), 0});
  // The cases share a valid shape and break it in one place. For example, 65 letters make a name
  // one longer than the 64 the message must mention, and catch-up is refused at both 5 and 3601
  // seconds, while the first test gets 60 accepted.
  const struct {
    QStringList args;
    // Text that stderr must contain, mostly the refused word itself; where something is missing,
    // it is the option to add.
    const char* said;
  } cases[] = {
      {Args({"add", "a/b", "--at", "daily", "--camera", "10.0.0.7", "--play", "1"}), "a/b"},
      {Args({"add", QByteArray(65, 'n').constData(), "--at", "daily", "--camera", "10.0.0.7",
             "--play", "1"}),
       "64"},
      {Args({"add", "x", "--at", "bogus day", "--camera", "10.0.0.7", "--play", "1"}), "bogus day"},
      {Args({"add", "x", "--at", "2001-01-01 00:00", "--camera", "10.0.0.7", "--play", "1"}),
       "2001-01-01"},
      {Args({"add", "x", "--at", "-daily", "--camera", "10.0.0.7", "--play", "1"}), "-daily"},
      {Args({"add", "x", "--camera", "10.0.0.7", "--play", "1"}), "--at"},
      {Args({"add", "x", "--at", "daily", "--play", "1"}), "--camera"},
      {Args({"add", "x", "--at", "daily", "--all", "--play", "1"}), "--all"},
      {Args({"add", "x", "--at", "daily", "--camera", "10.0.0.7:99999", "--play", "1"}),
       "10.0.0.7:99999"},
      {Args({"add", "x", "--at", "daily", "--camera", "10.0.0.7", "--play", "6"}), "slot 6"},
      {Args({"add", "x", "--at", "daily", "--camera", "10.0.0.7", "--play", "1", "--chime"}),
       "--chime"},
      {Args({"add", "x", "--at", "daily", "--camera", "10.0.0.7"}), "--announce"},
      {Args({"add", "x", "--at", "daily", "--camera", "10.0.0.7", "--announce", "hi", "--play",
             "1"}),
       "--play"},
      {Args(
           {"add", "x", "--at", "daily", "--camera", "10.0.0.7", "--play", "1", "--catch-up", "5"}),
       "catch-up 5 s"},
      {Args({"add", "x", "--at", "daily", "--camera", "10.0.0.7", "--play", "1", "--catch-up",
             "3601"}),
       "catch-up 3601 s"},
      {Args({"add", "x", "--at", "daily", "--camera", "10.0.0.7", "--play", "1", "--catch-up",
             "5m"}),
       "5m"},
      // The inventory is empty: a reference to a camera or group is one nobody can serve.
      {Args({"add", "x", "--at", "daily", "--camera", "name:Nobody", "--play", "1"}),
       "name:Nobody"},
      {Args({"add", "x", "--at", "daily", "--camera", "mac:02:53:56:00:00:09", "--play", "1"}),
       "mac:02:53:56:00:00:09"},
      {Args({"add", "x", "--at", "daily", "--group", "Attic", "--play", "1"}), "Attic"},
      // Far under 4000 characters, but 4500 bytes: what announce would refuse at every run.
      {Args({"add", "x", "--at", "daily", "--camera", "10.0.0.7", "--announce",
             QByteArray("\xE3\x82\xA2").repeated(1500).constData()}),
       "the announcement text is 4500 bytes of UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const CliResult r = Schedule(c.args);
    // Status 2 marks a usage error; commands that are well formed but cannot be carried out give 1
    // in the tests below.
    EXPECT_EQ(r.exitCode, 2) << r.err.constData();
    EXPECT_TRUE(r.err.contains(c.said)) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
    // The folder is shared by the cases and not emptied between them, so a file left by one case
    // also fails those after it.
    EXPECT_EQ(UnitEntries(), QStringList());
    EXPECT_EQ(SystemctlCalls(), QStringList());
  }
}

TEST_F(CliScheduleTest, ListShowsWhatAddWroteAndRemoveTakesItAway) {
  ASSERT_EQ(
      Schedule(Args({"add", "bell", "--at", "Mon..Fri 07:30", "--camera", "name:Hall", "--group",
                     "Upstairs", "--play", "2", "--stop-after", "30", "--allow-unknown"}))
          .exitCode,
      0);
  const CliResult text = Schedule(Args({"list"}));
  ASSERT_EQ(text.exitCode, 0) << text.err.constData();
  const QList<QByteArray> lines = text.out.split('\n');
  // Stops the test here if the row is missing, because lines[1] is read below.
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("NAME")) << text.out.constData();
  EXPECT_TRUE(lines[0].contains("NEXT RUN") && lines[0].endsWith("LAST RUN"))
      << text.out.constData();
  for (const char* cell : {"bell", "Mon..Fri 07:30", "play slot 2, stop after 30 s",
                           "name:Hall, group Upstairs", "(not enabled)", "unknown"})
    EXPECT_TRUE(lines[1].contains(cell)) << cell << '\n' << text.out.constData();
  // No manager runs here: the list says where its times come from.
  EXPECT_TRUE(text.out.contains("\nno service manager runs for this user")) << text.out.constData();

  const CliResult json = Schedule(Args({"list", "--json"}));
  ASSERT_EQ(json.exitCode, 0) << json.err.constData();
  QJsonParseError error{};
  // Parsing the whole output as one object works because a single schedule exists. On a parse
  // error object() is empty, and the assertion on the next line ends the test before any field is
  // read.
  const QJsonObject row = QJsonDocument::fromJson(json.out.trimmed(), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.constData();
  EXPECT_EQ(row["name"].toString(), "bell");
  EXPECT_EQ(row["calendar"].toString(), "Mon..Fri 07:30");
  EXPECT_EQ(row["cameras"].toArray(), QJsonArray({"name:Hall"}));
  EXPECT_EQ(row["groups"].toArray(), QJsonArray({"Upstairs"}));
  // No --catch-up was given to add, so this is the default, in seconds.
  EXPECT_EQ(row["catch_up"].toInt(), 300);
  // The next run is worked out from the calendar expression, as there is no manager to ask.
  EXPECT_EQ(row["next_from"].toString(), "calendar");
  EXPECT_TRUE(row["last"].isNull());
  EXPECT_TRUE(row["last_utc"].isNull());
  EXPECT_FALSE(row["enabled"].toBool());
  EXPECT_TRUE(row["problem"].isNull());
  // Just the UTC suffix is checked, since the time itself depends on when the test runs.
  EXPECT_TRUE(row["next_utc"].toString().endsWith(u'Z')) << json.out.constData();

  const CliResult removed = Schedule(Args({"remove", "bell"}));
  EXPECT_EQ(removed.exitCode, 0) << removed.err.constData();
  EXPECT_EQ(UnitEntries(), QStringList());
  // With no schedules left the JSON output is empty, not an empty array.
  EXPECT_EQ(Schedule(Args({"list", "--json"})).out, QByteArray());
  const CliResult again = Schedule(Args({"remove", "bell"}));
  // The command is well formed but its schedule is gone: status 1, not the usage error's 2.
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(again.err.contains("bell")) << again.err.constData();
}

// run does the service's job now: the play, the wait and the closing stop; a failed play
// skips the wait but not the stop, and the exit status is the play's.
TEST_F(CliScheduleTest, RunPlaysOnARealCameraAndAlwaysRunsTheClosingStop) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // Slot 2 is the file 02.mp3 in the camera's storage, so it must exist before the first case
  // plays it.
  QFile song(QString::fromStdString(sim.StorageDir()) + QStringLiteral("/02.mp3"));
  ASSERT_TRUE(song.open(QIODevice::WriteOnly));
  song.write(QByteArray(4096, '\x55'));
  song.close();
  const struct {
    const char* name;
    QStringList action;
    int exitCode;
    const char* playing;  // the camera's state after the run
    int stops;            // stop requests the run sent
  } cases[] = {
      {"plays", Args({"--play", "2"}), 0, "02.mp3", 0},
      {"plays-then-stops", Args({"--play", "2", "--stop-after", "1"}), 0, "", 1},
      // Slot 3 holds nothing: the camera answers 404, so the 60 s wait must not run.
      {"fails-then-stops", Args({"--play", "3", "--stop-after", "60"}), 1, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read before the reset below, which is itself a stop request and is taken off again when the
    // counts are compared.
    const int stopsBefore = sim.Status()["requests"].toObject()["stop"].toInt();
    // Silences what the previous case left playing, so that the state after the run is this case's
    // own.
    ASSERT_EQ(sim.Fetch("POST", "/music/music_stop.cgi").status, 200);
    // The camera is given by host and port, so the empty inventory does not matter.
    const QStringList add = QStringList{"add", c.name, "--at", "daily", "--camera", Camera(sim)}
                            << c.action;
    ASSERT_EQ(Schedule(add).exitCode, 0);
    sonvelle::test::CliRunOptions options;
    // Shorter than the third case's 60 s wait, so a run that wrongly waited could not finish
    // within it.
    options.timeoutMs = 30000;
    const CliResult r =
        RunCli({QStringLiteral("schedule"), QStringLiteral("run"), c.name}, options);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
    const QJsonObject status = sim.Status();
    EXPECT_EQ(status["playing"].toString(), c.playing);
    // The extra 1 is the reset. With N stops before, the reset makes N+1 and a closing stop N+2,
    // so the second case gives N+2-N-1 = 1.
    EXPECT_EQ(status["requests"].toObject()["stop"].toInt() - stopsBefore - 1, c.stops);
  }
  // The last case asked for slot 3, so this query shows that its play did reach the camera and
  // failed there, not earlier in the program.
  EXPECT_EQ(sim.Status()["lastPlayQuery"].toString(),
            "path=/&file=03.mp3&shuffle=no&timer=00:00:00");
}

TEST_F(CliScheduleTest, RunRefusesAScheduleThatIsNotThereOrNotOurs) {
  // No add has run in this test, so the folder is made here for the foreign file.
  ASSERT_TRUE(QDir().mkpath(UnitFolder()));
  // The file name fits the pattern add uses, but the content is not a schedule's: a matching name
  // must not be enough for run to accept it.
  QFile foreign(UnitFolder() + QStringLiteral("/sonvelle-mine.service"));
  ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
  foreign.write("[Service]\nExecStart=/bin/touch /tmp/never\n");
  foreign.close();
  // "absent" has no unit file at all, "mine" has the foreign one; both must fail with status 1 and
  // name the schedule.
  for (const char* name : {"absent", "mine"}) {
    SCOPED_TRACE(name);
    const CliResult r = Schedule(Args({"run", name}));
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    EXPECT_TRUE(r.err.contains(name)) << r.err.constData();
  }
}

}  // namespace
