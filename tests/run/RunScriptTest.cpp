// SPDX-License-Identifier: MIT
// ./run without a display: a named camera is only looked at unless --upload-demo asks
// for an upload (and says what it overwrites), and every way out removes the temporary
// folder and stops the simulator while keeping the script's own exit status.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/CamSimProcess.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"

namespace sonvelle::test {
namespace {

struct RunResult {
  int exitCode = -1;
  QString out;
};

class RunScriptTest : public ::testing::Test {
 protected:
  // Runs ./run with the programs already built, no display and a private TMPDIR; with no
  // binDir, the script sets up and builds, and script names the copy of ./run to start.
  RunResult Run(const QStringList& args,
                const QString& binDir = QString::fromStdString(BinPath("")),
                const QString& script = qEnvironmentVariable("SONVELLE_SOURCE_DIR") + "/run") {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("SONVELLE_BIN_DIR"));
    if (!binDir.isEmpty()) env.insert(QStringLiteral("SONVELLE_BIN_DIR"), binDir);
    env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
    for (const auto& [name, value] : m_extraEnv) env.insert(name, value);
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), QStringList{script} + args);
    RunResult result;
    if (!run.waitForFinished(90000)) {
      run.kill();
      run.waitForFinished();
      return result;
    }
    result.exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    result.out = QString::fromLocal8Bit(run.readAll());
    return result;
  }
  QStringList LeftInTmp() const {
    return QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  }

  QTemporaryDir m_tmp;
  std::vector<std::pair<QString, QString>> m_extraEnv;
};

int Requests(const CamSimProcess& sim, const char* kind) {
  return sim.Status()["requests"].toObject()[kind].toInt(-1);
}

TEST_F(RunScriptTest, ANamedCameraIsOnlyListed) {
  CamSimProcess camera;
  ASSERT_TRUE(camera.Started()) << camera.Error();
  m_extraEnv = {{"SONVELLE_DISCOVERY_PORT", QString::number(camera.DiscoveryPort())}};
  const RunResult r = Run({"--camera", QStringLiteral("127.0.0.1:%1").arg(camera.Port())});
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
  EXPECT_EQ(Requests(camera, "list"), 1) << r.out.toStdString();
  EXPECT_EQ(Requests(camera, "upload"), 0) << r.out.toStdString();
  EXPECT_EQ(Requests(camera, "play"), 0);
  EXPECT_EQ(Requests(camera, "stop"), 0);
  EXPECT_TRUE(QDir(QString::fromStdString(camera.StorageDir())).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(r.out.contains("nothing was changed")) << r.out.toStdString();
  EXPECT_TRUE(LeftInTmp().isEmpty()) << LeftInTmp().join(' ').toStdString();
}

TEST_F(RunScriptTest, UploadDemoSaysWhatItOverwritesThenUploadsPlaysAndStops) {
  CamSimProcess camera;
  ASSERT_TRUE(camera.Started()) << camera.Error();
  m_extraEnv = {{"SONVELLE_DISCOVERY_PORT", QString::number(camera.DiscoveryPort())}};
  const QString address = QStringLiteral("127.0.0.1:%1").arg(camera.Port());
  const RunResult r = Run({"--camera", address, "--upload-demo", "3"});
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
  const qsizetype warning = r.out.indexOf("overwrites slot 3 (03.mp3) on the camera at " + address);
  EXPECT_GE(warning, 0) << r.out.toStdString();
  EXPECT_LT(warning, r.out.indexOf("sonvelle-cli upload")) << "said after the upload";
  EXPECT_TRUE(QFile::exists(QString::fromStdString(camera.StorageDir()) + "/03.mp3"));
  EXPECT_EQ(Requests(camera, "upload"), 1);
  EXPECT_EQ(Requests(camera, "play"), 1);
  EXPECT_EQ(Requests(camera, "stop"), 1);
  EXPECT_TRUE(LeftInTmp().isEmpty()) << LeftInTmp().join(' ').toStdString();
}

TEST_F(RunScriptTest, UsageErrors) {
  for (const QStringList& args : {QStringList{"--camera", "127.0.0.1:1", "--upload-demo", "6"},
                                  QStringList{"--camera", "127.0.0.1:1", "--upload-demo", "x"},
                                  QStringList{"--no-sim", "--upload-demo", "1"}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << "\n" << r.out.toStdString();
  }
}

TEST_F(RunScriptTest, AFailedStepKeepsItsStatusAndCleansUp) {
  m_extraEnv = {{"SONVELLE_DISCOVERY_PORT", QString::number(FreeUdpPort())}};
  uint16_t closed = RefusingLoopbackPort();
  const RunResult r =
      Run({"--camera", QStringLiteral("127.0.0.1:%1").arg(closed), "--upload-demo", "1"});
  EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("was not uploaded")) << r.out.toStdString();
  EXPECT_TRUE(LeftInTmp().isEmpty()) << LeftInTmp().join(' ').toStdString();
}

// The simulator ends with a failure status when stopped: the demo still ends with its own
// status 0, the simulator is gone and the temporary folder too.
TEST_F(RunScriptTest, ASimulatorThatFailsIsStillCleanedUp) {
  QTemporaryDir bin;
  const QString real = QString::fromStdString(BinPath("sonvelle-camsim"));
  QFile wrapper(bin.path() + "/sonvelle-camsim");
  ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
  wrapper.write(("#!/usr/bin/env bash\n\"" + real.toLocal8Bit() +
                 "\" \"$@\" &\npid=$!\necho \"$pid\" >\"$SIM_PID_FILE\"\n"
                 "trap 'kill \"$pid\"; wait \"$pid\"; exit 3' TERM\nwait \"$pid\"\n"));
  wrapper.close();
  ASSERT_TRUE(wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  ASSERT_TRUE(
      QFile::link(QString::fromStdString(BinPath("sonvelle-cli")), bin.path() + "/sonvelle-cli"));
  QTemporaryDir pidDir;
  const QString pidFile = pidDir.path() + "/pid";
  m_extraEnv = {{"SIM_PID_FILE", pidFile}};

  const RunResult r = Run({}, bin.path());
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("stopped")) << r.out.toStdString();
  EXPECT_TRUE(LeftInTmp().isEmpty()) << LeftInTmp().join(' ').toStdString();
  QFile pid(pidFile);
  ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
  const QByteArray simPid = pid.readAll().trimmed();
  ASSERT_FALSE(simPid.isEmpty());
  EXPECT_FALSE(QFile::exists("/proc/" + QString::fromLatin1(simPid) + "/status"))
      << "the simulator still runs";
}

TEST_F(RunScriptTest, HelpIsTheUsageAlone) {
  const RunResult r = Run({"--help"});
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
  EXPECT_TRUE(r.out.startsWith("Builds and runs Sonvelle.")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("./run --camera HOST[:PORT] --upload-demo SLOT"))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("SONVELLE_BIN_DIR=DIR")) << r.out.toStdString();
  for (const char* stray : {"SPDX", "#", "set -euo"})
    EXPECT_FALSE(r.out.contains(stray)) << stray << "\n" << r.out.toStdString();
}

