// SPDX-License-Identifier: MIT
// sonvelle-cli prepare and upload --prepare: the file made decodes (checked by libmpg123 and
// libebur128 directly, not by the code under test) with the facts the JSON states; a bad
// input names itself and leaves nothing; Ctrl-C leaves no file; a WAV reaches two simulated
// cameras as one byte-identical camera-ready file, and a ready MP3 goes byte for byte; without
// the sound library only preparing fails.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "audio/CameraReady.h"
#include "tests/audio/SoundFiles.h"
#include "tests/cli/fleet/FleetRows.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"
#include "tests/support/WaitUntil.h"

namespace {

using audiotest::DecodeIndependently;
using audiotest::Signal;
using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Gives each test a temporary folder that holds its inputs, its outputs and the program's cache.
// Because the cache starts empty, the first preparation of a sound in a test is really made, and a
// later one in the same test can be served from it. Tests write a sound with Wav, run the program
// on it, then judge the result by its bytes, by the independent decoder and by what Entries still
// lists.
class CliPrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_env.env = {QStringLiteral("XDG_CACHE_HOME=") + m_dir.path() + QStringLiteral("/cache")};
  }
  // Only builds the name; nothing is created, so it serves for outputs and for inputs meant to be
  // missing.
  std::string Path(const char* name) const { return (m_dir.path() + u'/' + name).toStdString(); }
  // Writes a 16-bit PCM WAV and returns its path. A failed write is recorded with EXPECT, since an
  // ASSERT cannot leave a function that returns a value, so the caller still gets the path.
  std::string Wav(const char* name, double seconds, int rate, int channels,
                  Signal signal = Signal::Music) const {
    const std::string path = Path(name);
    EXPECT_TRUE(audiotest::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, signal, seconds, rate,
                                      channels));
    return path;
  }
  // The files in the folder, hidden ones (a temporary output) included.
  QStringList Entries() const {
    // Folders are left out, so the cache folder beside the sounds does not count as a leftover.
    // Sorting by name keeps comparisons with a fixed list stable.
    return QDir(m_dir.path())
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  PrivateRegistry m_registry;
  QTemporaryDir m_dir;
  CliRunOptions m_env;
};

// One set of options and the facts the file made with them must have. The name also becomes the
// output's file name, so it must be unique among the cases.
struct MadeCase {
  const char* name;
  QStringList options;
  int rate, channels;
  double lufs;
};

