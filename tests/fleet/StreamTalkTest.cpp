// SPDX-License-Identifier: MIT
// The fleet's part for stream cameras against the simulator's: one sound to cameras of two
// formats, stored as it was sent; a camera that cannot be talked to failing alone, each with
// its own text; a cancel giving every session its TEARDOWN.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

#include "fleet/StreamTalk.h"
#include "talk/MemoryPcmSource.h"
#include "tests/fleet/TalkSound.h"
#include "tests/support/StreamCamera.h"
#include "tests/support/WaitUntil.h"

namespace {

using sonvelle::test::StreamCamera;

// Holds characters that mean something in a URL or in a user:password line, a colon among them, so
// the tests also show that the password reaches the camera unchanged.
constexpr char kPassword[] = "p:a@s/s% word";

// The observer's calls all have default bodies, so nothing needs overriding where only the rows
// matter.
class Quiet : public talk::TalkObserver {};

// Credentials for the simulated cameras: theirs, from the environment it is started with.
std::vector<std::string> CameraPassword() {
  return {std::string("SONVELLE_CAMSIM_PASSWORD=") + kPassword};
}

TEST(StreamTalkTest, EveryCameraStoresTheSoundInItsOwnFormat) {
  QTemporaryDir folder;
  // One process with two cameras that take PCMU, and below it another process whose camera takes
  // PCMA, so a single talk has to serve both formats.
  StreamCamera pcmu({"--count", "2"}, CameraPassword());
  StreamCamera pcma({"--rtsp-codec", "pcma"}, CameraPassword());
  ASSERT_TRUE(pcmu.Started()) << pcmu.Process().Error();
  ASSERT_TRUE(pcma.Started()) << pcma.Process().Error();
  // The mode lets only the owner read the file; the failing cases below show that 0644 is refused.
  const std::string file = sonvelle::test::WriteCredentials(
      folder.path().toStdString(), "cam.cred", std::string("admin:") + kPassword, 0600);
  const QString credentials = QString::fromStdString(file);
  StreamTalkPlan plan;
  // Each camera is given as name, MAC, URL and credentials file. The three differ in which of the
  // first two are filled, for the checks on the rows further down.
  plan.cameras = {{"Hall-1", "", QString::fromStdString(pcmu.Url(0)), credentials},
                  {"Hall-2", "00:11:22:33:44:55", QString::fromStdString(pcmu.Url(1)), credentials},
                  {"", "", QString::fromStdString(pcma.Url(0)), credentials}};
  // One second at 8000 Hz is 8000 samples, which gives the 8000 bytes and the "1.0 s" expected in
  // each row.
  const std::vector<int16_t> sent = sonvelle::test::ToneSamples(8000, 1.0);
  talk::MemoryPcmSource sound(sent, 8000, 1);
  StreamTalk talk(plan);
  Quiet quiet;
  const std::vector<CameraOutcome> rows = talk.Run(sound, quiet);

  ASSERT_EQ(rows.size(), 3u);
  // In the order of plan.cameras, since a row's index is its camera's place in the plan.
  const char* formats[] = {"PCMU/8000", "PCMU/8000", "PCMA/8000"};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].index, int(i));
    EXPECT_EQ(rows[i].end, CameraOutcome::End::Succeeded) << rows[i].error.toStdString();
    EXPECT_EQ(rows[i].detail.toStdString(), std::string("talked live, ") + formats[i] + ", 1.0 s");
    EXPECT_TRUE(rows[i].error.isEmpty());
    EXPECT_EQ(rows[i].status, 200);
    EXPECT_EQ(rows[i].bytes, 8000u);  // one byte a sample in G.711
    EXPECT_EQ(rows[i].camera.host, QStringLiteral("127.0.0.1"));
  }
  EXPECT_EQ(rows[0].name, QStringLiteral("Hall-1"));
  EXPECT_EQ(rows[1].mac, QStringLiteral("00:11:22:33:44:55"));
  EXPECT_EQ(rows[2].name, QString::fromStdString(pcma.Url(0)));  // no name: its URL
  EXPECT_EQ(rows[2].camera.port, pcma.RtspPort(0));

  // The index counts within one simulator process, so the second PCMU camera is {&pcmu, 1} while
  // the PCMA one starts again at 0.
  const std::pair<StreamCamera*, size_t> stored[] = {{&pcmu, 0}, {&pcmu, 1}, {&pcma, 0}};
  for (const auto& [camera, index] : stored) {
    const std::vector<int> sessions = camera->Sessions(index);
    // Exactly one session per camera: a second would mean that the talk was opened twice. The
    // check also guards sessions[0] below.
    ASSERT_EQ(sessions.size(), 1u);
    int rate = 0;
    const std::vector<int16_t> got = camera->Sound(index, sessions[0], &rate);
    EXPECT_EQ(rate, 8000);
    // A packet of 20 ms at 8000 Hz holds 160 samples.
    EXPECT_NEAR(double(got.size()), double(sent.size()), 160.0);  // within one packet
    // G.711 loses precision, so the stored samples cannot equal the sent ones; the two are
    // compared by how well they correlate.
    EXPECT_GT(sonvelle::test::BestCorrelation(sent, got, 320), 0.99);
    EXPECT_EQ(camera->Requests(index).back().method, "TEARDOWN");
  }
}

