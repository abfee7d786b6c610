// SPDX-License-Identifier: MIT
// sonvelle-cli announce against three simulated cameras: the same spoken file lands in the
// slot of each and all of them play it, with play's spread line; without --slot the last
// slot is used (as schedules write it); a camera that moved is played at its new address;
// --output only writes the file; Ctrl-C during the upload plays nothing; a missing voice names
// its package before any camera is asked; --voices lists what is installed by language; and
// markup is spoken as markup or refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include "audio/CameraReady.h"
#include "music/MusicSlots.h"
#include "tests/audio/SoundFiles.h"
#include "tests/cli/fleet/FleetRows.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"
#include "tests/support/WaitUntil.h"

namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;

// The tests run `announce` against simulated cameras and compare what the command prints with what
// the cameras saw: the files in their storage, what they are playing and how many uploads and
// plays they were asked for. A simulator must have started before its address goes on the command
// line. RunCli gets m_env, which keeps the command's cache inside the test's temporary folder;
// tests that need another PATH work on a copy of it. The SIGINT test starts the program itself
// because it needs the process id while the command runs.
class CliAnnounceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a cache
    // path built from a folder that does not exist.
    ASSERT_TRUE(m_dir.isValid());
    m_env.env = {QStringLiteral("XDG_CACHE_HOME=") + m_dir.path() + QStringLiteral("/cache")};
  }
  PrivateRegistry m_registry;
  QTemporaryDir m_dir;
  CliRunOptions m_env;
};

// With empty slotWords the command has to choose the slot itself, and `slot` then holds the
// expected default.
struct SlotCase {
  const char* name;
  QStringList slotWords;  // what the command line says of the slot
  int slot;               // where the announcement must land
};

TEST_F(CliAnnounceTest, EveryCameraGetsTheSameFileInTheSlotAndPlaysIt) {
  CamSimProcess sim({"--count", "3"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QString cameras = WriteFile(m_dir.path(), QStringLiteral("cameras.txt"), CameraLines(sim));
  // The second row takes its expected slot from kSlotCount, so it follows the program if the
  // number of slots changes.
  const SlotCase cases[] = {
      {"slot given", {"--slot", "3"}, 3},
      {"no slot, as a schedule may write it", {}, kSlotCount},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The `--` ends the options, so the slot words have to come before it and the text to speak
    // after it.
    const CliResult r =
        RunCli(QStringList{"announce", "--cameras", cameras, "--chime", "--json"} + c.slotWords +
                   QStringList{"--", "Attention please, the shop closes"},
               m_env);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The slot number is padded to two digits with zeros: slot 3 gives 03.mp3.
    const std::string name = QStringLiteral("%1.mp3").arg(c.slot, 2, 10, QChar(u'0')).toStdString();
    const std::vector<uint8_t> first = audiotest::ReadAll(sim.StorageDir(0) + "/" + name);
    // The first camera's file is the reference for the others. It must not be empty, because empty
    // files would compare equal and hide a lost upload.
    ASSERT_FALSE(first.empty()) << name;
    EXPECT_TRUE(audio::CheckCameraReady(sim.StorageDir(0) + "/" + name).ready);
    const audiotest::Mp3Facts facts =
        audiotest::DecodeIndependently(sim.StorageDir(0) + "/" + name);
    ASSERT_TRUE(facts.decoded) << facts.error;
    // More frames than the rate means more than one second: at a rate of 44100, exactly 44100
    // frames would not be enough.
    EXPECT_GT(facts.frames, facts.rate) << "less than a second of speech";
    // Camera 0 is compared with itself here, but the loop still has to visit it for the check of
    // what it plays.
    for (size_t i = 0; i < sim.Count(); ++i) {
      EXPECT_EQ(audiotest::ReadAll(sim.StorageDir(i) + "/" + name), first) << i;
      EXPECT_EQ(sim.Status(i)["playing"].toString().toStdString(), name) << i;
    }
    // An upload row and then a play row for each camera.
    int uploads = 0;
    // A row with a positive `bytes` counts as an upload; a missing `bytes` reads as 0, so the row
    // counts as a play.
    int plays = 0;
    for (const QByteArray& line : r.out.split('\n')) {
      // The output ends in a line break, so split() leaves an empty last piece that is not a row.
      if (line.isEmpty()) continue;
      const auto row = RowsByCamera(line);
      // Each line must be a result for exactly one camera, which makes the use of begin() below
      // valid.
      ASSERT_EQ(row.size(), 1u) << line.constData();
      EXPECT_EQ(row.begin()->second["status"].toInt(), 200) << line.constData();
      EXPECT_EQ(row.begin()->second["slot"].toInt(), c.slot);
      (row.begin()->second["bytes"].toInteger() > 0 ? uploads : plays) += 1;
    }
    EXPECT_EQ(uploads, 3);
    EXPECT_EQ(plays, 3);
    // The line is looked for on stderr, where it cannot disturb the JSON rows on stdout. The line
    // breaks at both ends of the pattern require it to stand alone on its line.
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QRegularExpression(
        "\nsonvelle-cli play: spread [0-9]+ ms between first and last answer \\(3 cameras\\)\n")))
        << r.err.constData();
  }
}

