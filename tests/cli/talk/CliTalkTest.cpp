// SPDX-License-Identifier: MIT
// sonvelle-cli talk against the simulator's stream cameras: a file prepared and stored as it
// was prepared; standard input as raw PCM and as WAV; cameras by inventory name and group, one
// without a talk track failing alone in the report; Ctrl-C ending a long sound and the
// microphone with a TEARDOWN; and the command line's mistakes said before anything is sent.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>

#include "audio/SoundLibrary.h"
#include "cli/running/TalkRun.h"
#include "tests/cli/options/Argv.h"
#include "tests/fleet/TalkSound.h"
#include "tests/support/CliRun.h"
#include "tests/support/StreamCamera.h"
#include "tests/support/WaitUntil.h"

namespace {

using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;
using sonvelle::test::StreamCamera;

constexpr char kPassword[] = "s3cret: with @/% and spaces";

class CliTalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_env.env = {
        QStringLiteral("XDG_CACHE_HOME=") + m_dir.path() + QStringLiteral("/cache"),
        QStringLiteral("SONVELLE_INVENTORY_FILE=") + m_dir.path() + QStringLiteral("/cameras.json"),
        QStringLiteral("SONVELLE_RTSP_USER=admin"),
        QStringLiteral("SONVELLE_RTSP_PASSWORD=") + QString::fromLatin1(kPassword)};
  }
  static std::vector<std::string> CameraPassword() {
    return {std::string("SONVELLE_CAMSIM_PASSWORD=") + kPassword};
  }
  QString Path(const QString& name) const { return m_dir.filePath(name); }
  // Adds a stream camera to the test's inventory, with a credentials file of its own.
  void AddCamera(const QString& name, const std::string& url, const QString& group = {}) {
    const std::string credentials =
        sonvelle::test::WriteCredentials(m_dir.path().toStdString(), name.toStdString() + ".cred",
                                         std::string("admin:") + kPassword, 0600);
    QStringList args{"cameras",
                     "add",
                     "--rtsp",
                     QString::fromStdString(url),
                     "--name",
                     name,
                     "--credentials-file",
                     QString::fromStdString(credentials)};
    const CliResult added = RunCli(args, m_env);
    ASSERT_EQ(added.exitCode, 0) << added.err.constData();
    if (group.isEmpty()) return;
    const CliResult grouped =
        RunCli({"cameras", "group", group, QStringLiteral("name:") + name}, m_env);
    ASSERT_EQ(grouped.exitCode, 0) << grouped.err.constData();
  }
  // Each JSON line of the output, by its camera.
  static std::map<QString, QJsonObject> Rows(const QByteArray& out) {
    std::map<QString, QJsonObject> rows;
    for (const QByteArray& line : out.split('\n')) {
      if (line.trimmed().isEmpty()) continue;
      const QJsonObject row = QJsonDocument::fromJson(line).object();
      rows[row["camera"].toString()] = row;
    }
    return rows;
  }

  QTemporaryDir m_dir;
  CliRunOptions m_env;
};

// The PCM the sound library prepares from the file, as the talk sends it.
std::vector<int16_t> Prepared(const QString& file, int* rate) {
  audio::PcmOptions options;
  audio::PcmResult pcm;
  const std::string in = file.toStdString();
  sonvelle_prepare_pcm(&in, &options, &pcm);
  *rate = pcm.rate;
  return pcm.ok ? pcm.samples : std::vector<int16_t>();
}