TEST_F(CliPrepareTest, TheFileMadeDecodesWithTheFactsTheJsonStates) {
  // 48000 Hz stereo on purpose: the defaults must then change both the rate and the channels to
  // reach 44100 Hz mono.
  const std::string in = Wav("in.wav", 3.0, 48000, 2);
  // The output of the "defaults" case is read again after the loop, as the reference for the
  // cached copy.
  const MadeCase cases[] = {
      {"defaults", {}, 44100, 1, -16.0},
      {"rate and stereo", {"--rate", "48000", "--stereo"}, 48000, 2, -16.0},
      {"quieter", {"--loudness", "-23", "--rate", "32000"}, 32000, 1, -23.0},
  };
  for (const MadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Path(c.name) + ".mp3";
    const CliResult r = RunCli(QStringList{"prepare", "--json"} + c.options +
                                   QStringList{Q(in), QStringLiteral("-o"), Q(out)},
                               m_env);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QJsonParseError parse{};
    const QJsonObject json = QJsonDocument::fromJson(r.out.trimmed(), &parse).object();
    ASSERT_EQ(parse.error, QJsonParseError::NoError) << r.out.constData();
    const QJsonObject found = json["found"].toObject();
    const QJsonObject made = json["made"].toObject();
    const QJsonObject loudness = json["loudness"].toObject();
    EXPECT_EQ(json["input"].toString(), Q(in));
    EXPECT_EQ(found["rate"].toInt(), 48000);
    EXPECT_EQ(found["channels"].toInt(), 2);
    EXPECT_NEAR(found["seconds"].toDouble(), 3.0, 0.01);
    EXPECT_TRUE(found["format"].toString().startsWith("WAV"))
        << found["format"].toString().toStdString();
    EXPECT_EQ(made["rate"].toInt(), c.rate);
    EXPECT_EQ(made["channels"].toInt(), c.channels);
    EXPECT_EQ(made["bytes"].toInteger(), static_cast<qint64>(audiotest::ReadAll(out).size()));
    // The three cases ask for different results from one input, so none may be answered with the
    // cached file of another.
    EXPECT_FALSE(json["notes"].toObject()["cached"].toBool());

    const audiotest::Mp3Facts facts = DecodeIndependently(out);
    ASSERT_TRUE(facts.decoded) << facts.error;
    EXPECT_EQ(facts.rate, c.rate);
    EXPECT_EQ(facts.channels, c.channels);
    EXPECT_NEAR(facts.lufs, c.lufs, 1.0);
    // Tighter than the check against the target: the file may miss its target by up to 1.0, but
    // the loudness the JSON states must be within 0.5 of what the decoder measures in it.
    EXPECT_NEAR(loudness["after"].toDouble(), facts.lufs, 0.5);
    // Measured on the decoded MP3, so a peak that the encoding itself raised counts too.
    EXPECT_LE(facts.truePeakDb, -0.9);
    EXPECT_TRUE(audio::CheckCameraReady(out).ready) << audio::CheckCameraReady(out).why;
  }
  // The same sound again comes from the cache, byte for byte.
  const CliResult again = RunCli({"prepare", "--json", Q(in), "-o", Q(Path("again.mp3"))}, m_env);
  ASSERT_EQ(again.exitCode, 0) << again.err.constData();
  EXPECT_TRUE(QJsonDocument::fromJson(again.out)["notes"]["cached"].toBool())
      << again.out.constData();
  EXPECT_EQ(audiotest::ReadAll(Path("again.mp3")), audiotest::ReadAll(Path("defaults") + ".mp3"));
}

TEST_F(CliPrepareTest, TheHumanReportSaysWhatWasFoundAndMade) {
  const std::string in = Wav("tone.wav", 2.0, 44100, 1, Signal::Tone);
  const CliResult r = RunCli({"prepare", Q(in), "-o", Q(Path("tone.mp3"))}, m_env);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  const QString out = QString::fromUtf8(r.out);
  EXPECT_TRUE(out.startsWith(QStringLiteral("found: '%1': WAV").arg(Q(in)))) << r.out.constData();
  EXPECT_TRUE(out.contains(QStringLiteral("44100 Hz, mono, 0:02, ")));
  // The leading line break pins "made:" to the start of a line, right where the report on the
  // input has ended.
  EXPECT_TRUE(out.contains(
      QStringLiteral("\nmade: '%1': MPEG-1 Layer III, 44100 Hz, mono, ").arg(Q(Path("tone.mp3")))));
  EXPECT_TRUE(out.contains(QStringLiteral(" bytes\nloudness: "))) << r.out.constData();
  // A camera-ready MP3 is used as it is, and the report says so.
  const CliResult ready =
      RunCli({"prepare", Q(Path("tone.mp3")), "-o", Q(Path("copy.mp3"))}, m_env);
  ASSERT_EQ(ready.exitCode, 0) << ready.err.constData();
  EXPECT_TRUE(ready.out.contains("notes: already camera-ready, used as is\n"))
      << ready.out.constData();
  EXPECT_EQ(audiotest::ReadAll(Path("copy.mp3")), audiotest::ReadAll(Path("tone.mp3")));
}