TEST_F(CliAnnounceTest, ACameraThatMovedPlaysWhereItTookTheAnnouncement) {
  // The simulator and the command get the same free UDP port, so that discovery finds the camera
  // started here.
  const QString discovery =
      QStringLiteral("SONVELLE_DISCOVERY_PORT=%1").arg(sonvelle::test::FreeUdpPort());
  // This has to come before StartMovedCamera, because the lambda passed to it runs the CLI with
  // m_env.
  m_env.env.append(discovery);
  const std::vector<std::string> env = {discovery.toStdString()};
  const std::vector<std::string> flags = {"--name", "Gate", "--mac", "02:53:56:00:05:01"};
  // The lambda saves the camera under its name by discovery, and the later `name:Gate` depends on
  // that entry. Its result tells StartMovedCamera whether the save worked.
  const auto moved = sonvelle::test::StartMovedCamera(flags, env, [&] {
    const CliResult saved = RunCli({"discover", "--save"}, m_env);
    EXPECT_EQ(saved.exitCode, 0) << saved.err.constData();
    return saved.exitCode == 0;
  });
  // Without this stop a failed setup would lead to a null pointer being used below.
  ASSERT_NE(moved.camera, nullptr);

  const CliResult r =
      RunCli({"announce", "--slot", "2", "--camera", "name:Gate", "--", "The gate opens"}, m_env);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  // The move is no failure, but the user is told of it on stderr.
  EXPECT_TRUE(r.err.contains("moved")) << r.err.constData();
  EXPECT_EQ(moved.camera->Status()["playing"].toString().toStdString(), "02.mp3");
}

// Ctrl-C while one camera holds its upload: the hung upload is abandoned, no camera is asked
// to play (not even one that took it), the exit status tells the signal, and the lease on the
// user's receive time-out has ended.
TEST_F(CliAnnounceTest, SigintDuringTheUploadPlaysNothing) {
  CamSimProcess fine;
  // The upload that hangs keeps the command in its upload phase, so the signal cannot arrive after
  // playing has begun.
  CamSimProcess hanging({"--hang-upload"});
  ASSERT_TRUE(fine.Started()) << fine.Error();
  ASSERT_TRUE(hanging.Started()) << hanging.Error();
  QProcess cli;
  // RunCli is not used here, so the cache folder from SetUp has to be set again by hand on top of
  // the inherited environment.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.path() + QStringLiteral("/cache"));
  cli.setProcessEnvironment(env);
  // The limit of 600 seconds is far above the 60 the test waits for the uploads.
  cli.start(QString::fromStdString(sonvelle::test::BinPath("sonvelle-cli")),
            {"announce", "--camera", QString::fromStdString(CameraOf(fine)), "--camera",
             QString::fromStdString(CameraOf(hanging)), "--time-limit", "600", "--", "Closing"});
  ASSERT_TRUE(cli.waitForStarted(10000));
  // A counter missing from the status reads as 0, so this can be polled before any upload has
  // arrived.
  const auto uploads = [](const CamSimProcess& sim) {
    return sim.Status()["requests"].toObject()["upload"].toInt();
  };
  // Both uploads must have reached their cameras before the signal is sent; an earlier signal
  // would test the command while it is still speaking or preparing.
  ASSERT_TRUE(
      sonvelle::test::WaitUntil([&] { return uploads(fine) == 1 && uploads(hanging) == 1; }, 60000))
      << "the uploads never reached the cameras";
  ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
  ASSERT_TRUE(cli.waitForFinished(20000)) << "the command did not end after SIGINT";
  const QByteArray err = cli.readAllStandardError();
  // The program has to handle the signal and exit by itself. Being killed by it would show as
  // CrashExit; the code 130 is 128 plus 2, the number of SIGINT.
  EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(cli.exitCode(), 130) << err.constData();
  EXPECT_TRUE(err.contains("(stopped by SIGINT)")) << err.constData();
  EXPECT_FALSE(err.contains("sonvelle-cli play")) << err.constData();
  // The first camera took its upload, so its zero matters most: one finished upload must not lead
  // to a play on its own.
  EXPECT_EQ(fine.Status()["requests"].toObject()["play"].toInt(), 0);
  EXPECT_EQ(hanging.Status()["requests"].toObject()["play"].toInt(), 0);
  QFile store(m_registry.path());
  // If the file could not be opened, readAll() would return nothing and the check for "Holder"
  // would pass without having looked.
  ASSERT_TRUE(store.open(QIODevice::ReadOnly));
  EXPECT_FALSE(store.readAll().contains("Holder"));
}

