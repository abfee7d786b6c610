// SPDX-License-Identifier: MIT
// sonvelle-cli upload stopped by a signal against a camera that never answers
// its upload: the request is abandoned, the command says what was and was not
// uploaded, and the user's receive time-out is exactly as it was, also after
// kill -9 once any command has run, and with two uploads at once.
#include <csignal>
#include <functional>

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "http/ReceiveTimeout.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

using sonvelle::test::CamSimProcess;

using sonvelle::test::CliResult;
using sonvelle::test::RunCli;

namespace {

constexpr int32_t kUserValue = 45000;
constexpr int32_t kUploadValue = 30000000;

// Polls a condition until it holds or the bound passes.
bool WaitUntil(const std::function<bool()>& condition, int boundMs = 20000) {
  QDeadlineTimer bound(boundMs);
  while (!condition()) {
    if (bound.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

QString LeaseCameraArg(const CamSimProcess& sim) {
  return QStringLiteral("127.0.0.1:%1").arg(sim.Port());
}

class CliLeaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_hanging.Started()) << m_hanging.Error();
    ASSERT_EQ(http::SetReceiveTimeout(kUserValue), 0);
    m_song = m_files.Write(QStringLiteral("song.mp3"), PatternBytes(20000, 3));
  }

  void StartUpload(QProcess& cli) {
    cli.start(QString::fromStdString(sonvelle::test::BinPath("sonvelle-cli")),
              {"upload", "--camera", LeaseCameraArg(m_hanging), "--slot", "1", m_song, "--slot",
               "3", m_song});
    ASSERT_TRUE(cli.waitForStarted(10000));
  }

  int Holders() const {
    QFile f(m_registry.path());
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("Holder")) : 0;
  }

  PrivateRegistry m_registry;
  MusicFiles m_files;
  CamSimProcess m_hanging{{"--hang-upload"}};
  QString m_song;
};

TEST_F(CliLeaseTest, ASignalMidUploadEndsTheLeaseAndTheCommand) {
  struct Case {
    int signal;
    const char* name;
    int exitCode;
  };
  const Case cases[] = {
      {SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess cli;
    StartUpload(cli);
    ASSERT_TRUE(WaitUntil([&] {
      return Holders() == 1 && http::GetReceiveTimeout() == kUploadValue;
    })) << "the upload never took the lease";
    ::kill(static_cast<pid_t>(cli.processId()), c.signal);
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), c.exitCode);
    const QByteArray err = cli.readAllStandardError();
    EXPECT_TRUE(err.contains(QByteArray("stopped by ") + c.name +
                             "; uploaded: none; not uploaded: slot 1, slot 3"))
        << err.constData();
    EXPECT_EQ(http::GetReceiveTimeout(), kUserValue);
    EXPECT_EQ(Holders(), 0);
  }
}

TEST_F(CliLeaseTest, AKilledUploadIsRepairedByTheNextCommand) {
  CamSimProcess camera;
  ASSERT_TRUE(camera.Started()) << camera.Error();
  QProcess cli;
  StartUpload(cli);
  ASSERT_TRUE(WaitUntil([&] { return Holders() == 1; }));
  ::kill(static_cast<pid_t>(cli.processId()), SIGKILL);
  ASSERT_TRUE(cli.waitForFinished(20000));
  ASSERT_EQ(cli.exitStatus(), QProcess::CrashExit);
  // Nothing could run in the killed process; the record stays until someone opens the store.
  QFile f(m_registry.path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("Holder"));

  const CliResult stop = RunCli({"stop", "--camera", LeaseCameraArg(camera)});
  EXPECT_EQ(stop.exitCode, 0) << stop.err.constData();
  EXPECT_EQ(Holders(), 0);
  EXPECT_EQ(http::GetReceiveTimeout(), kUserValue);
}

// A ends while B still uploads: B keeps the upload value, and B's end puts the
// user's value back, not the upload value A had set before B saved.
TEST_F(CliLeaseTest, TwoUploadsAtOnce) {
  QProcess a;
  StartUpload(a);
  ASSERT_TRUE(WaitUntil([&] { return Holders() == 1; }));
  QProcess b;
  StartUpload(b);
  ASSERT_TRUE(WaitUntil([&] { return Holders() == 2; }));

  ::kill(static_cast<pid_t>(a.processId()), SIGTERM);
  ASSERT_TRUE(a.waitForFinished(20000));
  EXPECT_EQ(a.exitCode(), 143);
  EXPECT_EQ(http::GetReceiveTimeout(), kUploadValue) << "B's upload lost its time-out";

  ::kill(static_cast<pid_t>(b.processId()), SIGINT);
  ASSERT_TRUE(b.waitForFinished(20000));
  EXPECT_EQ(b.exitCode(), 130);
  EXPECT_EQ(http::GetReceiveTimeout(), kUserValue);
  EXPECT_EQ(Holders(), 0);
}

}  // namespace
