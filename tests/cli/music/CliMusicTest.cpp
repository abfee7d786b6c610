// SPDX-License-Identifier: MIT
// sonvelle-cli upload, list, play and stop as a user runs them: against the
// simulated camera, and cameras that refuse, hang or are not there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::RunCli;

namespace {

// Runs the music commands and checks each run by its exit status and its output, then looks at the
// camera itself. The simulated cameras are local to each test, which picks the flags that make
// them refuse or hang. Song bytes are written to a file, go out through upload, and are read back
// from the camera's storage folder. The camera's own status gives what is playing and how many
// uploads it got, so a command that merely claims success fails here.
QString CameraArg(const CamSimProcess& sim) {
  return QStringLiteral("127.0.0.1:%1").arg(sim.Port());
}

// The failure test takes an empty result as proof that nothing was stored under the name, so a
// file that is not there has to read as empty.
QByteArray Stored(const CamSimProcess& sim, const char* name) {
  return ReadWhole(QString::fromStdString(sim.StorageDir()) + u'/' + QLatin1String(name));
}

// GoogleTest builds a new fixture for each test, so the settings store and the song files of one
// test do not reach the next.
class CliMusicTest : public ::testing::Test {
 protected:
  // An upload holds a lease in the settings store while it runs, so the private store has to be in
  // place before the first RunCli.
  PrivateRegistry m_registry;
  MusicFiles m_files;
};

TEST_F(CliMusicTest, UploadListPlayStopAgainstTheSimulatedCamera) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QByteArray a = PatternBytes(4000, 1);
  // The two songs differ in length (4000 and 3003 bytes) and in pattern, so songs stored in each
  // other's slots would show in the comparison below.
  const QByteArray b = QByteArray("ID3") + PatternBytes(3000, 2);
  const QString pathA = m_files.Write(QStringLiteral("first song.mp3"), a);
  const QString pathB = m_files.Write(QStringLiteral("second.mp3"), b);

  // Slot 5 comes before slot 2 on purpose: the report must follow the order of the arguments, not
  // of the slot numbers. All later steps build on these two files, hence ASSERT.
  CliResult r =
      RunCli({"upload", "--camera", CameraArg(sim), "--slot", "5", pathA, "--slot", "2", pathB});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, "slot 5: uploaded '" + pathA.toLocal8Bit() +
                       "' as 05.mp3\n"
                       "slot 5: Play enabled (05.mp3 is in the camera's list)\n"
                       "slot 2: uploaded '" +
                       pathB.toLocal8Bit() +
                       "' as 02.mp3\n"
                       "slot 2: Play enabled (02.mp3 is in the camera's list)\n");
  // A carriage return is what redraws a progress line in place; here the error output is captured,
  // so there is no line to redraw.
  EXPECT_FALSE(r.err.contains('\r')) << "a progress line without a terminal";
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of binary bytes.
  EXPECT_TRUE(Stored(sim, "05.mp3") == a);
  EXPECT_TRUE(Stored(sim, "02.mp3") == b);

  r = RunCli({"list", "--camera", CameraArg(sim)});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  // The list comes in name order, although 05.mp3 was uploaded first.
  EXPECT_EQ(r.out, "02.mp3\n05.mp3\n");

  r = RunCli({"play", "--camera", CameraArg(sim), "--slot", "5"});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, "playing slot 5 (05.mp3)\n");
  EXPECT_EQ(sim.Status()[QStringLiteral("playing")].toString(), QStringLiteral("05.mp3"));

  r = RunCli({"stop", "--camera", CameraArg(sim)});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, "stopped\n");
  // toString() gives an empty string for a null or missing value too, so the camera may report
  // silence in any of these forms.
  EXPECT_EQ(sim.Status()[QStringLiteral("playing")].toString(), QString());
}

TEST_F(CliMusicTest, TenMebibytesLandByteForByte) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QByteArray big = PatternBytes(10 * 1024 * 1024, 9);
  const QString path = m_files.Write(QStringLiteral("big.mp3"), big);
  const CliResult r = RunCli({"upload", "--camera", CameraArg(sim), "--slot", "1", path});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  const QByteArray stored = Stored(sim, "01.mp3");
  // The size is compared on its own first, so a cut-off upload shows how many of the 10485760
  // bytes arrived.
  EXPECT_EQ(stored.size(), big.size());
  EXPECT_TRUE(stored == big);
}