TEST_F(CliAnnounceTest, OutputOnlyWritesTheFile) {
  // The first run names no camera; the simulator is there for the second, which names one and must
  // still send it nothing.
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QString out = m_dir.path() + QStringLiteral("/said.mp3");
  const CliResult r =
      RunCli({"announce", "--repeat", "2", "--voice", "en", "-o", out, "Hello", "there"}, m_env);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.out.contains("made: '" + out.toUtf8() + "': MPEG-1 Layer III"))
      << r.out.constData();
  EXPECT_TRUE(audio::CheckCameraReady(out.toStdString()).ready);
  // With cameras, --output is refused: it only writes the file.
  const CliResult both = RunCli(
      {"announce", "-o", out, "--camera", QString::fromStdString(CameraOf(sim)), "Hi"}, m_env);
  // Exit code 2 marks a usage error, and the upload counter shows that the refusal came before
  // anything was sent.
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_TRUE(both.err.contains("--output only writes the file")) << both.err.constData();
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 0);
}

TEST_F(CliAnnounceTest, AMissingVoiceNamesItsPackageAndNoCameraIsAsked) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // The voice may be a language or an engine with a voice name. Each row must name the package
  // that would help for that choice.
  const struct {
    const char* voice;
    const char* phrase;
  } cases[] = {
      {"en", "no voice for \"en\" is installed; install the Debian package \"flite\""},
      {"festival:us-slt-hts", "install the Debian package \"festival\""},
      {"de", "espeak-ng was not found; install the Debian package \"espeak-ng\""},
  };
  // The PATH is changed in a copy, so m_env stays as SetUp made it.
  CliRunOptions env = m_env;
  env.env.append(QStringLiteral("PATH=") + m_dir.path());  // a folder without a speech program
  for (const auto& c : cases) {
    SCOPED_TRACE(c.voice);
    const CliResult r = RunCli({"announce", "--camera", QString::fromStdString(CameraOf(sim)),
                                "--voice", c.voice, "--slot", "1", "Hello"},
                               env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(c.phrase)) << r.err.constData();
  }
  // The counters are read after the loop, so one check covers all three runs.
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 0);
  EXPECT_EQ(sim.Status()["requests"].toObject()["play"].toInt(), 0);
}

// Links to only some of the real programs, in a folder that becomes the command's PATH.
QString PathWith(const QString& folder, const QStringList& programs) {
  // The links point to the programs in /usr/bin, so a command given this PATH finds just the ones
  // listed. The returned text is an entry ready for CliRunOptions::env.
  QDir().mkpath(folder);
  for (const QString& program : programs)
    QFile::link(QStringLiteral("/usr/bin/") + program, folder + u'/' + program);
  return QStringLiteral("PATH=") + folder;
}

