// SPDX-License-Identifier: MIT
// upload --prepare to cameras whose loudness offsets differ, with the real program, the real
// simulator, the real sound libraries and a private inventory: each camera is sent the file
// prepared for its own offset (a group's added), measured by an independent decoder, and the
// inventory keeps the loudness each was given.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/audio/SoundFiles.h"
#include "tests/cli/fleet/FleetRows.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"
#include "tests/support/PortHold.h"

namespace cli_offset_upload_test {
namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;

// Runs the real program against simulated cameras, with inventory and cache kept in a temporary
// folder of the test's own. The commands of a test share state through those files: what one run
// of cameras add or cameras set writes, a later upload or announce reads, so the set-up commands
// must come first. The tests then compare three views of a run: what the program printed, what
// lies in the simulator's storage folder, and what cameras show reports from the inventory.
class CliOffsetUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no command is started with
    // paths from a folder that could not be made.
    ASSERT_TRUE(m_dir.isValid());
    m_env.env = {QStringLiteral("XDG_CACHE_HOME=") + m_dir.filePath(QStringLiteral("cache")),
                 QStringLiteral("SONVELLE_INVENTORY_FILE=") + m_dir.filePath("cameras.json")};
  }
  CliResult Run(const QStringList& args) const { return RunCli(args, m_env); }
  // For set-up commands. The ASSERT leaves this helper and not the calling test, which goes on
  // with the failure recorded; the message carries the command line to tell which step it was.
  void MustRun(const QStringList& args) const {
    const CliResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << args.join(u' ').toStdString() << ": " << r.err.constData();
  }

  PrivateRegistry m_registry;
  QTemporaryDir m_dir;
  CliRunOptions m_env;
};

TEST_F(CliOffsetUploadTest, EachCameraGetsTheFilePreparedForItsOffset) {
  CamSimProcess sims({"--count", "4"});
  ASSERT_TRUE(sims.Started()) << sims.Error();
  // The index ties things together: names[i] is simulated camera i, and expected[i] below is its
  // loudness.
  const char* names[] = {"Plain", "Quiet", "Loud", "Twin"};
  for (size_t i = 0; i < 4; ++i)
    MustRun({"cameras", "add", QString::fromStdString(CameraOf(sims, i)), "--name", names[i]});
  MustRun({"cameras", "set", "name:Quiet", "--loudness-offset", "-6"});
  MustRun({"cameras", "group", "hall", "name:Loud", "name:Twin"});
  // The offset is set on the group and not on its members, so Loud and Twin can get +4 dB solely
  // through belonging to hall.
  MustRun({"cameras", "set", "group:hall", "--loudness-offset", "+4"});
  const std::string tone = m_dir.filePath(QStringLiteral("tone.wav")).toStdString();
  ASSERT_TRUE(audiotest::WriteSound(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                    audiotest::Signal::Music, 3.0, 44100, 1));

  const CliResult r = Run({"upload", "--prepare", "--group", "hall", "--camera", "name:Plain",
                           "--camera", "name:Quiet", "--slot", "1", QString::fromStdString(tone)});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // The usual -16 LUFS plus the offset: -16 + 0, -16 - 6 = -22, and -16 + 4 = -12 twice. The
  // closest two targets are 4 apart, so the tolerance of 1.0 cannot take one camera's file for
  // another's.
  const double expected[] = {-16, -22, -12, -12};
  std::vector<std::vector<uint8_t>> bodies;
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    // One request per camera: preparing three versions must not send a camera more than its own.
    EXPECT_EQ(sims.Status(i)["requests"].toObject()["upload"].toInt(), 1);
    const std::string sent = sims.StorageDir(i) + "/01.mp3";
    bodies.push_back(audiotest::ReadAll(sent));
    const audiotest::Mp3Facts facts = audiotest::DecodeIndependently(sent);
    ASSERT_TRUE(facts.decoded) << facts.error;
    EXPECT_NEAR(facts.lufs, expected[i], 1.0);
  }
  EXPECT_NE(bodies[0], bodies[1]);
  EXPECT_NE(bodies[0], bodies[2]);
  EXPECT_NE(bodies[1], bodies[2]);
  EXPECT_EQ(bodies[2], bodies[3]) << "one offset, one file";
  EXPECT_TRUE(r.err.contains("1 camera(s) with a loudness offset of -6 dB")) << r.err.constData();
  EXPECT_TRUE(r.err.contains("2 camera(s) with a loudness offset of +4 dB")) << r.err.constData();

  const CliResult quiet = Run({"cameras", "show", "name:Quiet"});
  EXPECT_TRUE(quiet.out.contains("slot 1           tone.wav (0:03.")) << quiet.out.constData();
  // The decimals are left open, since the inventory keeps a measured loudness: -22.0 and -22.4
  // both match.
  EXPECT_TRUE(quiet.out.contains(", -22.")) << quiet.out.constData();
}