TEST_F(CliTalkTest, AFileIsPreparedAndEveryCameraStoresWhatWasPrepared) {
  StreamCamera cameras({"--count", "2"}, CameraPassword());
  ASSERT_TRUE(cameras.Started()) << cameras.Process().Error();
  const QString song = Path(QStringLiteral("tones.wav"));
  ASSERT_TRUE(
      sonvelle::test::WriteWav(song.toStdString(), sonvelle::test::ToneSamples(16000, 2.0), 16000));
  const CliResult r = RunCli({"talk", QString::fromStdString(cameras.Url(0)),
                              QString::fromStdString(cameras.Url(1)), song, "--json"},
                             m_env);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  const auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out.constData();
  int rate = 0;
  const std::vector<int16_t> prepared = Prepared(song, &rate);
  ASSERT_FALSE(prepared.empty());
  ASSERT_EQ(rate % 8000, 0) << "a prepared rate the judge cannot take to 8 kHz";
  const std::vector<int16_t> expected = sonvelle::test::Decimated(prepared, rate / 8000);
  for (size_t i = 0; i < cameras.Count(); ++i) {
    SCOPED_TRACE(i);
    const QJsonObject& row = rows.at(QString::fromStdString(cameras.Url(i)));
    EXPECT_EQ(row["reached"].toString(), QStringLiteral("live"));
    EXPECT_EQ(row["format"].toString(), QStringLiteral("PCMU/8000"));
    EXPECT_EQ(row["status"].toInt(), 200);
    EXPECT_TRUE(row["error"].isNull());
    EXPECT_NEAR(row["soundMs"].toDouble(), 2000.0, 20.0);
    const std::vector<int> sessions = cameras.Sessions(i);
    ASSERT_EQ(sessions.size(), 1u);
    const std::vector<int16_t> got = cameras.Sound(i, sessions[0]);
    EXPECT_NEAR(double(got.size()), double(expected.size()), 160.0);
    EXPECT_GT(sonvelle::test::BestCorrelation(expected, got, 400), 0.99);
  }
  EXPECT_TRUE(r.err.contains("2 stream camera(s): 2 talked live, 0 failed")) << r.err.constData();
  // The password came from the environment and went nowhere it could be read back.
  EXPECT_FALSE(r.out.contains("s3cret"));
  EXPECT_FALSE(r.err.contains("s3cret"));
}

struct InputCase {
  const char* what;
  bool wav;
  QStringList options;
  const char* transport;  // how SETUP asked for the sound to travel
};

TEST_F(CliTalkTest, StandardInputIsSentAsItCame) {
  const InputCase cases[] = {
      {"raw PCM at the rate given", false, {"--rate", "8000"}, "RTP/AVP/TCP;unicast;interleaved="},
      {"a WAV, whose header says its rate", true, {}, "RTP/AVP/TCP;unicast;interleaved="},
      {"over UDP", false, {"--rate", "8000", "--transport", "udp"}, "RTP/AVP;unicast;client_port="},
  };
  const std::vector<int16_t> sent = sonvelle::test::ToneSamples(8000, 1.0);
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.what);
    StreamCamera camera({}, CameraPassword());
    ASSERT_TRUE(camera.Started()) << camera.Process().Error();
    CliRunOptions run = m_env;
    if (c.wav) {
      const QString wav = Path(QStringLiteral("in.wav"));
      ASSERT_TRUE(sonvelle::test::WriteWav(wav.toStdString(), sent, 8000));
      QFile file(wav);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      run.input = file.readAll();
    } else {
      run.input = QByteArray(reinterpret_cast<const char*>(sent.data()),
                             qsizetype(sent.size() * sizeof(int16_t)));
    }
    const CliResult r =
        RunCli(QStringList{"talk", QString::fromStdString(camera.Url()), "-"} + c.options, run);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith(QByteArray::fromStdString(camera.Url()) +
                                 ": talked live, PCMU/8000, 1.0 s\n"))
        << r.out.constData();
    const std::vector<int16_t> got = camera.Sound(0, camera.Sessions(0).at(0));
    EXPECT_NEAR(double(got.size()), double(sent.size()), 160.0);
    EXPECT_GT(sonvelle::test::BestCorrelation(sent, got, 400), 0.99);
    bool setup = false;
    for (const sonvelle::test::StoredRtspRequest& request : camera.Requests()) {
      if (request.method != "SETUP" || request.status != 200) continue;
      setup = true;
      EXPECT_EQ(request.Header("Transport").rfind(c.transport, 0), 0u)
          << request.Header("Transport");
    }
    EXPECT_TRUE(setup);
  }
}

