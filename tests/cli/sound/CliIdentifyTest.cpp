// SPDX-License-Identifier: MIT
// sonvelle-cli identify with the real program, the real simulator, the real voice and a private
// inventory: each camera says its name in turn, one after the other's end and the gap, and the
// slot used gets back the music Sonvelle put there, or the user hears why it cannot.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "fleet/SoundLength.h"
#include "tests/cli/fleet/FleetRows.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace cli_identify_test {
namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;

QByteArray ReadAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Three seconds of silent MPEG 1 Layer III frames.
QByteArray Music() {
  QByteArray frame(417, '\0');
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);
  frame[2] = char(0x90);
  return frame.repeated(115);
}

std::vector<int64_t> PlayTimes(const CamSimProcess& sim, size_t i) {
  std::vector<int64_t> times;
  for (const QJsonValue& entry : sim.Status(i)["playLog"].toArray())
    times.push_back(int64_t(entry["atMs"].toDouble()));
  return times;
}

class CliIdentifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_env.env = {QStringLiteral("XDG_CACHE_HOME=") + m_dir.filePath(QStringLiteral("cache")),
                 QStringLiteral("XDG_STATE_HOME=") + m_dir.filePath(QStringLiteral("state")),
                 QStringLiteral("SONVELLE_INVENTORY_FILE=") + m_dir.filePath("cameras.json")};
  }
  CliResult Run(const QStringList& args) const { return RunCli(args, m_env); }
  void Add(const CamSimProcess& sim, size_t i, const char* name) const {
    const CliResult r =
        Run({"cameras", "add", QString::fromStdString(CameraOf(sim, i)), "--name", name});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  }

  PrivateRegistry m_registry;
  QTemporaryDir m_dir;
  CliRunOptions m_env;
};

TEST_F(CliIdentifyTest, EachCameraSaysItsNameInTurnAndGetsItsSlotBack) {
  CamSimProcess sims({"--count", "2"});
  ASSERT_TRUE(sims.Started()) << sims.Error();
  Add(sims, 0, "Lobby");
  Add(sims, 1, "Gate");
  const QString music = WriteFile(m_dir.path(), QStringLiteral("Chimes.mp3"), Music());
  CliResult r = Run({"upload", "--camera", "name:Lobby", "--slot", "5", music});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();

  r = Run({"identify", "name:Lobby", "name:Gate", "--gap", "0.5"});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // The music is back in Lobby's slot; Gate's held nothing of ours and keeps its name.
  EXPECT_EQ(ReadAll(sims.StorageDir(0) + "/05.mp3"), Music());
  const std::string gate = sims.StorageDir(1) + "/05.mp3";
  EXPECT_GT(Mp3LengthMs(QString::fromStdString(gate)), 500) << "no spoken name on Gate";
  EXPECT_TRUE(r.err.contains("slot 5 of Gate held nothing Sonvelle put there"))
      << r.err.constData();
  EXPECT_FALSE(r.err.contains("slot 5 of Lobby")) << r.err.constData();

  // In turn: Gate starts once Lobby's name has been said and the gap has passed. Lobby's
  // spoken name is as long as Gate's give or take the letters, so Gate's stands for it.
  const std::vector<int64_t> lobby = PlayTimes(sims, 0);
  const std::vector<int64_t> gateTimes = PlayTimes(sims, 1);
  ASSERT_EQ(lobby.size(), 1u);
  ASSERT_EQ(gateTimes.size(), 1u);
  EXPECT_GE(gateTimes[0] - lobby[0], 500 + Mp3LengthMs(QString::fromStdString(gate)) / 2);

  r = Run({"cameras", "show", "name:Lobby"});
  EXPECT_TRUE(r.out.contains("slot 5           Chimes.mp3 (0:03.0")) << r.out.constData();
}

TEST_F(CliIdentifyTest, ASlotWhoseMusicHasNoCopyIsSaidToBeLost) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  Add(sim, 0, "Hall");
  const QString music = WriteFile(m_dir.path(), QStringLiteral("Song.mp3"), Music());
  ASSERT_EQ(Run({"upload", "--camera", "name:Hall", "--slot", "2", music}).exitCode, 0);
  QDir(m_dir.filePath(QStringLiteral("state/sonvelle/card"))).removeRecursively();

  const CliResult r = Run({"identify", "name:Hall", "--slot", "2"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("slot 2 of Hall held 'Song.mp3', of which no copy is kept"))
      << r.err.constData();
  EXPECT_NE(ReadAll(sim.StorageDir() + "/02.mp3"), Music()) << "the name is what is there";
}

TEST_F(CliIdentifyTest, CopiesNoSlotHoldsGoOnceOldAndTheOthersStay) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  Add(sim, 0, "Hall");
  const QByteArray sounds[] = {Music(), Music() + Music(), Music() + Music() + Music()};
  const auto copyOf = [&](const QByteArray& bytes) {
    return m_dir.filePath(
        QStringLiteral("state/sonvelle/card/%1.mp3")
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())));
  };
  const auto upload = [&](int which, const char* slot) {
    const QString file =
        WriteFile(m_dir.path(), QStringLiteral("s%1.mp3").arg(which), sounds[which]);
    const CliResult r = Run({"upload", "--camera", "name:Hall", "--slot", slot, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  };
  const auto age = [&](const QByteArray& bytes) {
    QFile copy(copyOf(bytes));
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    ASSERT_TRUE(copy.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-7200),
                                 QFileDevice::FileModificationTime));
  };
  upload(0, "1");
  upload(1, "1");  // slot 1 no longer holds the first, whose copy is still young
  EXPECT_TRUE(QFile::exists(copyOf(sounds[0])));
  age(sounds[0]);
  age(sounds[1]);
  upload(2, "2");
  EXPECT_FALSE(QFile::exists(copyOf(sounds[0]))) << "an old copy no slot holds stayed";
  EXPECT_TRUE(QFile::exists(copyOf(sounds[1]))) << "slot 1 holds it, old or not";
  EXPECT_TRUE(QFile::exists(copyOf(sounds[2])));
  EXPECT_EQ(QFileInfo(copyOf(sounds[2])).dir().entryList(QDir::Files).size(), 2);
}

TEST_F(CliIdentifyTest, BadWordsAreUsageErrors) {
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{}, "name the cameras"},
      {{"name:A", "--gap", "61"}, "--gap takes seconds from 0 to 60"},
      {{"name:A", "--gap", "soon"}, "--gap takes seconds"},
      {{"name:A", "--slot", "6"}, "slot"},
      {{"mac:00:11"}, "MAC"},
  };
  for (const auto& c : cases) {
    const CliResult r = Run(QStringList{"identify"} + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args.join(u' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
  }
}

}  // namespace
}  // namespace cli_identify_test