TEST_F(CliOffsetUploadTest, AnAnnouncementIsSpokenOncePerOffset) {
  CamSimProcess sims({"--count", "3"});
  ASSERT_TRUE(sims.Started()) << sims.Error();
  const char* names[] = {"Plain", "Quiet", "Also"};
  for (size_t i = 0; i < 3; ++i)
    MustRun({"cameras", "add", QString::fromStdString(CameraOf(sims, i)), "--name", names[i]});
  MustRun({"cameras", "set", "name:Quiet", "--loudness-offset", "-6"});

  // The text follows a bare --, which ends the options. No slot is given, and the checks below
  // expect the announcement in slot 5.
  const CliResult r = Run({"announce", "--camera", "name:Plain", "--camera", "name:Quiet",
                           "--camera", "name:Also", "--", "The shop closes soon"});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.err.contains("for the cameras with a loudness offset of -6 dB"))
      << r.err.constData();
  std::vector<audiotest::Mp3Facts> facts;
  for (size_t i = 0; i < 3; ++i) {
    facts.push_back(audiotest::DecodeIndependently(sims.StorageDir(i) + "/05.mp3"));
    ASSERT_TRUE(facts.back().decoded) << names[i] << ": " << facts.back().error;
    EXPECT_EQ(sims.Status(i)["playing"].toString(), QStringLiteral("05.mp3")) << names[i];
  }
  // Measured against Plain's file and not a fixed figure: if Plain's comes out at -16.3, Quiet's
  // must lie within 1.0 of -22.3.
  EXPECT_NEAR(facts[1].lufs, facts[0].lufs - 6, 1.0);
  EXPECT_EQ(audiotest::ReadAll(sims.StorageDir(0) + "/05.mp3"),
            audiotest::ReadAll(sims.StorageDir(2) + "/05.mp3"));
  // Each camera's record names what it was sent.
  const CliResult quiet = Run({"cameras", "show", "name:Quiet"});
  const CliResult plain = Run({"cameras", "show", "name:Plain"});
  EXPECT_TRUE(quiet.out.contains(", -22.0 LUFS")) << quiet.out.constData();
  // Cuts the first 12 characters of slot 5's hash out of the cameras show text. The search for the
  // hash starts at the slot's own label, so that of an earlier slot is not taken; 7 is the length
  // of "sha256 " with its space.
  const auto hashOf = [](const QByteArray& shown) {
    const qsizetype at = shown.indexOf("slot 5 ");
    const qsizetype sha = shown.indexOf("sha256 ", at);
    return shown.mid(sha + 7, 12);
  };
  EXPECT_NE(hashOf(quiet.out), hashOf(plain.out)) << quiet.out.constData() << plain.out.constData();
}