TEST_F(CliMusicTest, FailuresSayWhatHappenedAndExitWith1) {
  CamSimProcess refusing({"--status", "500"});
  ASSERT_TRUE(refusing.Started()) << refusing.Error();
  CamSimProcess hanging({"--hang-upload"});
  ASSERT_TRUE(hanging.Started()) << hanging.Error();
  // Nothing accepts connections on this port, so a command aimed at it fails at the connection and
  // not at an answer.
  const QString nobody = QStringLiteral("127.0.0.1:%1").arg(sonvelle::test::RefusingLoopbackPort());
  const QString song = m_files.Write(QStringLiteral("s.mp3"), PatternBytes(2000));
  const QString other = m_files.Write(QStringLiteral("t.mp3"), PatternBytes(2000, 3));
  // Readable, but its path is longer than the upload's 511-byte path buffer.
  QString deep = m_files.Folder();
  while (deep.toUtf8().size() < 520) deep += QStringLiteral("/") + QString(100, u'd');
  // Each pass adds 101 bytes, and no folder name exceeds 100, so it is the whole path that is
  // long, not one part of it. A 30-byte folder grows to 535 bytes in five passes, and the file
  // name adds 9 more.
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString longPath = deep + QStringLiteral("/long.mp3");
  {
    // The inner scope closes the file, which flushes it, before the command has to read it.
    QFile f(longPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(PatternBytes(2000)), 2000);
  }
  struct Case {
    QStringList args;
    const char* says;
  };
  // Each row looks for one text, so the two-file upload appears twice: once for the slot that
  // failed and once for the file left out. The long path goes to the camera that answers 500, so a
  // request sent in spite of it would bring up the status message instead.
  const Case cases[] = {
      {{"upload", "--camera", CameraArg(refusing), "--slot", "2", longPath},
       "could not be read (nothing was sent)"},
      {{"list", "--camera", CameraArg(refusing)}, "the camera answered status 500"},
      {{"play", "--camera", CameraArg(refusing), "--slot", "1"}, "the camera answered status 500"},
      {{"stop", "--camera", CameraArg(refusing)}, "the camera answered status 500"},
      {{"upload", "--camera", CameraArg(refusing), "--slot", "3", song, "--slot", "4", other},
       "slot 3 ('"},
      {{"upload", "--camera", CameraArg(refusing), "--slot", "3", song, "--slot", "4", other},
       "1 later file(s) not attempted"},
      {{"list", "--camera", nobody}, "no connection to "},
      {{"upload", "--camera", nobody, "--slot", "1", song}, "no connection to "},
      {{"play", "--camera", QStringLiteral("bad host:%1").arg(refusing.Port()), "--slot", "1"},
       "bad URL for camera"},
      {{"upload", "--camera", CameraArg(hanging), "--time-limit", "1", "--slot", "1", song},
       "the time limit passed (1 s)"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    const std::string what = c.args.join(u' ').toStdString();
    EXPECT_EQ(r.exitCode, 1) << what;
    EXPECT_TRUE(r.err.contains(c.says)) << what << "\n" << r.err.constData();
  }
  // Slot 4 came after the refused slot 3, so its file must not have reached the camera.
  EXPECT_TRUE(Stored(refusing, "04.mp3").isEmpty());
}

// The command applies the admission rules (their table is FileAdmissionTest) to the
// model and firmware it is given, before anything is sent; --force skips them.
TEST_F(CliMusicTest, AdmissionRefusesBeforeAnythingIsSent) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QString untagged = m_files.Write(QStringLiteral("untagged.mp3"), PatternBytes(500));
  struct Case {
    QStringList extra;
    int exitCode;
    const char* says;
  };
  // The same untagged file goes through all rows: firmware 1.02 refuses it, 1.03 takes it, and
  // --force gets it past 1.02.
  const Case cases[] = {
      {{"--model", "QVM-410T", "--firmware", "1.02"},
       1,
       "This file format is invalid, please select other file"},
      {{"--model", "QVM-410T", "--firmware", "1.03"}, 0, ""},
      {{"--model", "QVM-410T", "--firmware", "1.02", "--force"}, 0, ""},
  };
  for (const Case& c : cases) {
    QStringList args = {"upload", "--camera", CameraArg(sim), "--slot", "1", untagged};
    args += c.extra;
    // One camera serves all rows and its counter keeps growing, so each row is judged by the
    // difference: 1 for an accepted file, 0 for a refused one.
    const int uploadsBefore =
        sim.Status()[QStringLiteral("requests")].toObject()[QStringLiteral("upload")].toInt();
    const CliResult r = RunCli(args);
    const std::string what = args.join(u' ').toStdString();
    EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err.constData();
    EXPECT_TRUE(r.err.contains(c.says)) << what;
    const int uploadsAfter =
        sim.Status()[QStringLiteral("requests")].toObject()[QStringLiteral("upload")].toInt();
    EXPECT_EQ(uploadsAfter - uploadsBefore, c.exitCode == 0 ? 1 : 0) << what;
  }
}

}  // namespace
