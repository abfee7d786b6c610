// SPDX-License-Identifier: MIT
// sonvelle-cli announce taking its turn, with the real program, the real simulator and a
// private inventory: the slot that Sonvelle started plays again once the announcement has
// ended (not with --no-resume), two announce processes to one camera never overlap unless
// the second is --urgent, and a camera held past --lock-wait is said with nothing sent.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>

#include "fleet/SoundLength.h"
#include "tests/cli/fleet/FleetRows.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"
#include "tests/support/WaitUntil.h"

namespace cli_announce_turn_test {
namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;

// Turns are judged by the play log of the simulated camera: PlayLog copies it into Play entries,
// and the gaps between their times show whether one sound waited for another. Run blocks until the
// command has ended, while Start leaves it running so that a second command can meet a camera
// still held by the first. Before starting that second command, a test waits for the first play in
// the log, since a started process may still be speaking or uploading. Commands of one test share
// a private inventory, through which `announce` learns what an earlier `play` started.
struct Play {
  QString file;
  int64_t atMs;
};

// Each call asks the simulator afresh, so it can be polled. JSON numbers are read as double and
// then cast to whole milliseconds.
std::vector<Play> PlayLog(const CamSimProcess& sim) {
  std::vector<Play> log;
  for (const QJsonValue& entry : sim.Status()["playLog"].toArray())
    log.push_back({entry["file"].toString(), int64_t(entry["atMs"].toDouble())});
  return log;
}

// Ten seconds of silent MPEG 1 Layer III frames: music that is still playing when asked.
QByteArray Music() {
  // A Layer III frame holds 1152 samples, about 26.12 ms at 44.1 kHz, so 383 frames last about
  // 10.005 seconds. The inventory check below expects this as 0:10.0.
  QByteArray frame(417, '\0');
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);
  frame[2] = char(0x90);
  return frame.repeated(383);
}

class CliAnnounceTurnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    // Both paths lie in the temporary folder, so its validity is checked first. The inventory is
    // set for every command because a test's later steps read what its earlier ones recorded.
    m_env.env = {QStringLiteral("XDG_CACHE_HOME=") + m_dir.filePath(QStringLiteral("cache")),
                 QStringLiteral("SONVELLE_INVENTORY_FILE=") + Inventory()};
  }
  QString Inventory() const { return m_dir.filePath(QStringLiteral("cameras.json")); }
  CliResult Run(const QStringList& args) const { return RunCli(args, m_env); }
  // The CLI started without waiting for it, in the same environment.
  void Start(QProcess* cli, const QStringList& args) const {
    // QProcess takes no CliRunOptions, so the entries of m_env are split by hand at the first '='.
    // A value may itself contain '=': "A=b=c" sets A to "b=c".
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& change : m_env.env)
      env.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
    cli->setProcessEnvironment(env);
    // This returns at once; callers use waitForStarted() before they rely on the process.
    cli->start(QString::fromStdString(sonvelle::test::BinPath("sonvelle-cli")), args);
  }
  // How long the announcement on the card plays.
  static int64_t AnnouncementMs(const CamSimProcess& sim) {
    // Without --slot the announcement lands in 05.mp3. The length is that of the file there now,
    // so it must be read before another announcement replaces it.
    return Mp3LengthMs(QString::fromStdString(sim.StorageDir() + "/05.mp3"));
  }

  PrivateRegistry m_registry;
  QTemporaryDir m_dir;
  CliRunOptions m_env;
};

