// SPDX-License-Identifier: MIT
// One sound on many simulated stream cameras at once: what each camera stored decodes back to
// what was sent, paced by RTP time; a camera that fails ends alone; a cancel ends with TEARDOWN.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "talk/MemoryPcmSource.h"
#include "talk/MicSource.h"
#include "talk/TalkGroup.h"
#include "tests/support/StreamCamera.h"
#include "tests/talk/SoundCheck.h"

namespace sonvelle::test {
namespace {

using talk::TalkOutcome;

// Runs TalkGroup against simulated cameras and compares three accounts of each run: the outcome
// rows that Run returns, the callbacks kept by Recorder, and the packets and requests the cameras
// stored. A test starts its cameras, builds a plan with one target per camera, and calls Run with
// a sound source; the cameras are read after Run has returned. Rows keep the order of the targets,
// which is how an outcome is matched to its camera. The cancel tests call Cancel from a callback,
// from a second thread, or before Run. This is the sound's length in seconds for tests that set
// none of their own.
constexpr double kSoundSeconds = 1.0;

// Keeps what the group reports, under one lock. Both hooks run with that lock held and after the
// event has been stored, so a hook may read the lists directly but must not take the lock again:
// std::mutex is not recursive. Hooks have to be set before Run.
struct Recorder : talk::TalkObserver {
  std::mutex lock;
  std::vector<int> opened;
  std::vector<TalkOutcome> ended;
  std::vector<double> levels;
  std::function<void(const TalkOutcome&)> onEnded;
  std::function<void()> onOpened;
  void OnOpened(int index, const talk::TalkFormat&) override {
    std::lock_guard<std::mutex> hold(lock);
    opened.push_back(index);
    if (onOpened) onOpened();
  }
  void OnEnded(const TalkOutcome& outcome) override {
    std::lock_guard<std::mutex> hold(lock);
    ended.push_back(outcome);
    if (onEnded) onEnded(outcome);
  }
  void OnLevel(double dbfs) override {
    std::lock_guard<std::mutex> hold(lock);
    levels.push_back(dbfs);
  }
};

// The empty last field means no credentials; the test with a wrong password fills in a user and
// password there.
talk::TalkTarget Target(const std::string& name, const std::string& url) { return {name, url, {}}; }

// The camera's one stored session, its packets checked as one RTP stream.
int OnlySession(const StreamCamera& camera, size_t index) {
  const std::vector<int> sessions = camera.Sessions(index);
  EXPECT_EQ(sessions.size(), 1u);
  // With no session the check above has already failed, and 0 is returned so that an empty vector
  // is not read.
  return sessions.empty() ? 0 : sessions.back();
}

void ExpectOneStream(const std::vector<StoredRtpPacket>& packets, int payloadType) {
  // ASSERT returns from this helper only, so a caller that goes on to use packets[0] needs its own
  // check.
  ASSERT_FALSE(packets.empty());
  for (size_t i = 1; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].payloadType, payloadType);
    EXPECT_EQ(packets[i].ssrc, packets[0].ssrc);
    // Sequence numbers are counted from the first packet, whatever its value, and wrap at 16 bits:
    // after 65535 comes 0.
    EXPECT_EQ(packets[i].sequence, (packets[0].sequence + i) & 0xffff) << "packet " << i;
  }
}

