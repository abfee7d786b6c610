// SPDX-License-Identifier: MIT
// Ctrl-C during a fleet upload to cameras that never answer: every upload in flight is
// abandoned at once, the cameras not yet started are not started, the report says where each
// camera stood, and the user's receive time-out is as it was.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

#include "tests/cli/fleet/FleetRows.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/WaitUntil.h"

namespace {

using sonvelle::test::CamSimProcess;

TEST(CliFleetSignalTest, SigintAbandonsTheHungCamerasAndReportsEveryOne) {
  PrivateRegistry registry;
  MusicFiles files;
  CamSimProcess hanging({"--count", "3", "--hang-upload"});
  CamSimProcess healthy({"--count", "2"});
  ASSERT_TRUE(hanging.Started()) << hanging.Error();
  ASSERT_TRUE(healthy.Started()) << healthy.Error();
  const QString song = files.Write(QStringLiteral("song.mp3"), PatternBytes(20000, 6));
  // Three workers, all held by the hung cameras; the healthy ones wait their turn.
  const QString cameras = WriteFile(files.Folder(), QStringLiteral("cameras.txt"),
                                    CameraLines(hanging) + CameraLines(healthy));

  QProcess cli;
  cli.start(QString::fromStdString(sonvelle::test::BinPath("sonvelle-cli")),
            {"upload", "--cameras", cameras, "--jobs", "3", "--time-limit", "600", "--json",
             "--slot", "1", song, "--slot", "2", song});
  ASSERT_TRUE(cli.waitForStarted(10000));
  const auto uploads = [&](size_t i) {
    return hanging.Status(i)["requests"].toObject()["upload"].toInt();
  };
  ASSERT_TRUE(sonvelle::test::WaitUntil(
      [&] { return uploads(0) == 1 && uploads(1) == 1 && uploads(2) == 1; }, 20000))
      << "the uploads never reached the hung cameras";
  ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
  ASSERT_TRUE(cli.waitForFinished(20000)) << "the command did not end after SIGINT";
  EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(cli.exitCode(), 130);
  const QByteArray out = cli.readAllStandardOutput();
  const QByteArray err = cli.readAllStandardError();

  const auto rows = RowsByCamera(out);
  ASSERT_EQ(rows.size(), 5u) << out.constData() << err.constData();
  for (size_t i = 0; i < hanging.Count(); ++i) {
    const QJsonObject& row = rows.at(CameraOf(hanging, i));
    EXPECT_EQ(row["status"].toInt(), 408);
    EXPECT_EQ(row["slot"].toInt(), 1);
    EXPECT_EQ(row["error"].toString(), "cancelled (the request was abandoned)");
    EXPECT_TRUE(err.contains(QByteArray::fromStdString("  " + CameraOf(hanging, i)) +
                             ": stopped by SIGINT; uploaded: none; not uploaded: slot 1, slot 2\n"))
        << err.constData();
  }
  for (size_t i = 0; i < healthy.Count(); ++i) {
    const QJsonObject& row = rows.at(CameraOf(healthy, i));
    EXPECT_EQ(row["status"].toInt(), 0);
    EXPECT_EQ(row["error"].toString(), "not started (stopped by SIGINT)");
    EXPECT_EQ(healthy.Status(i)["requests"].toObject()["upload"].toInt(), 0);
  }
  EXPECT_TRUE(err.contains(QByteArray::fromStdString("  not started: " + CameraOf(healthy, 0) +
                                                     ", " + CameraOf(healthy, 1) + "\n")))
      << err.constData();
  EXPECT_TRUE(
      err.contains("5 camera(s): 0 succeeded, 0 failed, 3 abandoned, 2 not started "
                   "(stopped by SIGINT)"))
      << err.constData();
  // Every upload's lease on the receive time-out has ended.
  QFile store(registry.path());
  ASSERT_TRUE(store.open(QIODevice::ReadOnly));
  EXPECT_FALSE(store.readAll().contains("Holder"));
}

}  // namespace