// One camera that must fail: how its simulator is started, what its credentials file holds and
// with which mode, and the text that tells its cause.
struct FailingCase {
  const char* what;
  std::vector<std::string> flags;
  std::string line;  // of the credentials file
  unsigned mode;
  const char* error;  // what the row's error holds
};

TEST(StreamTalkTest, ACameraThatCannotBeTalkedToFailsAloneAndSaysWhy) {
  // Each case breaks a single thing: the camera's talk track, the password, or the mode of a file
  // whose content is right.
  const FailingCase cases[] = {
      {"no talk track",
       {"--rtsp-no-talk"},
       std::string("admin:") + kPassword,
       0600,
       "no talk track (551)"},
      {"wrong password", {}, "admin:not the one", 0600, "wrong credentials (401)"},
      {"credentials others may read", {}, std::string("admin:") + kPassword, 0644, "0644"},
  };
  QTemporaryDir folder;
  StreamCamera good({}, CameraPassword());
  ASSERT_TRUE(good.Started()) << good.Process().Error();
  const QString goodFile = QString::fromStdString(sonvelle::test::WriteCredentials(
      folder.path().toStdString(), "good.cred", std::string("admin:") + kPassword, 0600));
  // Held by pointer, so a growing vector moves no camera, and kept to the end because the checks
  // after the talk still ask each one for its sessions and requests.
  std::vector<std::unique_ptr<StreamCamera>> bad;
  StreamTalkPlan plan;
  // The good camera takes place 0, so case i stands at place i + 1 in the plan and in the rows.
  plan.cameras.push_back({"good", "", QString::fromStdString(good.Url()), goodFile});
  for (size_t i = 0; i < std::size(cases); ++i) {
    bad.push_back(std::make_unique<StreamCamera>(cases[i].flags, CameraPassword()));
    ASSERT_TRUE(bad.back()->Started()) << cases[i].what;
    const std::string file = sonvelle::test::WriteCredentials(
        folder.path().toStdString(), "bad" + std::to_string(i), cases[i].line, cases[i].mode);
    plan.cameras.push_back({QString::fromLatin1(cases[i].what), "",
                            QString::fromStdString(bad.back()->Url()),
                            QString::fromStdString(file)});
  }
  const std::vector<int16_t> sent = sonvelle::test::ToneSamples(8000, 0.5);
  talk::MemoryPcmSource sound(sent, 8000, 1);
  StreamTalk talk(plan);
  Quiet quiet;
  const std::vector<CameraOutcome> rows = talk.Run(sound, quiet);

  ASSERT_EQ(rows.size(), 1 + std::size(cases));
  EXPECT_EQ(rows[0].end, CameraOutcome::End::Succeeded) << rows[0].error.toStdString();
  // The good camera must hold the whole sound, not merely report success, although three others
  // failed in the same talk.
  EXPECT_GT(sonvelle::test::BestCorrelation(sent, good.Sound(0, good.Sessions(0).at(0)), 320),
            0.99);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const CameraOutcome& row = rows[i + 1];
    EXPECT_EQ(row.end, CameraOutcome::End::Failed);
    // Only the telling part is compared: the status code with its reason, or the file mode that
    // caused the refusal.
    EXPECT_TRUE(row.error.contains(QLatin1String(cases[i].error))) << row.error.toStdString();
    EXPECT_TRUE(row.detail.startsWith(QStringLiteral("failed live: ") + row.error))
        << row.detail.toStdString();
    // No case gets as far as a session, not even the camera that was asked and answered with a
    // refusal.
    EXPECT_TRUE(bad[i]->Sessions(0).empty());
  }
  // Refused before anything was asked: the camera heard not a single request.
  EXPECT_TRUE(bad[2]->Requests(0).empty());
}