TEST(TalkGroup, TwoFormatsAtOnceEachCameraStoresTheSoundSentPacedByRtpTime) {
  StreamCamera alaw({"--count", "2", "--rtsp-auth", "none", "--rtsp-codec", "pcma"});
  StreamCamera aac({"--rtsp-auth", "none", "--rtsp-codec", "aac"});
  ASSERT_TRUE(alaw.Started()) << alaw.Process().Error();
  ASSERT_TRUE(aac.Started()) << aac.Process().Error();
  talk::TalkPlan plan;
  // The AAC camera stands between the two PCMA ones, so rows grouped by format instead of kept in
  // target order would fail the checks below.
  plan.targets = {Target("a", alaw.Url(0)), Target("aac", aac.Url(0)), Target("b", alaw.Url(1))};
  talk::MemoryPcmSource source(Sweep(44100, 1, kSoundSeconds), 44100, 1);
  Recorder recorder;
  talk::TalkGroup group(plan);
  const std::vector<TalkOutcome> rows = group.Run(source, recorder);

  ASSERT_EQ(rows.size(), 3u);
  const char* formats[] = {"PCMA/8000", "MPEG4-GENERIC/16000", "PCMA/8000"};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(plan.targets[i].name);
    EXPECT_EQ(rows[i].index, int(i));
    EXPECT_EQ(rows[i].end, TalkOutcome::End::Succeeded) << rows[i].error;
    EXPECT_EQ(rows[i].format, formats[i]);
    EXPECT_GE(rows[i].firstPacketMs, 0);
    EXPECT_LE(rows[i].firstPacketMs, rows[i].ms);
    // The 70 ms of slack is a little more than one AAC packet, which lasts 1024 / 16000 s = 64 ms.
    EXPECT_NEAR(double(rows[i].soundMs), kSoundSeconds * 1000, 70);
  }
  EXPECT_EQ(recorder.opened.size(), 3u);
  EXPECT_EQ(recorder.ended.size(), 3u);
  ASSERT_FALSE(recorder.levels.empty());
  EXPECT_GT(recorder.levels.front(), -20.0);  // the sweep's swell starts at 0.3 of full scale

  const std::vector<int16_t> narrow = Sweep(8000, 1, kSoundSeconds);
  // Collects the stream identifier of each PCMA camera; two entries at the end prove that the
  // cameras did not share one.
  std::set<uint32_t> sources;
  for (size_t camera : {0u, 1u}) {
    SCOPED_TRACE("PCMA camera " + std::to_string(camera));
    const int session = OnlySession(alaw, camera);
    const std::vector<StoredRtpPacket> packets = alaw.Packets(camera, session);
    ExpectOneStream(packets, 8);
    ASSERT_FALSE(packets.empty());
    sources.insert(packets[0].ssrc);
    // Camera 0 was target 0 and camera 1 was target 2, because the AAC camera took the place
    // between them.
    const TalkOutcome& row = rows[camera == 0 ? 0 : 2];
    EXPECT_EQ(row.packets, packets.size());
    size_t samples = 0;
    for (const StoredRtpPacket& packet : packets) {
      // The clock counts samples; and no packet arrives before its sound is due.
      EXPECT_EQ(packet.timestamp - packets[0].timestamp, uint32_t(samples));
      // The time at which this sound is due after the first packet: 160 samples at 8 kHz give
      // 20,000,000 ns. A packet may come up to 25 ms ahead of that; lateness is not limited here.
      const int64_t dueNs = int64_t(samples) * 1'000'000'000 / 8000;
      EXPECT_GE(packet.arrivalNs - packets[0].arrivalNs, dueNs - 25'000'000)
          << "packet at " << samples << " came early";
      // One G.711 byte is one sample, so payload bytes advance the expected clock and, once all
      // are added, must equal the row's byte count.
      samples += packet.payloadBytes;
    }
    EXPECT_EQ(row.bytes, samples);
    int rate = 0;
    const std::vector<int16_t> sound = alaw.Sound(camera, session, &rate);
    EXPECT_EQ(rate, 8000);
    EXPECT_NEAR(double(sound.size()), double(narrow.size()), 160);
    const Likeness likeness = Compare(narrow, sound, 80);
    EXPECT_GT(likeness.correlation, 0.99);
  }
  EXPECT_EQ(sources.size(), 2u) << "each camera gets a stream of its own";

  const int session = OnlySession(aac, 0);
  const std::vector<StoredRtpPacket> packets = aac.Packets(0, session);
  ExpectOneStream(packets, 97);
  for (size_t i = 1; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].timestamp - packets[i - 1].timestamp, 1024u) << "packet " << i;
  }
  std::string error;
  const std::vector<int16_t> sound = DecodeAdts(aac.Adts(0, session), 16000, &error);
  ASSERT_FALSE(sound.empty()) << error;
  // The wide search of 3000 samples leaves room for the AAC codec's delay, which the 80 samples
  // used for PCMA would not.
  const Likeness likeness = Compare(Sweep(16000, 1, kSoundSeconds), sound, 3000);
  EXPECT_GT(likeness.correlation, 0.99);
}

