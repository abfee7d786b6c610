// SPDX-License-Identifier: MIT
// sonvelle-cli upload, list, play and stop on many simulated cameras at once: every healthy
// camera gets the file whole, the report names exactly the faulty cameras and why, the JSON
// rows have their shape, and play reports the spread of the answers.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <set>

#include "tests/cli/fleet/FleetRows.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;

// QJsonObject::keys() returns the keys sorted, so this list has to stay in alphabetical order for
// the comparisons to hold. A key added to the rows must be inserted at its sorted place.
const QStringList kRowKeys = {"bytes", "camera", "error", "ms", "slot", "status"};

// Reads the file from the simulator's own storage folder, which checks what arrived independently
// of what the command reported. The checks on faulty cameras take an empty result to mean that
// nothing was stored.
QByteArray Stored(const CamSimProcess& sim, size_t index, const char* name) {
  return ReadWhole(QString::fromStdString(sim.StorageDir(index)) + u'/' + QLatin1String(name));
}

// The camera lines of the stderr summary ("  HOST:PORT: why"), by camera.
std::map<std::string, std::string> SummaryLines(const QByteArray& err) {
  std::map<std::string, std::string> lines;
  for (const QByteArray& line : err.split('\n')) {
    // The indent is what tells camera lines from the rest of stderr, such as the closing total.
    if (!line.startsWith("  ")) continue;
    const qsizetype colon = line.indexOf(": ");
    lines[line.mid(2, colon - 2).toStdString()] = line.mid(colon + 2).toStdString();
  }
  return lines;
}

class CliFleetTest : public ::testing::Test {
 protected:
  PrivateRegistry m_registry;
  MusicFiles m_files;
};