TEST_F(CliTalkTest, CamerasByNameAndGroupAndOneWithoutTalkTrackFailsAlone) {
  StreamCamera good({}, CameraPassword());
  StreamCamera mute({"--rtsp-no-talk"}, CameraPassword());
  ASSERT_TRUE(good.Started()) << good.Process().Error();
  ASSERT_TRUE(mute.Started()) << mute.Process().Error();
  AddCamera(QStringLiteral("Hall"), good.Url(), QStringLiteral("floor"));
  AddCamera(QStringLiteral("Cellar"), mute.Url(), QStringLiteral("floor"));
  const QString sound = Path(QStringLiteral("tones.wav"));
  ASSERT_TRUE(
      sonvelle::test::WriteWav(sound.toStdString(), sonvelle::test::ToneSamples(8000, 1.0), 8000));
  const CliResult till =
      RunCli({"cameras", "add", "127.0.0.1:9", "--name", "Till", "--group", "floor"}, m_env);
  ASSERT_EQ(till.exitCode, 0) << till.err.constData();
  CliRunOptions run = m_env;
  run.env << QStringLiteral("SONVELLE_RTSP_USER") << QStringLiteral("SONVELLE_RTSP_PASSWORD");
  const CliResult r = RunCli({"talk", "group:floor", "Hall", "Till", "Nowhere", sound}, run);
  EXPECT_EQ(r.exitCode, 1) << r.err.constData();
  EXPECT_TRUE(r.out.contains("Hall: talked live, PCMU/8000, 1.0 s\n")) << r.out.constData();
  EXPECT_TRUE(r.out.contains("Cellar: failed live: no talk track (551)\n")) << r.out.constData();
  EXPECT_EQ(r.out.count("Hall:"), 1) << "a camera named twice is talked to once";
  // A slot camera named alone is told apart; one of the group is left to the slot commands.
  EXPECT_EQ(r.err.count("Till is a slot camera: use upload and play, or announce"), 1)
      << r.err.constData();
  EXPECT_TRUE(r.err.contains("Nowhere: no camera named 'Nowhere' in the inventory"))
      << r.err.constData();
  EXPECT_TRUE(r.err.contains("2 stream camera(s): 1 talked live, 1 failed")) << r.err.constData();
  EXPECT_EQ(good.Sessions(0).size(), 1u);
  EXPECT_TRUE(mute.Sessions(0).empty());
  // Each camera keeps how its talk went, as the other commands keep their results.
  QFile inventory(Path(QStringLiteral("cameras.json")));
  ASSERT_TRUE(inventory.open(QIODevice::ReadOnly));
  const QByteArray kept = inventory.readAll();
  EXPECT_TRUE(kept.contains(" talk ok\"")) << kept.constData();
  EXPECT_TRUE(kept.contains(" talk failed: no talk track (551)\"")) << kept.constData();
}

// Starts the CLI, waits until the camera has some of the sound, and sends SIGINT.
struct Interrupted {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

Interrupted TalkUntilSigint(const QStringList& args, const CliRunOptions& env,
                            StreamCamera& camera) {
  Interrupted result;
  QProcess cli;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& change : env.env) {
    const qsizetype equals = change.indexOf(u'=');
    environment.insert(change.left(equals), change.mid(equals + 1));
  }
  cli.setProcessEnvironment(environment);
  cli.start(QString::fromStdString(sonvelle::test::BinPath("sonvelle-cli")), args);
  if (!cli.waitForStarted(10000)) return result;
  const bool arrived = sonvelle::test::WaitUntil(
      [&] {
        const std::vector<int> sessions = camera.Sessions(0);
        return !sessions.empty() && camera.Packets(0, sessions.back()).size() >= 25;
      },
      // Preparing the sound first takes long under a sanitizer on two cores.
      60000);
  ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
  if (!cli.waitForFinished(20000)) {
    cli.kill();
    cli.waitForFinished();
    return result;
  }
  result.exitCode = arrived && cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
  result.out = cli.readAllStandardOutput();
  result.err = cli.readAllStandardError();
  return result;
}

TEST_F(CliTalkTest, CtrlCEndsALongSoundWithATeardown) {
  StreamCamera camera({}, CameraPassword());
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  const QString sound = Path(QStringLiteral("long.wav"));
  ASSERT_TRUE(
      sonvelle::test::WriteWav(sound.toStdString(), sonvelle::test::ToneSamples(8000, 20.0), 8000));
  const Interrupted r =
      TalkUntilSigint({"talk", QString::fromStdString(camera.Url()), sound}, m_env, camera);
  EXPECT_EQ(r.exitCode, 130) << r.err.constData();
  EXPECT_TRUE(r.out.contains(": stopped by SIGINT after ")) << r.out.constData();
  EXPECT_TRUE(r.err.contains("0 talked live, 0 failed, 1 stopped by SIGINT")) << r.err.constData();
  ASSERT_FALSE(camera.Requests().empty());
  EXPECT_EQ(camera.Requests().back().method, "TEARDOWN");
  EXPECT_LT(camera.Packets(0, camera.Sessions(0).back()).size(), 1000u);
}

