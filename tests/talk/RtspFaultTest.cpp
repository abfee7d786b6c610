// SPDX-License-Identifier: MIT
// Cameras that fail a talk session: each named the way the report shows it, and each bounded
// by the time limit, however the camera misbehaves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "talk/RtspSession.h"
#include "tests/support/PortHold.h"
#include "tests/talk/RtspSessionWire.h"

namespace {

using sonvelle::test::DescribeAnswer;
using sonvelle::test::PeerReply;
using sonvelle::test::PeerScriptTable;
using sonvelle::test::RtspAnswer;
using sonvelle::test::RtspPeer;
using sonvelle::test::TalkCamera;

// The steady clock, so that a change of the system's time during a test does not distort a
// measured duration.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The session lines that every description needs; the media lines are added as they are and must
// bring their own line ends.
std::string AudioSdp(const std::string& media) {
  return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=cam\r\nt=0 0\r\n" + media;
}

std::string Lines(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// In each case the scripted camera departs from a working one only in the methods listed under
// changes; then one session is opened and closed. The error text, the status and the exact list of
// requests are all compared, so a needless retry or a missing TEARDOWN fails as well.
TEST(RtspFaults, EachFailureIsNamedWithinTheLimit) {
  const std::string setupOk =
      RtspAnswer("200 OK", "Session: F;timeout=60\r\nTransport: RTP/AVP/TCP;interleaved=0-1\r\n");
  // Sent in answer to every DESCRIBE, with or without credentials. The session answers it once and
  // then gives up, which is why that case expects DESCRIBE twice.
  const std::string challenge =
      "WWW-Authenticate: Digest realm=\"cam\", nonce=\"n\", qop=\"auth\"\r\n";
  // The status can come from an earlier request than the failed one: when SETUP is never answered
  // it is still the 200 of DESCRIBE, and it is 0 when no answer was accepted. The methods end with
  // TEARDOWN only where SETUP had succeeded, because before that there is no session to end.
  struct Case {
    const char* name;
    PeerScriptTable changes;
    int32_t requestMs;
    const char* error;
    int status;
    std::vector<std::string> methods;  // what the camera saw
  } const cases[] = {
      {"no talk track at DESCRIBE",
       {{"DESCRIBE", {{RtspAnswer("551 Option not supported")}}}},
       1500,
       "no talk track (551)",
       551,
       {"DESCRIBE"}},
      {"no talk track at SETUP",
       {{"SETUP", {{RtspAnswer("551 Option not supported")}}}},
       1500,
       "no talk track (551)",
       551,
       {"DESCRIBE", "SETUP"}},
      {"second session refused",
       {{"SETUP", {{RtspAnswer("453 Not Enough Bandwidth")}}}},
       1500,
       "refused a second session (453)",
       453,
       {"DESCRIBE", "SETUP"}},
      {"second session refused at PLAY",
       {{"PLAY", {{RtspAnswer("453 Not Enough Bandwidth")}}}},
       1500,
       "refused a second session (453)",
       453,
       {"DESCRIBE", "SETUP", "PLAY", "TEARDOWN"}},
      {"busy",
       {{"SETUP", {{RtspAnswer("503 Service Unavailable")}}}},
       1500,
       "refused the session (503)",
       503,
       {"DESCRIBE", "SETUP"}},
      {"unknown path",
       {{"DESCRIBE", {{RtspAnswer("404 Not Found")}}}},
       1500,
       "DESCRIBE refused (404 Not Found)",
       404,
       {"DESCRIBE"}},
      {"wrong credentials",
       {{"DESCRIBE", {{RtspAnswer("401 Unauthorized", challenge)}}}},
       1500,
       "wrong credentials (401)",
       401,
       {"DESCRIBE", "DESCRIBE"}},
      {"401 that cannot be answered",
       {{"DESCRIBE", {{RtspAnswer("401 Unauthorized", "WWW-Authenticate: Negotiate\r\n")}}}},
       1500,
       "answer refused: a 401 asking for an authentication this program does not know",
       0,
       {"DESCRIBE"}},
      {"DESCRIBE never answered",
       {{"DESCRIBE", {{""}}}},
       700,
       "DESCRIBE not answered in 0.7 s",
       0,
       {"DESCRIBE"}},
      {"DESCRIBE answered after the limit",
       {{"DESCRIBE", {{DescribeAnswer(), 1500}}}},
       600,
       "DESCRIBE not answered in 0.6 s",
       0,
       {"DESCRIBE"}},
      {"DESCRIBE answered slowly within the limit",
       {{"DESCRIBE", {{DescribeAnswer(), 300}}}},
       2000,
       "",
       200,
       {"DESCRIBE", "SETUP", "PLAY", "TEARDOWN"}},
      {"SETUP never answered",
       {{"SETUP", {{""}}}},
       700,
       "SETUP not answered in 0.7 s",
       200,
       {"DESCRIBE", "SETUP"}},
      {"lying Content-Length",
       {{"DESCRIBE",
         {{"RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\nContent-Type: application/sdp\r\n"
           "Content-Length: 900\r\n\r\nv=0\r\n"}}}},
       700,
       "answer refused: a body shorter than its Content-Length (5 bytes came)",
       0,
       {"DESCRIBE"}},
      {"lying Content-Length, then hanging up",
       {{"DESCRIBE",
         {{"RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\nContent-Length: 900\r\n\r\nv=0\r\n", 0, true}}}},
       5000,
       "answer refused: a body shorter than its Content-Length (5 bytes came)",
       0,
       {"DESCRIBE"}},
      {"huge headers",
       {{"DESCRIBE",
         {{"RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\nX: " + std::string(20000, 'h') + "\r\n\r\n"}}}},
       1500,
       "answer refused: headers longer than 16 KiB",
       0,
       {"DESCRIBE"}},
      {"hundreds of header lines",
       {{"DESCRIBE", {{"RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\n" + Lines("X: y\r\n", 300) + "\r\n"}}}},
       1500,
       "answer refused: more than 64 header lines",
       0,
       {"DESCRIBE"}},
      {"hundreds of tracks",
       {{"DESCRIBE",
         {{DescribeAnswer(AudioSdp(Lines("m=audio 0 RTP/AVP 0\r\na=sendonly\r\n", 300)))}}}},
       1500,
       "answer refused: a description of more than 32 media sections",
       200,
       {"DESCRIBE"}},
      {"talk track without a rate",
       {{"DESCRIBE", {{DescribeAnswer(AudioSdp("m=audio 0 RTP/AVP 97\r\na=sendonly\r\n"))}}}},
       1500,
       "answer refused: the talk track's payload type 97 has no rate (no a=rtpmap)",
       200,
       {"DESCRIBE"}},
      {"control that would split a request line",
       {{"DESCRIBE",
         {{DescribeAnswer(
             AudioSdp("m=audio 0 RTP/AVP 0\r\na=control:t2 RTSP/1.0\rX: y\r\na=sendonly\r\n"))}}}},
       1500,
       "answer refused: a control URL with a space or control character",
       200,
       {"DESCRIBE"}},
      {"no sendonly track",
       {{"DESCRIBE", {{DescribeAnswer(AudioSdp("m=audio 0 RTP/AVP 0\r\na=recvonly\r\n"))}}}},
       1500,
       "no talk track in the description",
       200,
       {"DESCRIBE"}},
      {"not a description",
       {{"DESCRIBE", {{RtspAnswer("200 OK", "Content-Type: text/html\r\n", "<html/>")}}}},
       1500,
       "answer refused: DESCRIBE's answer is not application/sdp",
       200,
       {"DESCRIBE"}},
      {"hangs up at DESCRIBE",
       {{"DESCRIBE", {{"", 0, true}}}},
       1500,
       "the camera closed the connection during DESCRIBE",
       0,
       {"DESCRIBE"}},
      {"SETUP without Session",
       {{"SETUP", {{RtspAnswer("200 OK", "Transport: RTP/AVP/TCP\r\n")}}}},
       1500,
       "answer refused: SETUP's answer has no Session",
       200,
       {"DESCRIBE", "SETUP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtspPeer peer(TalkCamera(c.changes));
    ASSERT_TRUE(peer.Start());
    // Every case carries these credentials, but they matter only where the camera asks for them.
    talk::RtspSession session({"cam", peer.Url(), {"admin", "wrong"}}, talk::Transport::Tcp,
                              c.requestMs, nullptr);
    const int64_t start = NowMs();
    const bool opened = session.Open();
    // Taken before Close, so that the time spent on ending the session does not count against the
    // limit.
    const int64_t took = NowMs() - start;
    EXPECT_EQ(opened, std::string(c.error).empty()) << session.Error();
    // The whole text is compared, with the limit as the user reads it: 700 ms becomes "0.7 s".
    EXPECT_EQ(session.Error(), c.error);
    EXPECT_EQ(session.Status(), c.status);
    // Bounded by the limit of the one request that failed (a generous margin for a busy machine).
    EXPECT_LT(took, c.requestMs + 1500);
    // Called after a failed Open too, since a refused PLAY leaves a session on the camera that has
    // to be ended.
    session.Close();
    // The request may still be on its way when Close returns, so the list is compared only once
    // the camera has seen it.
    if (c.methods.back() == "TEARDOWN") {
      EXPECT_TRUE(peer.WaitForMethod("TEARDOWN", 2000));
    }
    EXPECT_EQ(peer.Methods(), c.methods);
  }
}

// Three ways to fail other than by a bad answer: nobody listens, the URL itself is not accepted,
// and the caller gives up.
TEST(RtspFaults, RefusedConnectionAndCancelAreNamed) {
  const uint16_t refusing = sonvelle::test::RefusingLoopbackPort();
  // Zero means that no port could be had, and the test would then prove nothing.
  ASSERT_NE(refusing, 0);
  talk::RtspSession refused({"cam", "rtsp://127.0.0.1:" + std::to_string(refusing) + "/x", {}},
                            talk::Transport::Tcp, 1500, nullptr);
  EXPECT_FALSE(refused.Open());
  EXPECT_EQ(refused.Error(), "connection refused");

  talk::RtspSession badUrl({"cam", "rtsp://admin:pw@127.0.0.1/x", {}}, talk::Transport::Tcp, 1500,
                           nullptr);
  EXPECT_FALSE(badUrl.Open());
  EXPECT_NE(badUrl.Error().find("credentials file"), std::string::npos) << badUrl.Error();

  // A cancel during a DESCRIBE that is never answered ends the wait early.
  RtspPeer peer(TalkCamera({{"DESCRIBE", {{""}}}}));
  ASSERT_TRUE(peer.Start());
  // Declared ahead of the session and the thread, which both hold on to it by address.
  std::atomic<bool> cancel{false};
  talk::RtspSession session({"cam", peer.Url(), {}}, talk::Transport::Tcp, 10000, &cancel);
  // By 300 ms the session should be waiting for its answer, so the cancel falls in the middle of
  // that wait.
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  const int64_t start = NowMs();
  EXPECT_FALSE(session.Open());
  canceller.join();
  EXPECT_EQ(session.Error(), "cancelled");
  // Far below the limit of 10000 ms, so only the cancel can have ended the wait, with room for a
  // slow machine.
  EXPECT_LT(NowMs() - start, 3000);
}

// The camera answers everything up to PLAY and then leaves its socket unread. Sending goes on
// working until the buffers on both sides are full; only then can a packet make no progress for
// the stall time and SendRtp fail.
TEST(RtspFaults, CameraThatStopsReadingFailsAsStoppedReading) {
  RtspPeer peer(TalkCamera());
  peer.StopReadingAfter("PLAY");
  ASSERT_TRUE(peer.Start());
  talk::RtspSession session({"cam", peer.Url(), {}}, talk::Transport::Tcp, 2000, nullptr);
  ASSERT_TRUE(session.Open()) << session.Error();
  // The limit for a single send, apart from the 2000 ms the session has for each request.
  constexpr int32_t kStallMs = 500;
  // A 12-byte RTP header and 160 bytes of G.711, which is 20 ms at 8 kHz. The fill value covers
  // the header too, and the sequence number and SSRC keep it; only the bytes set below differ.
  std::vector<uint8_t> packet(12 + 160, 0xd5);
  // RTP version 2 with no padding, extension or contributing sources; the next byte is payload
  // type 8, PCMA, with the marker off.
  packet[0] = 0x80;
  packet[1] = 8;
  const int64_t start = NowMs();
  bool sending = true;
  uint32_t time = 0;
  // Faster than real time, so the kernel's buffers fill in moments rather than minutes.
  while (sending && NowMs() - start < 15000) {
    time += 160;
    // The timestamp takes bytes 4 to 7, high byte first: the shifts are 24, 16, 8 and 0, so 160 is
    // written as 00 00 00 a0.
    for (int i = 0; i < 4; ++i) packet[4 + i] = static_cast<uint8_t>(time >> (24 - 8 * i));
    sending = session.SendRtp(packet.data(), packet.size(), kStallMs);
    // Each turn sends 20 ms of sound and sleeps 2 ms, about ten times real time. In 15 s that is
    // at most 7500 packets, or some 1.3 MB, which has to be enough to fill the buffers.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(sending) << "still sending after 15 s to a camera that reads nothing";
  EXPECT_EQ(session.Error(), "stopped reading");
  EXPECT_LT(NowMs() - start, 10000);
  // Ending it does not wait on the camera's full buffer.
  const int64_t closing = NowMs();
  session.Close();
  // Below even one stall time, so Close cannot have waited for room to send its TEARDOWN.
  EXPECT_LT(NowMs() - closing, 500);
}

}  // namespace