// Port 0 lets the system choose a free port, and getsockname then tells which one it was.
uint16_t ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);  // bound and closed, never listened on: a connect is refused
  return ntohs(address.sin_port);
}

TEST(TalkGroup, CamerasThatFailEndAloneWithTheReasonWhileTheOthersGetTheSound) {
  StreamCamera fine({"--rtsp-auth", "none"});
  StreamCamera noTalk({"--rtsp-auth", "none", "--rtsp-no-talk"});
  StreamCamera locked({"--rtsp-auth", "digest"});
  ASSERT_TRUE(fine.Started()) << fine.Process().Error();
  ASSERT_TRUE(noTalk.Started()) << noTalk.Process().Error();
  ASSERT_TRUE(locked.Started()) << locked.Process().Error();
  talk::TalkPlan plan;
  // The camera that works is placed among the failing ones, so failures both before and after it
  // in the list must leave it untouched.
  plan.targets = {Target("no talk", noTalk.Url()),
                  Target("fine", fine.Url()),
                  Target("refused", "rtsp://127.0.0.1:" + std::to_string(ClosedPort()) + "/s"),
                  {"wrong password", locked.Url(), {"admin", "not:the@password"}}};
  talk::MemoryPcmSource source(Sweep(16000, 1, kSoundSeconds), 16000, 1);
  Recorder recorder;
  const std::vector<TalkOutcome> rows = talk::TalkGroup(plan).Run(source, recorder);

  // One expected row per target, in the same order. Status 0 belongs to the refused connection,
  // where no RTSP answer ever came; the other failures keep the status of the answer that ended
  // them.
  const struct {
    TalkOutcome::End end;
    const char* error;
    int status;
  } expected[] = {
      {TalkOutcome::End::Failed, "no talk track (551)", 551},
      {TalkOutcome::End::Succeeded, "", 200},
      {TalkOutcome::End::Failed, "connection refused", 0},
      {TalkOutcome::End::Failed, "wrong credentials (401)", 401},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(plan.targets[i].name);
    EXPECT_EQ(rows[i].end, expected[i].end);
    EXPECT_EQ(rows[i].error, expected[i].error);
    EXPECT_EQ(rows[i].status, expected[i].status);
    // Packets are counted for the camera that succeeded and for no other: a failure while opening
    // must send no sound.
    EXPECT_EQ(rows[i].packets > 0, expected[i].end == TalkOutcome::End::Succeeded);
  }
  // Only target 1 may be reported as opened; the failed ones appear in the rows alone.
  EXPECT_EQ(recorder.opened, std::vector<int>{1});
  const std::vector<int16_t> sound = fine.Sound(0, OnlySession(fine, 0));
  EXPECT_GT(Compare(Sweep(8000, 1, kSoundSeconds), sound, 80).correlation, 0.99);
}

// Declared ahead because the UDP test calls it before its definition.
bool TornDown(const StreamCamera& camera);

TEST(TalkGroup, CamerasOpenedEarlyAreKeptAliveWhileASlowOneStillOpens) {
  // A session that lives 1 s without a keep-alive, beside a camera that answers DESCRIBE late.
  StreamCamera quick({"--rtsp-auth", "none", "--rtsp-session-timeout", "1"});
  StreamCamera slow({"--rtsp-auth", "none", "--rtsp-slow-describe", "2500"});
  ASSERT_TRUE(quick.Started()) << quick.Process().Error();
  ASSERT_TRUE(slow.Started()) << slow.Process().Error();
  talk::TalkPlan plan;
  // The slow camera answers DESCRIBE after 2.5 s, while the quick one's session lasts 1 s. The
  // quick session can only survive the wait if it is kept alive before any sound flows.
  plan.targets = {Target("slow", slow.Url()), Target("quick", quick.Url())};
  talk::MemoryPcmSource source(Sweep(8000, 1, 0.5), 8000, 1);
  Recorder recorder;
  const std::vector<TalkOutcome> rows = talk::TalkGroup(plan).Run(source, recorder);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].end, TalkOutcome::End::Succeeded) << rows[0].error;
  EXPECT_EQ(rows[1].end, TalkOutcome::End::Succeeded) << rows[1].error;
  bool keptAlive = false;
  for (const StoredRtspRequest& request : quick.Requests()) {
    // The camera logs an expired session as an event, so this must hold for every stored request,
    // not just for the last one.
    EXPECT_NE(request.event, "timed out");
    // Either method counts as a keep-alive, since which one is used is not what this test is
    // about.
    if (request.method == "GET_PARAMETER" || request.method == "OPTIONS") keptAlive = true;
  }
  EXPECT_TRUE(keptAlive);
  const std::vector<int16_t> sound = quick.Sound(0, OnlySession(quick, 0));
  EXPECT_GT(Compare(Sweep(8000, 1, 0.5), sound, 80).correlation, 0.99);
}