TEST_F(CliPrepareTest, ABadInputIsNamedWithWhatWasFoundAndLeavesNothing) {
  // The name says WAV and the content is plain text, so the refusal has to come from reading the
  // file and not from its extension.
  QFile text(Q(Path("notes.wav")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some words, no sound\n");
  text.close();
  const struct {
    const char* input;
    const char* says;
  } cases[] = {{"notes.wav", "is not a sound file"}, {"missing.wav", "missing.wav"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const CliResult r = RunCli({"prepare", Q(Path(c.input)), "-o", Q(Path("out.mp3"))}, m_env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("sonvelle-cli prepare: ")) << r.err.constData();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
    EXPECT_TRUE(r.err.contains(c.input)) << r.err.constData();
    // Hidden files are listed too, so a temporary output left behind would show here. keep.wav is
    // written after the loop for this reason: it would break the match.
    EXPECT_EQ(Entries(), QStringList{"notes.wav"});
  }
  // Out over in would lose the input: a usage error, and the input is untouched.
  const std::string in = Wav("keep.wav", 1.0, 44100, 1);
  const std::vector<uint8_t> before = audiotest::ReadAll(in);
  const CliResult same = RunCli({"prepare", Q(in), "-o", Q(in)}, m_env);
  // 2 marks a usage error, as against 1 above for an input that could not be prepared.
  EXPECT_EQ(same.exitCode, 2);
  EXPECT_TRUE(same.err.contains("is the input itself")) << same.err.constData();
  EXPECT_EQ(audiotest::ReadAll(in), before);
}

// The program opens the sound library only to prepare: a copy of it beside the finder library
// alone still does everything else, and prepare says which library it could not open.
TEST_F(CliPrepareTest, WithoutTheSoundLibraryOnlyPreparingFailsAndSaysWhy) {
  const QDir bin(QStringLiteral(SONVELLE_TEST_BIN_DIR));
  QDirIterator found(bin.filePath(QStringLiteral("../lib")),
                     {QStringLiteral("libsonvelle_finder.so")}, QDir::Files,
                     QDirIterator::Subdirectories);
  ASSERT_TRUE(found.hasNext()) << "no finder library under " << bin.path().toStdString();
  const QString finder = found.next();
  const QString copy = m_dir.filePath(QStringLiteral("bin/sonvelle-cli"));
  // Keeps the library at the same place relative to the program. A library at ../lib/x seen from
  // the build's bin folder lands at bin/../lib/x in the temporary folder, so a lookup relative to
  // the program finds the copy.
  const QString finderCopy = m_dir.filePath(QStringLiteral("bin/") + bin.relativeFilePath(finder));
  // QFile::copy creates no folders, so both must exist before the copies are made.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(finderCopy).path()));
  ASSERT_TRUE(QFile::copy(bin.filePath(QStringLiteral("sonvelle-cli")), copy));
  ASSERT_TRUE(QFile::copy(finder, finderCopy));
  // Starts the copied program by its full path and returns its exit code and error output. It
  // inherits the test's environment and does not get m_env.
  const auto run = [&](const QStringList& args) {
    QProcess process;
    process.start(copy, args);
    EXPECT_TRUE(process.waitForFinished(30000));
    return std::pair{process.exitCode(), process.readAllStandardError()};
  };

  // Proves that the copy starts and finds the finder library; otherwise the failure of prepare
  // below could have that cause instead.
  EXPECT_EQ(run({QStringLiteral("list"), QStringLiteral("--help")}).first, 0);
  const std::string out = Path("out.mp3");
  const auto [code, err] = run(
      {QStringLiteral("prepare"), Q(Wav("in.wav", 1.0, 44100, 1)), QStringLiteral("-o"), Q(out)});
  EXPECT_EQ(code, 1);
  // The text stops at the bracket because the reason inside it comes from the system and may
  // differ.
  EXPECT_TRUE(err.contains("the sound library libsonvelle_audio.so could not be opened ("))
      << err.constData();
  EXPECT_FALSE(QFile::exists(Q(out)));
}

TEST_F(CliPrepareTest, CtrlCStopsItAndLeavesNoFile) {
  // Long enough that the encoder is still at work when the signal comes.
  const std::string in = Wav("long.wav", 180.0, 48000, 2, Signal::Noise);
  // Started by hand and not through RunCli, which returns a result once the program has ended: the
  // signal needs the process id while it still runs.
  QProcess cli;
  // Starts from the system's environment and changes one variable, because setProcessEnvironment
  // replaces the whole set.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.path() + QStringLiteral("/cache"));
  cli.setProcessEnvironment(env);
  cli.start(Q(sonvelle::test::BinPath("sonvelle-cli")),
            {"prepare", Q(in), "-o", Q(Path("long.mp3"))});
  ASSERT_TRUE(cli.waitForStarted(10000));
  // Once its temporary output exists, the preparation is under way.
  ASSERT_TRUE(sonvelle::test::WaitUntil([&] { return Entries().size() > 1; }, 30000))
      << "no output was ever started";
  ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
  ASSERT_TRUE(cli.waitForFinished(30000));
  // 130 is 128 plus 2, the number of SIGINT: the program ends by itself with the shell's usual
  // code. The error output is read here only if the check fails, so after a pass the next line
  // still finds all of it.
  EXPECT_EQ(cli.exitCode(), 130) << cli.readAllStandardError().constData();
  EXPECT_TRUE(cli.readAllStandardError().contains("stopped by SIGINT; '"));
  EXPECT_EQ(Entries(), QStringList{"long.wav"});
}

TEST_F(CliPrepareTest, UploadPrepareSendsOneCameraReadyFileToEveryCameraAndAReadyOneAsItIs) {
  CamSimProcess sim({"--count", "2"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string wav = Wav("bell.wav", 2.0, 48000, 2);
  const CliResult r = RunCli({"upload", "--prepare", "--camera", Q(CameraOf(sim, 0)), "--camera",
                              Q(CameraOf(sim, 1)), "--json", "--slot", "2", Q(wav)},
                             m_env);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.err.contains(QByteArray("sonvelle-cli upload: prepared '") + wav.c_str() + "' ("))
      << r.err.constData();
  const std::string first = sim.StorageDir(0) + "/02.mp3";
  const std::string second = sim.StorageDir(1) + "/02.mp3";
  // Checked before the comparison, since two empty results would be equal as well.
  ASSERT_FALSE(audiotest::ReadAll(first).empty());
  EXPECT_EQ(audiotest::ReadAll(first), audiotest::ReadAll(second));
  EXPECT_TRUE(audio::CheckCameraReady(first).ready) << audio::CheckCameraReady(first).why;
  const audiotest::Mp3Facts facts = DecodeIndependently(first);
  ASSERT_TRUE(facts.decoded) << facts.error;
  // Frames over rate gives seconds. MPEG-1 Layer III comes in whole frames of 1152 samples, about
  // 26 ms at 44100 Hz, so the length cannot match 2.0 exactly.
  EXPECT_NEAR(static_cast<double>(facts.frames) / facts.rate, 2.0, 0.1);
  // The JSON rows name the file as the user gave it, not the prepared copy.
  for (const auto& [camera, row] : RowsByCamera(r.out))
    EXPECT_EQ(row["status"].toInt(), 200) << camera;

  // A camera-ready MP3 is sent byte for byte, and nothing is said about preparing it.
  const std::string ready = Path("ready.mp3");
  // -20 and not the usual -16, so a second preparation that moved the file to the usual loudness
  // would change its bytes and be caught below.
  ASSERT_EQ(RunCli({"prepare", "--loudness", "-20", Q(wav), "-o", Q(ready)}, m_env).exitCode, 0);
  const CliResult again = RunCli({"upload", "--prepare", "--camera", Q(CameraOf(sim, 0)),
                                  "--camera", Q(CameraOf(sim, 1)), "--slot", "3", Q(ready)},
                                 m_env);
  ASSERT_EQ(again.exitCode, 0) << again.err.constData();
  // The first upload did print "prepared", so its absence here tells the two paths apart.
  EXPECT_FALSE(again.err.contains("prepared")) << again.err.constData();
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(audiotest::ReadAll(sim.StorageDir(i) + "/03.mp3"), audiotest::ReadAll(ready));
}

TEST_F(CliPrepareTest, UploadPrepareOfABadFileSendsNothing) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  QFile text(Q(Path("words.wav")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a sound at all\n");
  text.close();
  const CliResult r = RunCli(
      {"upload", "--prepare", "--camera", Q(CameraOf(sim)), "--slot", "1", Q(Path("words.wav"))},
      m_env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("cannot prepare '" + QByteArray(Path("words.wav").c_str()) + "'"))
      << r.err.constData();
  EXPECT_TRUE(r.err.contains("(nothing was sent)")) << r.err.constData();
  // The simulator's own count confirms the message: the file is prepared before a camera is sent
  // anything, so a failure there costs no upload.
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 0);
}

}  // namespace