// A copy of ./run beside a setup that does nothing and a build that records what it was asked
// for, says a line of its own on standard error and then succeeds (with the real programs) or
// fails: the programs alone are built, and the build's words are shown only when it fails.
class RunBuildTest : public RunScriptTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(m_top.path() + "/scripts"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("SONVELLE_SOURCE_DIR") + "/run", Script()));
    WriteScript("scripts/setup", "exit 0\n");
  }
  void WriteScript(const QString& name, const QByteArray& body) {
    QFile file(m_top.path() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/usr/bin/env bash\n" + body);
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  // The build: its arguments to a file, a line of build log, then the outcome.
  void WriteBuild(const QByteArray& outcome) {
    WriteScript("scripts/build", "printf '%s\\n' \"$*\" >\"" + Asked().toLocal8Bit() +
                                     "\"\necho 'step 1/9: compiling everything' >&2\n" + outcome);
  }
  QString Script() const { return m_top.path() + "/run"; }
  QString Asked() const { return m_top.path() + "/asked"; }
  QByteArray AskedArgs() const {
    QFile file(Asked());
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
  }
  QTemporaryDir m_top;
};

TEST_F(RunBuildTest, BuildsOnlyTheProgramsAndKeepsItsLogQuiet) {
  // The build folder is the one holding this test's bin folder.
  const QString buildDir = QFileInfo(QString::fromStdString(BinPath("x"))).dir().path() + "/..";
  WriteBuild("echo \"" + buildDir.toLocal8Bit() + "\"\n");
  const RunResult r = Run({}, QString(), Script());
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
  EXPECT_EQ(AskedArgs(), "--target sonvelle sonvelle-cli sonvelle-camsim");
  EXPECT_TRUE(r.out.contains("Building sonvelle, sonvelle-cli and sonvelle-camsim...\n"))
      << r.out.toStdString();
  EXPECT_FALSE(r.out.contains("compiling everything")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("$ sonvelle-cli stop")) << "the demo did not run to its end\n"
                                                     << r.out.toStdString();
  EXPECT_TRUE(LeftInTmp().isEmpty()) << LeftInTmp().join(' ').toStdString();
}

TEST_F(RunBuildTest, AFailedBuildShowsItsLogAndStops) {
  WriteBuild("echo 'x.cpp:1: error: expected something' >&2\nexit 1\n");
  const RunResult r = Run({}, QString(), Script());
  EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
  for (const char* said : {"step 1/9: compiling everything\n",
                           "x.cpp:1: error: expected something\n", "run: the build failed"})
    EXPECT_TRUE(r.out.contains(said)) << said << "\n" << r.out.toStdString();
  EXPECT_FALSE(r.out.contains("Simulated camera")) << r.out.toStdString();
  EXPECT_TRUE(LeftInTmp().isEmpty()) << LeftInTmp().join(' ').toStdString();
}

}  // namespace
}  // namespace sonvelle::test