TEST_F(CliAnnounceTurnTest, TheSlotSonvelleStartedPlaysAgainAfterTheAnnouncement) {
  for (const bool resume : {true, false}) {
    SCOPED_TRACE(resume ? "resume" : "--no-resume");
    // Both rounds share the fixture's folder, so the second would otherwise find "Hall" with the
    // address of the first round's simulator.
    QFile::remove(Inventory());
    CamSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    ASSERT_EQ(
        Run({"cameras", "add", QString::fromStdString(CameraOf(sim)), "--name", "Hall"}).exitCode,
        0);
    const QString music = WriteFile(m_dir.path(), QStringLiteral("Morning.mp3"), Music());
    // The music is uploaded and started through the CLI, not placed in the simulator, because
    // `announce` may only give back what the inventory says Sonvelle started.
    CliResult r = Run({"upload", "--camera", "name:Hall", "--slot", "1", music});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = Run({"play", "--camera", "name:Hall", "--slot", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();

    // What Sonvelle put there and started is what the inventory tells.
    r = Run({"cameras", "show", "name:Hall"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("slot 1           Morning.mp3 (0:10.0")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("started          slot 1 at ")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("(may still play)")) << r.out.constData();

    QStringList args{"announce", "--camera", "name:Hall"};
    if (!resume) args << "--no-resume";
    r = Run(args + QStringList{"--", "Hello"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const std::vector<Play> log = PlayLog(sim);
    // The log is read as soon as the command returns, so the command must stay until the music has
    // been given back. With resume the plays are slots 1, 5 and 1; with --no-resume the last one
    // is missing.
    ASSERT_EQ(log.size(), resume ? 3u : 2u) << r.out.constData();
    EXPECT_EQ(log[0].file, QStringLiteral("01.mp3"));
    EXPECT_EQ(log[1].file, QStringLiteral("05.mp3"));
    if (resume) {
      EXPECT_EQ(log[2].file, QStringLiteral("01.mp3"));
      // The gap runs from the start of the announcement to the start of the music, so it must be
      // at least the announcement's length.
      EXPECT_GE(log[2].atMs - log[1].atMs, AnnouncementMs(sim)) << "given back too early";
    }
    // The inventory knows what plays now: the music again, or the ended announcement.
    r = Run({"cameras", "show", "name:Hall"});
    // The "started" line follows the latest play: slot 1 after a resume, slot 5 without one.
    EXPECT_TRUE(
        r.out.contains(resume ? "started          slot 1 at " : "started          slot 5 at "))
        << r.out.constData();
    EXPECT_TRUE(r.out.contains("slot 5           the announcement (0:0")) << r.out.constData();
  }
}

TEST_F(CliAnnounceTurnTest, TwoAnnounceProcessesNeverTalkOverEachOther) {
  for (const bool urgent : {false, true}) {
    SCOPED_TRACE(urgent ? "urgent" : "waits");
    // A new simulator for each round starts with an empty play log, which the counts and indexes
    // below rely on.
    CamSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    const QString camera = QString::fromStdString(CameraOf(sim));
    QProcess first;
    // Three repeats make the first announcement long enough for the second command to arrive while
    // it plays.
    Start(&first, {"announce", "--camera", camera, "--repeat", "3", "--", "The first one speaks"});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Only a logged play shows that the first holds the camera and that its file is completely
    // stored.
    ASSERT_TRUE(sonvelle::test::WaitUntil([&] { return !PlayLog(sim).empty(); }, 60000))
        << "the first never played";
    const int64_t firstMs = AnnouncementMs(sim);  // before the second's takes its place
    // A very short announcement might be over before the second is ready, and then waiting and
    // cutting in would look the same.
    ASSERT_GT(firstMs, 2000);
    QStringList args{"announce", "--camera", camera};
    if (urgent) args << "--urgent";
    const CliResult second = Run(args + QStringList{"--", "The second one"});
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
    ASSERT_EQ(second.exitCode, 0) << second.err.constData();
    const std::vector<Play> log = PlayLog(sim);
    ASSERT_EQ(log.size(), 2u);
    // If the first lasts 6000 ms, a second that waits starts 6000 ms or more after it, and an
    // urgent one starts sooner.
    const int64_t apart = log[1].atMs - log[0].atMs;
    if (urgent)
      EXPECT_LT(apart, firstMs) << "the urgent one waited for the first";
    else
      EXPECT_GE(apart, firstMs) << "the second talked over the first";
    // The notice must appear with --urgent and must be absent without it; comparing with the flag
    // checks both.
    EXPECT_EQ(second.err.contains("urgent: cut in on"), urgent) << second.err.constData();
  }
}

TEST_F(CliAnnounceTurnTest, ACameraHeldPastTheWaitIsSaidAndNothingIsSent) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QString camera = QString::fromStdString(CameraOf(sim));
  QProcess first;
  Start(&first, {"announce", "--camera", camera, "--repeat", "3", "--", "Long enough to wait"});
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(sonvelle::test::WaitUntil([&] { return !PlayLog(sim).empty(); }, 60000));
  // A wait of 0 gives up at once, while the first announcement still holds the camera.
  const CliResult held = Run({"announce", "--camera", camera, "--lock-wait", "0", "--", "Now"});
  EXPECT_EQ(held.exitCode, 1);
  EXPECT_TRUE(held.err.contains("another announcement still holds camera")) << held.err.constData();
  EXPECT_TRUE(held.err.contains("nothing was sent")) << held.err.constData();
  // The single upload is that of the first announcement.
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 1);
  ASSERT_TRUE(first.waitForFinished(60000));
  // Checked after the first has ended, this also shows that the refused announcement was not
  // played late.
  EXPECT_EQ(PlayLog(sim).size(), 1u);
}

TEST_F(CliAnnounceTurnTest, ASignalEndsTheWaitAndNothingIsSent) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QString camera = QString::fromStdString(CameraOf(sim));
  QProcess first;
  Start(&first, {"announce", "--camera", camera, "--repeat", "3", "--", "Long enough to wait"});
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(sonvelle::test::WaitUntil([&] { return !PlayLog(sim).empty(); }, 60000));
  QProcess second;
  // The second runs in the background because the test needs its process id to send the signal.
  Start(&second, {"announce", "--camera", camera, "--", "Waiting"});
  ASSERT_TRUE(second.waitForStarted(10000));
  QByteArray err;
  // Spoken, it waits for the camera: the first still holds it for seconds.
  ASSERT_TRUE(sonvelle::test::WaitUntil(
      [&] {
        // Waiting briefly lets QProcess take in new output. Each read empties its buffer, so the
        // pieces are collected in `err`; the phrase may arrive split over two reads.
        second.waitForReadyRead(50);
        err += second.readAllStandardError();
        return err.contains("spoken and prepared");
      },
      60000))
      << err.constData();
  ::kill(static_cast<pid_t>(second.processId()), SIGINT);
  // Ending within ten seconds shows that the signal breaks off the wait for the camera.
  ASSERT_TRUE(second.waitForFinished(10000)) << "the wait did not end on SIGINT";
  // The message about stopping is written after the polling has ended, so the rest of stderr has
  // to be added before it is searched.
  err += second.readAllStandardError();
  EXPECT_EQ(second.exitCode(), 130) << err.constData();
  EXPECT_TRUE(err.contains("stopped while waiting for another announcement; nothing was sent"))
      << err.constData();
  // The second had its file ready but not its turn, so the only upload is still that of the first.
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 1);
  ASSERT_TRUE(first.waitForFinished(60000));
  // The signal went to the second process alone, and the first must finish as if nothing had
  // happened.
  EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(CliAnnounceTurnTest, BadTurnOptionsAreUsageErrors) {
  // The values -1 and 3601 lie just outside the allowed range, and 1.5 is inside it but not a
  // whole number. The rows with --output also get the common --camera, and the message must still
  // name the turn option.
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"--lock-wait", "-1"}, "--lock-wait takes seconds from 0 to 3600"},
      {{"--lock-wait", "3601"}, "--lock-wait takes seconds from 0 to 3600"},
      {{"--lock-wait", "1.5"}, "--lock-wait takes seconds"},
      {{"--output", "x.mp3", "--urgent"}, "--urgent and --lock-wait go with cameras"},
      {{"--output", "x.mp3", "--no-resume"}, "--no-resume"},
  };
  for (const auto& c : cases) {
    const CliResult r =
        Run(QStringList{"announce", "--camera", "127.0.0.1:9"} + c.args + QStringList{"--", "Hi"});
    EXPECT_EQ(r.exitCode, 2) << c.args.join(u' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
  }
}

}  // namespace
}  // namespace cli_announce_turn_test