TEST_F(CliFleetTest, TwoHundredCamerasGetTheFileAndTheReportNamesExactlyTheFaultyOnes) {
  CamSimProcess healthy({"--count", "200"});
  ASSERT_TRUE(healthy.Started()) << healthy.Error();
  CamSimProcess refusing({"--status", "500"});
  CamSimProcess hanging({"--hang-upload"});
  CamSimProcess dropping({"--drop-connection"});
  for (const CamSimProcess* sim : {&refusing, &hanging, &dropping})
    ASSERT_TRUE(sim->Started()) << sim->Error();
  ASSERT_EQ(healthy.Count(), 200u);

  const QByteArray song = PatternBytes(64 * 1024, 7);
  const QString path = m_files.Write(QStringLiteral("song.mp3"), song);
  // The faulty cameras sit among the healthy ones.
  const QByteArray all = CameraLines(healthy);
  // Takes the position just after the first newline at or beyond the half-way byte, so the cut
  // falls between two lines and no address is split.
  const qsizetype middle = all.indexOf('\n', all.size() / 2) + 1;
  const QByteArray list = "# the shop floor\n\n" + all.left(middle) + CameraLines(refusing) +
                          CameraLines(hanging) + "\n" + all.mid(middle) + CameraLines(dropping);
  const QString cameras = WriteFile(m_files.Folder(), QStringLiteral("cameras.txt"), list);

  // The two-second limit is what ends the request to the hanging camera, and its error text below
  // repeats that number. Changing one means changing the other.
  const CliResult r = RunCli({"upload", "--cameras", cameras, "--jobs", "16", "--time-limit", "2",
                              "--json", "--slot", "1", path});
  // Three failures among 203 cameras are enough for status 1, although the other 200 succeed.
  EXPECT_EQ(r.exitCode, 1) << r.err.constData();
  const auto rows = RowsByCamera(r.out);
  ASSERT_EQ(rows.size(), 203u) << r.err.constData();

  // The reported bytes cover the whole request body, so the expected number is the size of a body
  // built around the song and not the song's 65536 bytes. Slot 1 gives the name 01.mp3.
  const qsizetype bodyBytes = ExpectedUploadBody("01.mp3", song).size();
  for (size_t i = 0; i < healthy.Count(); ++i) {
    SCOPED_TRACE(CameraOf(healthy, i));
    // at() throws for a missing key, so this check comes first and ends the test with a readable
    // failure.
    ASSERT_EQ(rows.count(CameraOf(healthy, i)), 1u);
    const QJsonObject& row = rows.at(CameraOf(healthy, i));
    EXPECT_EQ(row.keys(), kRowKeys);
    EXPECT_EQ(row["status"].toInt(), 200);
    EXPECT_TRUE(row["error"].isNull());
    EXPECT_EQ(row["slot"].toInt(), 1);
    EXPECT_EQ(row["bytes"].toInteger(), bodyBytes);
    EXPECT_GE(row["ms"].toInteger(), 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two 64 KiB byte arrays, which
    // EXPECT_EQ would do.
    EXPECT_TRUE(Stored(healthy, i, "01.mp3") == song);
  }

  struct Faulty {
    const CamSimProcess* sim;
    int status;
    std::string error;
  };
  // 500 is the camera's own answer. 408 and 444 appear in rows where no answer came: one for the
  // passed time limit, the other for the lost connection.
  const Faulty faulty[] = {
      {&refusing, 500, "the camera answered status 500"},
      {&hanging, 408, "the time limit passed (2 s)"},
      {&dropping, 444, "the connection to " + CameraOf(dropping) + " was reset or dropped"},
  };
  std::map<std::string, std::string> expectedSummary;
  for (const Faulty& f : faulty) {
    const std::string camera = CameraOf(*f.sim);
    SCOPED_TRACE(camera);
    ASSERT_EQ(rows.count(camera), 1u);
    const QJsonObject& row = rows.at(camera);
    EXPECT_EQ(row.keys(), kRowKeys);
    EXPECT_EQ(row["status"].toInt(), f.status);
    EXPECT_EQ(row["error"].toString().toStdString(), f.error);
    EXPECT_EQ(row["slot"].toInt(), 1);
    EXPECT_TRUE(Stored(*f.sim, 0, "01.mp3").isEmpty());
    expectedSummary[camera] = "slot 1 ('" + path.toStdString() + "') was not uploaded: " + f.error;
  }
  // Comparing the whole map also proves the opposite case: a healthy camera listed among the
  // failures would be an extra key.
  EXPECT_EQ(SummaryLines(r.err), expectedSummary) << r.err.constData();
  EXPECT_TRUE(r.err.contains("sonvelle-cli upload: 203 camera(s): 200 succeeded, 3 failed"))
      << r.err.constData();
}

TEST_F(CliFleetTest, ListPlayAndStopRowsHaveTheirShape) {
  CamSimProcess sim({"--count", "3"});
  CamSimProcess refusing({"--status", "500"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ASSERT_TRUE(refusing.Started()) << refusing.Error();
  const QString song = m_files.Write(QStringLiteral("s.mp3"), PatternBytes(3000, 4));
  QStringList cameraArgs;
  for (size_t i = 0; i < sim.Count(); ++i)
    cameraArgs << "--camera" << QString::fromStdString(CameraOf(sim, i));

  // Off a terminal and without --json: one line per camera as it ends.
  CliResult r = RunCli(QStringList{"upload"} + cameraArgs + QStringList{"--slot", "2", song});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // Cameras end in no fixed order, so the lines are compared as a set, without the empty piece
  // after the last newline.
  std::set<QByteArray> lines;
  for (const QByteArray& line : r.out.split('\n'))
    if (!line.isEmpty()) lines.insert(line);
  std::set<QByteArray> expected;
  for (size_t i = 0; i < sim.Count(); ++i)
    expected.insert(QByteArray::fromStdString(CameraOf(sim, i)) +
                    ": uploaded slot 2 (02.mp3), Play enabled");
  EXPECT_EQ(lines, expected) << r.out.constData();

  const QStringList withRefusing =
      cameraArgs + QStringList{"--camera", QString::fromStdString(CameraOf(refusing))};
  r = RunCli(QStringList{"list", "--json"} + withRefusing);
  EXPECT_EQ(r.exitCode, 1);
  // The map is not const because the checks below use operator[], which would quietly add an empty
  // row for a missing camera. Asserting the size first guards against a missing row.
  auto rows = RowsByCamera(r.out);
  ASSERT_EQ(rows.size(), 4u) << r.out.constData();
  for (size_t i = 0; i < sim.Count(); ++i) {
    const QJsonObject& row = rows[CameraOf(sim, i)];
    // Successful list rows carry one more key, "list", which sorts between "error" and "ms". The
    // refused camera's row further down lacks it and has the common keys.
    EXPECT_EQ(row.keys(), (QStringList{"bytes", "camera", "error", "list", "ms", "slot", "status"}))
        << CameraOf(sim, i);
    EXPECT_TRUE(row["slot"].isNull());
    EXPECT_TRUE(row["error"].isNull());
    EXPECT_EQ(row["status"].toInt(), 200);
    EXPECT_EQ(row["bytes"].toInt(), 7);  // "02.mp3\n"
    EXPECT_EQ(row["list"].toArray(), QJsonArray{"02.mp3"});
  }
  const QJsonObject& refused = rows[CameraOf(refusing)];
  EXPECT_EQ(refused.keys(), kRowKeys);
  EXPECT_EQ(refused["status"].toInt(), 500);
  EXPECT_EQ(refused["error"].toString(), "the camera answered status 500");

  // Playing relies on the upload to slot 2 at the start of this test. The simulators' own status
  // then confirms that 02.mp3 is playing.
  r = RunCli(QStringList{"play", "--json", "--slot", "2"} + cameraArgs);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  rows = RowsByCamera(r.out);
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < sim.Count(); ++i) {
    EXPECT_EQ(rows[CameraOf(sim, i)]["slot"].toInt(), 2);
    EXPECT_EQ(sim.Status(i)["playing"].toString(), "02.mp3");
  }

  r = RunCli(QStringList{"stop", "--json"} + withRefusing);
  EXPECT_EQ(r.exitCode, 1);
  rows = RowsByCamera(r.out);
  ASSERT_EQ(rows.size(), 4u);
  // The refusing camera is among these rows: a failed stop must have the same shape as a good one,
  // with a null slot and 0 bytes.
  for (const auto& [camera, row] : rows) {
    EXPECT_EQ(row.keys(), kRowKeys) << camera;
    EXPECT_TRUE(row["slot"].isNull()) << camera;
    EXPECT_EQ(row["bytes"].toInt(), 0) << camera;
  }
  for (size_t i = 0; i < sim.Count(); ++i) EXPECT_EQ(sim.Status(i)["playing"].toString(), "");
  // A stop concerns no slot, so the summary gives the bare reason, without the "slot 1 (...) was
  // not uploaded" text that a failed upload gets.
  EXPECT_EQ(
      SummaryLines(r.err),
      (std::map<std::string, std::string>{{CameraOf(refusing), "the camera answered status 500"}}));
}

TEST_F(CliFleetTest, PlayStartsTheSetTogetherAndReportsTheSpread) {
  CamSimProcess sim({"--count", "5"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QString song = m_files.Write(QStringLiteral("s.mp3"), PatternBytes(2000, 5));
  const QString cameras =
      WriteFile(m_files.Folder(), QStringLiteral("cameras.txt"), CameraLines(sim));
  // The song has to be in slot 4 of all five cameras before play, so a failed upload ends the test
  // here.
  CliResult r = RunCli({"upload", "--cameras", cameras, "--slot", "4", song});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();

  r = RunCli({"play", "--cameras", cameras, "--slot", "4"});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  // The time varies from run to run, so any number is accepted, but the count must be 5. The
  // newline at the front means that stderr holds at least one line before this one.
  EXPECT_TRUE(QString::fromUtf8(r.err).contains(QRegularExpression(
      "\nsonvelle-cli play: spread [0-9]+ ms between first and last answer \\(5 cameras\\)\n")))
      << r.err.constData();
  for (size_t i = 0; i < sim.Count(); ++i)
    EXPECT_EQ(sim.Status(i)["playing"].toString(), "04.mp3") << CameraOf(sim, i);
}

}  // namespace