TEST(TalkGroup, OverUdpTheCameraStoresTheSoundToo) {
  StreamCamera camera({"--rtsp-auth", "none", "--rtsp-codec", "pcma"});
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  talk::TalkPlan plan;
  plan.targets = {Target("udp", camera.Url())};
  plan.transport = talk::Transport::Udp;
  talk::MemoryPcmSource source(Sweep(16000, 1, 0.6), 16000, 1);
  Recorder recorder;
  const std::vector<TalkOutcome> rows = talk::TalkGroup(plan).Run(source, recorder);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].end, TalkOutcome::End::Succeeded) << rows[0].error;
  const int session = OnlySession(camera, 0);
  // UDP itself does not promise delivery, but over the local connection every packet the group
  // counted is expected to be stored.
  EXPECT_EQ(camera.Packets(0, session).size(), rows[0].packets);
  const std::vector<int16_t> sound = camera.Sound(0, session);
  EXPECT_GT(Compare(Sweep(8000, 1, 0.6), sound, 80).correlation, 0.99);
  EXPECT_TRUE(TornDown(camera));
}

// True as soon as one TEARDOWN was answered with 200. The requests cover the whole simulator
// process, so with two cameras in it one such answer is enough.
bool TornDown(const StreamCamera& camera) {
  for (const StoredRtspRequest& request : camera.Requests()) {
    if (request.method == "TEARDOWN" && request.status == 200) return true;
  }
  return false;
}

TEST(TalkGroup, ACameraThatStopsReadingFailsAloneAndACancelEndsTheOthersWithTeardown) {
  StreamCamera fine({"--rtsp-auth", "none"});
  StreamCamera stuck({"--rtsp-auth", "none", "--rtsp-never-read"});
  ASSERT_TRUE(fine.Started()) << fine.Process().Error();
  ASSERT_TRUE(stuck.Started()) << stuck.Process().Error();
  talk::TalkPlan plan;
  plan.targets = {Target("stuck", stuck.Url()), Target("fine", fine.Url())};
  // A camera that takes no data for this long counts as stalled. It is kept short so that the test
  // ends soon.
  plan.stallMs = 300;
  // Far longer than the test: only the stall and the cancel end it.
  talk::MemoryPcmSource source(Sweep(16000, 1, 120), 16000, 1);
  Recorder recorder;
  talk::TalkGroup group(plan);
  // Index 0 is the stuck camera, so its failure is what cancels the rest. Cancel is called from
  // inside the callback, while Run is still going and the recorder's lock is held, so it must not
  // wait for either.
  recorder.onEnded = [&](const TalkOutcome& outcome) {
    if (outcome.index == 0) group.Cancel();
  };
  const std::vector<TalkOutcome> rows = group.Run(source, recorder);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].end, TalkOutcome::End::Failed);
  EXPECT_EQ(rows[0].error, "stopped reading");
  // Stopped, not Failed or Succeeded: a camera that was working when the cancel came is reported
  // apart from both.
  EXPECT_EQ(rows[1].end, TalkOutcome::End::Stopped) << rows[1].error;
  // The fine camera went on taking the sound for as long as the stuck one was still there.
  EXPECT_GE(rows[1].packets, rows[0].packets);
  // The sound lasts 120 s, so a smaller value shows that the cancel cut it short.
  EXPECT_LT(rows[1].soundMs, 120'000);
  EXPECT_TRUE(TornDown(fine));
  const std::vector<StoredRtpPacket> packets = fine.Packets(0, OnlySession(fine, 0));
  // Even after a cancel the row counts exactly the packets that reached the camera.
  EXPECT_EQ(packets.size(), rows[1].packets);
}