// Opens the group's sessions and cancels once the first has been opened.
class CancelOnOpen : public talk::TalkObserver {
 public:
  // Keeps a reference, so the talk must outlive this observer. The test declares the talk first,
  // which makes the observer, and with it the thread, go first.
  explicit CancelOnOpen(StreamTalk& talk) : m_talk(talk) {}
  void OnOpened(int, const talk::TalkFormat&) override {
    // Cancel comes from a thread of its own so that this callback returns and the talk can go on;
    // the 300 ms let some sound out first. Fit for a single camera only: a second OnOpened would
    // assign over a running thread, which ends the program.
    m_cancel = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      m_talk.Cancel();
    });
  }
  ~CancelOnOpen() override {
    // When no session was opened there is no thread, and join would throw.
    if (m_cancel.joinable()) m_cancel.join();
  }

 private:
  StreamTalk& m_talk;
  std::thread m_cancel;
};

TEST(StreamTalkTest, CancelEndsTheTalkWithATeardown) {
  QTemporaryDir folder;
  StreamCamera camera({}, CameraPassword());
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  const QString file = QString::fromStdString(sonvelle::test::WriteCredentials(
      folder.path().toStdString(), "cam.cred", std::string("admin:") + kPassword, 0600));
  StreamTalkPlan plan;
  plan.cameras = {{"long", "", QString::fromStdString(camera.Url()), file}};
  // Thirty seconds of sound, far longer than the 300 ms before Cancel, so the talk cannot reach
  // its end by itself first.
  talk::MemoryPcmSource sound(sonvelle::test::ToneSamples(8000, 30.0), 8000, 1);
  StreamTalk talk(plan);
  CancelOnOpen observer(talk);
  const std::vector<CameraOutcome> rows = talk.Run(sound, observer);
  ASSERT_EQ(rows.size(), 1u);
  // A cancelled talk counts as Stopped, neither Failed nor Succeeded, and its detail tells how far
  // it came.
  EXPECT_EQ(rows[0].end, CameraOutcome::End::Stopped);
  EXPECT_TRUE(rows[0].detail.startsWith(QStringLiteral("stopped after ")))
      << rows[0].detail.toStdString();
  // TEARDOWN must be the last request heard: the session is closed properly, not just dropped, and
  // nothing follows it.
  EXPECT_EQ(camera.Requests().back().method, "TEARDOWN");
  const std::vector<int> sessions = camera.Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  // Some of the sound, not all of its 1500 packets of 20 ms.
  const size_t packets = camera.Packets(0, sessions[0]).size();
  // The bounds are loose because the number of packets sent before Cancel takes hold depends on
  // timing. Zero would mean that no sound went out, 1500 that Cancel cut nothing off.
  EXPECT_GT(packets, 0u);
  EXPECT_LT(packets, 1500u);
}

}  // namespace