TEST_F(CliAnnounceTest, VoicesAreListedByLanguageWithTheDefaultFirst) {
  // This run uses the PATH of the machine, so flite, the festival voice and espeak-ng must be
  // installed there for the test to pass.
  const CliResult all = RunCli({"announce", "--voices"}, m_env);
  ASSERT_EQ(all.exitCode, 0) << all.err.constData();
  const QStringList lines = QString::fromUtf8(all.out).split(u'\n', Qt::SkipEmptyParts);
  // The colon and space after the language keep "en" from matching a line for a longer code such
  // as "en-gb". With no match the empty string fails the startsWith checks.
  const auto line = [&lines](const QString& language) {
    for (const QString& l : lines)
      if (l.startsWith(language + QStringLiteral(": "))) return l;
    return QString();
  };
  // The order is part of the check: the default comes first, and the espeak-ng entries after it
  // are left open because their names are not fixed here.
  EXPECT_TRUE(line(QStringLiteral("en"))
                  .startsWith(QStringLiteral(
                      "en: flite:rms (default), festival:us-slt-hts, flite:slt, flite:awb, "
                      "flite:kal16, espeak-ng:")))
      << all.out.constData();
  EXPECT_TRUE(line(QStringLiteral("de")).startsWith(QStringLiteral("de: espeak-ng:de (default)")))
      << all.out.constData();
  EXPECT_TRUE(all.err.isEmpty()) << all.err.constData();

  // With espeak-ng alone on the PATH the default for English has to move to it, and the voices
  // that are gone must be listed with their packages.
  CliRunOptions espeakOnly = m_env;
  espeakOnly.env.append(PathWith(m_dir.path() + QStringLiteral("/espeak"), {"espeak-ng"}));
  const CliResult some = RunCli({"announce", "--voices"}, espeakOnly);
  ASSERT_EQ(some.exitCode, 0) << some.err.constData();
  // The leading line break ties the match to the start of a line, and the "en-" at its end shows
  // that the plain voice comes before its variants.
  EXPECT_TRUE(some.out.contains("\nen: espeak-ng:en (default), espeak-ng:en-"))
      << some.out.constData();
  EXPECT_FALSE(some.out.contains("en: flite")) << some.out.constData();
  EXPECT_TRUE(
      some.out.contains("not installed: festival:us-slt-hts (US English, female; Debian package "
                        "festvox-us-slt-hts)\n"))
      << some.out.constData();

  CliRunOptions none = m_env;
  // The folder made for the previous run lies below this one, but PATH lookup does not search
  // subfolders, so no speech program is found.
  none.env.append(QStringLiteral("PATH=") + m_dir.path());
  const CliResult nothing = RunCli({"announce", "--voices"}, none);
  // Listing voices succeeds even when there are none; the advice goes to stderr.
  EXPECT_EQ(nothing.exitCode, 0);
  EXPECT_TRUE(nothing.out.startsWith("not installed: flite:rms")) << nothing.out.constData();
  EXPECT_TRUE(nothing.err.contains("no voice is installed; install the Debian package \"flite\""))
      << nothing.err.constData();
}

TEST_F(CliAnnounceTest, MarkupIsSpokenAsMarkupOrRefusedWithTheReason) {
  const QString out = m_dir.path() + QStringLiteral("/said.mp3");
  const QString marked = QStringLiteral("<speak>Doors close <break time=\"500ms\"/> now</speak>");
  const CliResult taken =
      RunCli({"announce", "--voice", "flite:rms", "-o", out, "--", marked}, m_env);
  ASSERT_EQ(taken.exitCode, 0) << taken.err.constData();
  EXPECT_TRUE(audio::CheckCameraReady(out.toStdString()).ready);
  // The file of the first run has to go, or the last check could not tell whether the refused run
  // wrote one.
  QFile::remove(out);
  const CliResult refused =
      RunCli({"announce", "--voice", "festival:us-slt-hts", "-o", out, "--", marked}, m_env);
  // The command line is well formed and only the chosen voice cannot take the text, so the code is
  // 1 and not the 2 of a usage error.
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("festival:us-slt-hts takes no markup such as <speak>"))
      << refused.err.constData();
  EXPECT_FALSE(QFile::exists(out));
}

}  // namespace