TEST(TalkGroup, ALiveSourceIsSentAsItComesUntilCancelled) {
  // The variable puts a generated tone in place of a microphone. It is set only around Open and
  // removed straight after, so that later tests in this process do not see it.
  setenv(talk::kMicPipelineVariable, "audiotestsrc is-live=true wave=sine freq=440", 1);
  talk::MicSource mic(16000, 1);
  ASSERT_TRUE(mic.Open()) << mic.Error();
  unsetenv(talk::kMicPipelineVariable);
  StreamCamera cameras({"--count", "2", "--rtsp-auth", "none", "--rtsp-codec", "pcmu"});
  ASSERT_TRUE(cameras.Started()) << cameras.Process().Error();
  talk::TalkPlan plan;
  plan.targets = {Target("one", cameras.Url(0)), Target("two", cameras.Url(1))};
  Recorder recorder;
  talk::TalkGroup group(plan);
  std::thread canceller;
  recorder.onOpened = [&] {
    // The hook runs under the recorder's lock after the index is stored, so the size is 2 exactly
    // once and the thread is assigned only once; assigning over a thread that is still joinable
    // would end the program.
    if (recorder.opened.size() == 2) {
      // The wait has a thread of its own because sleeping in the hook would hold up the callback,
      // and the recorder's lock with it, for 600 ms.
      canceller = std::thread([&group] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        group.Cancel();
      });
    }
  };
  const std::vector<TalkOutcome> rows = group.Run(mic, recorder);
  // The thread uses `group` by reference and must be finished before the test returns. It was
  // never started if fewer than two cameras opened.
  if (canceller.joinable()) canceller.join();
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].end, TalkOutcome::End::Stopped) << rows[i].error;
    EXPECT_GT(rows[i].packets, 5u);
    EXPECT_EQ(rows[i].format, "PCMU/8000");
    const int session = OnlySession(cameras, i);
    EXPECT_EQ(cameras.Packets(i, session).size(), rows[i].packets);
    // A 440 Hz sine at audiotestsrc's volume of 0.8: what arrived is that tone, not silence.
    const std::vector<int16_t> sound = cameras.Sound(i, session);
    // More than 100 ms of sound at 8 kHz, enough for some 44 periods of the tone, so a cut-off
    // period at either end hardly moves the average below.
    ASSERT_GT(sound.size(), 800u);
    double sum = 0;
    for (int16_t sample : sound) sum += double(sample) * sample;
    // The RMS of a sine is its peak divided by the square root of 2, here 0.8 / 1.414 = 0.566 of
    // full scale. Silence would give 0 and fail.
    EXPECT_NEAR(std::sqrt(sum / double(sound.size())) / 32768.0, 0.8 / std::sqrt(2.0), 0.05);
  }
  EXPECT_TRUE(TornDown(cameras));
}

TEST(TalkGroup, ACancelBeforeRunStartsNothing) {
  StreamCamera camera({"--rtsp-auth", "none"});
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  talk::TalkPlan plan;
  plan.targets = {Target("one", camera.Url())};
  talk::MemoryPcmSource source(Sweep(8000, 1, 0.2), 8000, 1);
  Recorder recorder;
  talk::TalkGroup group(plan);
  // Cancel comes before Run and must be remembered: Run still returns a row for the target, but
  // marks it NotStarted.
  group.Cancel();
  const std::vector<TalkOutcome> rows = group.Run(source, recorder);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].end, TalkOutcome::End::NotStarted);
  EXPECT_EQ(rows[0].packets, 0u);
  // No request at all may have reached the camera, so the cancel has to be noticed before the
  // first one is sent.
  EXPECT_TRUE(camera.Requests().empty());
}

}  // namespace
}  // namespace sonvelle::test