// One camera given by its address, as the desktop's list or a script names it: the inventory
// knows it there, so its offset applies as for a camera named by name; one it does not know
// keeps the usual target.
TEST_F(CliOffsetUploadTest, OneCameraByItsAddressIsPreparedForItsOffset) {
  CamSimProcess sims({"--count", "2"});
  ASSERT_TRUE(sims.Started()) << sims.Error();
  MustRun({"cameras", "add", QString::fromStdString(CameraOf(sims, 0)), "--name", "Quiet"});
  MustRun({"cameras", "set", "name:Quiet", "--loudness-offset", "-6"});
  const std::string tone = m_dir.filePath(QStringLiteral("tone.wav")).toStdString();
  ASSERT_TRUE(audiotest::WriteSound(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                    audiotest::Signal::Music, 3.0, 44100, 1));
  // Both cases use an address. Camera 0 was added above and has an offset, camera 1 was never
  // added; said is whether the offset message must appear.
  const struct {
    const char* name;
    size_t camera;
    double lufs;
    bool said;
  } cases[] = {{"known at its address", 0, -22, true}, {"not in the inventory", 1, -16, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult r =
        Run({"upload", "--prepare", "--camera", QString::fromStdString(CameraOf(sims, c.camera)),
             "--slot", "1", QString::fromStdString(tone)});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const audiotest::Mp3Facts facts =
        audiotest::DecodeIndependently(sims.StorageDir(c.camera) + "/01.mp3");
    ASSERT_TRUE(facts.decoded) << facts.error;
    EXPECT_NEAR(facts.lufs, c.lufs, 1.0);
    // Comparing with said checks both ways: the message must be there for the known camera and
    // absent for the other.
    EXPECT_EQ(r.err.contains("1 camera(s) with a loudness offset of -6 dB"), c.said)
        << r.err.constData();
  }
  // Its record is kept as for a camera named by name: what the slot holds, then what plays.
  MustRun({"play", "--camera", QString::fromStdString(CameraOf(sims, 0)), "--slot", "1"});
  const CliResult shown = Run({"cameras", "show", "name:Quiet"});
  EXPECT_TRUE(shown.out.contains("slot 1           tone.wav (0:03.")) << shown.out.constData();
  EXPECT_TRUE(shown.out.contains("started          slot 1 at ")) << shown.out.constData();
}

// A camera that moved is found again by a search and sent the announcement there: the one made
// for its own offset, not the plain one the other camera takes.
TEST_F(CliOffsetUploadTest, ACameraThatMovedIsSentTheAnnouncementOfItsOffset) {
  const QString discovery =
      QStringLiteral("SONVELLE_DISCOVERY_PORT=%1").arg(sonvelle::test::FreeUdpPort());
  // Must come before the first Run: the discover inside the callback below reads m_env, and has to
  // search on the same port the simulated camera is given.
  m_env.env.append(discovery);
  // The callback saves the camera to the inventory and returns whether that worked. It uses EXPECT
  // because an ASSERT cannot be used in a function that returns a value.
  const auto moved = sonvelle::test::StartMovedCamera(
      {"--name", "Gate", "--mac", "02:53:56:00:05:02"}, {discovery.toStdString()}, [&] {
        const CliResult saved = Run({"discover", "--save"});
        EXPECT_EQ(saved.exitCode, 0) << saved.err.constData();
        return saved.exitCode == 0;
      });
  ASSERT_NE(moved.camera, nullptr);
  CamSimProcess plain;
  ASSERT_TRUE(plain.Started()) << plain.Error();
  MustRun({"cameras", "add", QString::fromStdString(CameraOf(plain)), "--name", "Plain"});
  MustRun({"cameras", "set", "name:Gate", "--loudness-offset", "-6"});

  const CliResult r =
      Run({"announce", "--camera", "name:Plain", "--camera", "name:Gate", "--", "The gate opens"});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // Shows that the camera was indeed found at another address; without this the loudness checks
  // could pass with no move noticed.
  EXPECT_TRUE(r.err.contains("moved")) << r.err.constData();
  const audiotest::Mp3Facts gate =
      audiotest::DecodeIndependently(moved.camera->StorageDir() + "/05.mp3");
  const audiotest::Mp3Facts usual = audiotest::DecodeIndependently(plain.StorageDir() + "/05.mp3");
  ASSERT_TRUE(gate.decoded && usual.decoded) << gate.error << usual.error;
  EXPECT_NEAR(gate.lufs, usual.lufs - 6, 1.0);
  EXPECT_EQ(moved.camera->Status()["playing"].toString().toStdString(), "05.mp3");
  // Its record names the file it was given at its new address.
  const CliResult shown = Run({"cameras", "show", "name:Gate"});
  EXPECT_TRUE(shown.out.contains(", -22.0 LUFS")) << shown.out.constData();
}

}  // namespace
}  // namespace cli_offset_upload_test