TEST_F(CliTalkTest, TheMicrophoneIsPagedUntilCtrlC) {
  StreamCamera camera({"--rtsp-codec", "pcma"}, CameraPassword());
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  CliRunOptions run = m_env;
  run.env << QStringLiteral(
      "SONVELLE_MIC_PIPELINE=audiotestsrc is-live=true wave=sine freq=440 volume=0.5");
  const Interrupted r =
      TalkUntilSigint({"talk", QString::fromStdString(camera.Url()), "--mic"}, run, camera);
  EXPECT_EQ(r.exitCode, 130) << r.err.constData();
  EXPECT_TRUE(r.out.contains(": stopped by SIGINT after ")) << r.out.constData();
  EXPECT_TRUE(r.out.contains("PCMA/8000")) << r.out.constData();
  EXPECT_EQ(camera.Requests().back().method, "TEARDOWN");
  // The tone arrived: loud, and not the silence of a source that never started.
  const std::vector<int16_t> got = camera.Sound(0, camera.Sessions(0).back());
  ASSERT_GE(got.size(), 25u * 160u);  // the packets waited for
  double energy = 0;
  for (const int16_t s : got) energy += double(s) * s;
  EXPECT_GT(std::sqrt(energy / double(got.size())), 3000.0);
}

struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  const char* error;  // what the message holds
};

TEST(CliTalkOptionsTest, MistakesAreSaidBeforeAnythingIsSent) {
  const UsageCase cases[] = {
      {"no sound", {"talk", "Hall"}, "give the cameras and the sound"},
      {"no camera", {"talk", "--mic"}, "name the cameras"},
      {"a password",
       {"talk", "--password=x", "Hall", "a.wav"},
       "never taken from the command line"},
      {"a transport of no kind", {"talk", "--transport", "sctp", "Hall", "a.wav"}, "tcp or udp"},
      {"raw rate for a file", {"talk", "--rate", "8000", "Hall", "a.wav"}, "standard input"},
      {"a rate out of range", {"talk", "--rate", "100", "Hall", "-"}, "from 8000 to 96000"},
      {"three channels", {"talk", "--channels", "3", "Hall", "-"}, "1 or 2"},
      {"a time limit of 0", {"talk", "--time-limit", "0", "Hall", "a.wav"}, "from 1 to 300"},
      {"an unknown option", {"talk", "--slot", "2", "Hall", "a.wav"}, "unknown option '--slot'"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.what);
    Argv argv(c.args);
    TalkOptions o;
    QString error;
    EXPECT_FALSE(ParseTalkOptions(argv.Count(), argv.Values(), &o, &error));
    EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1String("x\"")));
  }
}

TEST(CliTalkOptionsTest, WhatIsGivenIsWhatRuns) {
  Argv argv({"talk", "name:Hall", "--group", "floor", "--transport=udp", "--time-limit", "9",
             "--loudness", "-20", "rtsp://192.0.2.9/s", "-", "--rate", "22050", "--channels", "2",
             "--json"});
  TalkOptions o;
  QString error;
  ASSERT_TRUE(ParseTalkOptions(argv.Count(), argv.Values(), &o, &error)) << error.toStdString();
  EXPECT_EQ(o.references, (QStringList{"group:floor", "name:Hall", "rtsp://192.0.2.9/s"}));
  EXPECT_EQ(o.file, QStringLiteral("-"));
  EXPECT_EQ(o.transport, talk::Transport::Udp);
  EXPECT_EQ(o.requestMs, 9000);
  EXPECT_EQ(o.prepare.loudnessLufs, -20.0);
  EXPECT_EQ(o.rawRate, 22050);
  EXPECT_EQ(o.rawChannels, 2);
  EXPECT_TRUE(o.json);
  EXPECT_FALSE(o.mic);
}

}  // namespace
