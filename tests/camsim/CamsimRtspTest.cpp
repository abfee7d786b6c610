// SPDX-License-Identifier: MIT
// The simulator's stream side as a client sees it on the wire: the description with and
// without the back-channel, credentials, the faults, and what a session's talk track stores.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/camsim/CamsimRtspClient.h"
#include "tests/camsim/RawClient.h"
#include "tests/support/StreamCamera.h"

namespace sonvelle::test {
namespace {

constexpr const char* kRequire = "Require: www.onvif.org/ver20/backchannel\r\n";
constexpr const char* kTcp = "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";

// DESCRIBE with the back-channel, SETUP of the talk track, PLAY: the session id, or empty
// with a test failure naming the step that failed.
std::string OpenTalk(RtspWireClient& client, const std::string& url,
                     const std::string& transport = kTcp, RtspReply* setupReply = nullptr) {
  const RtspReply describe = client.Request("DESCRIBE", url, kRequire);
  EXPECT_EQ(describe.status, 200) << describe.head;
  const RtspReply setup = client.Request("SETUP", url + "/track2", transport);
  EXPECT_EQ(setup.status, 200) << setup.head;
  if (setupReply != nullptr) *setupReply = setup;
  const std::string session = setup.SessionId();
  const RtspReply play = client.Request("PLAY", url, "Session: " + session + "\r\n");
  EXPECT_EQ(play.status, 200) << play.head;
  return play.status == 200 ? session : std::string();
}

TEST(CamsimRtsp, DescriptionOffersTheTalkTrackOnlyWhenTheBackChannelIsRequired) {
  const struct {
    const char* codec;
    const char* rtpmap;
    const char* fmtp;  // a line the talk track must carry, or empty
  } cases[] = {
      {"pcmu", "a=rtpmap:0 PCMU/8000", ""},
      {"pcma", "a=rtpmap:8 PCMA/8000", ""},
      {"aac", "a=rtpmap:97 MPEG4-GENERIC/16000/1", "config=1408;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    StreamCamera camera({"--rtsp-auth", "none", "--rtsp-codec", c.codec});
    ASSERT_TRUE(camera.Started()) << camera.Process().Error();
    RtspWireClient client(camera.RtspPort());
    const RtspReply plain = client.Request("DESCRIBE", camera.Url());
    ASSERT_EQ(plain.status, 200) << plain.head;
    EXPECT_EQ(plain.Header("Content-Type"), "application/sdp");
    EXPECT_NE(plain.body.find("m=video"), std::string::npos);
    EXPECT_EQ(plain.body.find("m=audio"), std::string::npos) << plain.body;
    EXPECT_EQ(plain.body.find("a=sendonly"), std::string::npos);

    const RtspReply talk = client.Request("DESCRIBE", camera.Url(), kRequire);
    ASSERT_EQ(talk.status, 200) << talk.head;
    EXPECT_EQ(talk.Header("Content-Base"), camera.Url() + "/");
    const size_t audio = talk.body.find("m=audio");
    ASSERT_NE(audio, std::string::npos) << talk.body;
    const std::string track = talk.body.substr(audio);
    EXPECT_NE(track.find(c.rtpmap), std::string::npos) << track;
    EXPECT_NE(track.find("a=sendonly"), std::string::npos) << track;
    EXPECT_NE(track.find("a=control:track2"), std::string::npos) << track;
    if (*c.fmtp != '\0') {
      EXPECT_NE(track.find(c.fmtp), std::string::npos) << track;
    }
  }
}

TEST(CamsimRtsp, WithoutTalkARequiredBackChannelGets551AndAPlainDescribeStillWorks) {
  StreamCamera camera({"--rtsp-auth", "none", "--rtsp-no-talk"});
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  RtspWireClient client(camera.RtspPort());
  const RtspReply refused = client.Request("DESCRIBE", camera.Url(), kRequire);
  EXPECT_EQ(refused.status, 551) << refused.head;
  EXPECT_NE(refused.head.find("RTSP/1.0 551 Option not supported\r\n"), std::string::npos);
  EXPECT_EQ(refused.Header("Unsupported"), "www.onvif.org/ver20/backchannel");
  const RtspReply plain = client.Request("DESCRIBE", camera.Url());
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.body.find("m=audio"), std::string::npos);
  EXPECT_EQ(client.Request("SETUP", camera.Url() + "/track2", kTcp).status, 404);
}

TEST(CamsimRtsp, CredentialsAreAskedForAndChecked) {
  // The password holds what a URL would have to escape, so nothing may build one from it.
  const std::string password = "p:a@s/s% w";
  const struct {
    const char* mode;
    const char* scheme;
    std::string tried;
    int status;
  } cases[] = {
      {"digest", "Digest", password, 200},
      {"digest", "Digest", "wrong", 401},
      {"basic", "Basic", password, 200},
      {"basic", "Basic", "wrong", 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " with " + c.tried);
    StreamCamera camera({"--rtsp-auth", c.mode, "--user", "viewer"},
                        {"SONVELLE_CAMSIM_PASSWORD=" + password});
    ASSERT_TRUE(camera.Started()) << camera.Process().Error();
    RtspWireClient client(camera.RtspPort());
    EXPECT_EQ(client.Request("OPTIONS", camera.Url()).status, 200);
    const RtspReply challenge = client.Request("DESCRIBE", camera.Url(), kRequire);
    ASSERT_EQ(challenge.status, 401) << challenge.head;
    const std::string offered = challenge.Header("WWW-Authenticate");
    ASSERT_EQ(offered.rfind(c.scheme, 0), 0u) << offered;
    if (std::string(c.scheme) == "Digest") {
      EXPECT_NE(offered.find("qop=\"auth\""), std::string::npos) << offered;
      EXPECT_NE(offered.find("opaque=\""), std::string::npos) << offered;
    }
    const std::string answer =
        AnswerChallenge(offered, "viewer", c.tried, "DESCRIBE", camera.Url());
    const RtspReply second = client.Request(
        "DESCRIBE", camera.Url(), std::string(kRequire) + "Authorization: " + answer + "\r\n");
    EXPECT_EQ(second.status, c.status) << second.head;
    // The log keeps the scheme, never the credential.
    const std::vector<StoredRtspRequest> log = camera.Requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().Header("Authorization"), std::string(c.scheme) + " (hidden)");
  }
}

TEST(CamsimRtsp, OneSessionAtATimeRefusesASecondWith453UntilTheFirstEnds) {
  StreamCamera camera({"--rtsp-auth", "none", "--rtsp-one-session"});
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  RtspWireClient first(camera.RtspPort());
  const std::string session = OpenTalk(first, camera.Url());
  ASSERT_FALSE(session.empty());

  RtspWireClient second(camera.RtspPort());
  EXPECT_EQ(second.Request("DESCRIBE", camera.Url(), kRequire).status, 200);
  const RtspReply refused = second.Request("SETUP", camera.Url() + "/track2", kTcp);
  EXPECT_EQ(refused.status, 453);
  EXPECT_NE(refused.head.find("453 Not Enough Bandwidth"), std::string::npos) << refused.head;
  EXPECT_EQ(second.Request("PLAY", camera.Url(), "Session: " + session + "\r\n").status, 453);

  EXPECT_EQ(first.Request("TEARDOWN", camera.Url(), "Session: " + session + "\r\n").status, 200);
  EXPECT_EQ(second.Request("SETUP", camera.Url() + "/track2", kTcp).status, 200);
}

// G.711 bytes with the 16-bit samples every decoder gives them.
struct KnownSamples {
  const char* codec;
  int payloadType;
  std::string bytes;
  std::vector<int16_t> samples;
};

const std::vector<KnownSamples>& G711Cases() {
  static const std::vector<KnownSamples> cases = {
      {"pcmu", 0, std::string("\xff\x7f\x00\x80\xef\x6f", 6), {0, 0, -32124, 32124, 132, -132}},
      {"pcma", 8, std::string("\xd5\x55\xaa\x2a\xc5\x45", 6), {8, -8, 32256, -32256, 264, -264}},
  };
  return cases;
}

TEST(CamsimRtsp, InterleavedTalkPacketsAreLoggedAndDecodedToKnownSamples) {
  for (const KnownSamples& c : G711Cases()) {
    SCOPED_TRACE(c.codec);
    StreamCamera camera({"--rtsp-auth", "none", "--rtsp-codec", c.codec});
    ASSERT_TRUE(camera.Started()) << camera.Process().Error();
    RtspWireClient client(camera.RtspPort());
    const std::string session = OpenTalk(client, camera.Url());
    ASSERT_FALSE(session.empty());
    const uint32_t ssrc = 0x5eed0001;
    for (uint16_t i = 0; i < 3; ++i)
      ASSERT_TRUE(
          client.SendInterleaved(0, RtpPacket(c.payloadType, static_cast<uint16_t>(65534 + i),
                                              1000u + 6u * i, ssrc, c.bytes)));
    // RTCP on the odd channel is read and left out of the talk track.
    ASSERT_TRUE(client.SendInterleaved(1, std::string("\x81\xc9\x00\x01\x00\x00\x00\x01", 8)));
    EXPECT_EQ(client.Request("TEARDOWN", camera.Url(), "Session: " + session + "\r\n").status, 200);

    ASSERT_EQ(camera.Sessions(), std::vector<int>{1});
    const std::vector<StoredRtpPacket> packets = camera.Packets(0, 1);
    ASSERT_EQ(packets.size(), 3u);
    const uint32_t sequences[] = {65534, 65535, 0};
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(packets[i].sequence, sequences[i]);
      EXPECT_EQ(packets[i].timestamp, 1000u + 6u * i);
      EXPECT_EQ(packets[i].payloadType, c.payloadType);
      EXPECT_EQ(packets[i].ssrc, ssrc);
      EXPECT_EQ(packets[i].payloadBytes, c.bytes.size());
      EXPECT_GE(packets[i].arrivalNs, 0);
    }
    int rate = 0;
    std::vector<int16_t> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), c.samples.begin(), c.samples.end());
    EXPECT_EQ(camera.Sound(0, 1, &rate), expected);
    EXPECT_EQ(rate, 8000);

    // What arrived, as a test of a client checks it: the requirement and the transport.
    const std::vector<StoredRtspRequest> log = camera.Requests();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0].method, "DESCRIBE");
    EXPECT_EQ(log[0].Header("Require"), "www.onvif.org/ver20/backchannel");
    EXPECT_EQ(log[1].method, "SETUP");
    EXPECT_EQ(log[1].uri, camera.Url() + "/track2");
    EXPECT_EQ(log[1].Header("Transport"), "RTP/AVP/TCP;unicast;interleaved=0-1");
    EXPECT_EQ(log.back().method, "TEARDOWN");
    EXPECT_EQ(log.back().session, 1);
  }
}

TEST(CamsimRtsp, UdpTalkPacketsReachTheServerPortAndAreStored) {
  const KnownSamples& c = G711Cases()[0];
  StreamCamera camera({"--rtsp-auth", "none"});
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  RtspWireClient client(camera.RtspPort());
  RtspReply setup;
  const std::string session = OpenTalk(
      client, camera.Url(), "Transport: RTP/AVP;unicast;client_port=50000-50001\r\n", &setup);
  ASSERT_FALSE(session.empty());
  const std::string transport = setup.Header("Transport");
  const size_t at = transport.find("server_port=");
  ASSERT_NE(at, std::string::npos) << transport;
  EXPECT_NE(transport.find("client_port=50000-50001"), std::string::npos) << transport;
  const int serverPort = std::atoi(transport.c_str() + at + 12);

  const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(serverPort));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string packet = RtpPacket(0, 7, 160, 42, c.bytes);
  EXPECT_EQ(
      sendto(udp, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
      static_cast<ssize_t>(packet.size()));
  close(udp);
  // The session's keep-alive answers after the datagram has been taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(client.Request("GET_PARAMETER", camera.Url(), "Session: " + session + "\r\n").status,
            200);
  ASSERT_EQ(camera.Packets(0, 1).size(), 1u);
  EXPECT_EQ(camera.Packets(0, 1)[0].sequence, 7u);
  EXPECT_EQ(camera.Sound(0, 1), c.samples);
}

TEST(CamsimRtsp, AacAccessUnitsAreStoredAsAdtsFrames) {
  StreamCamera camera({"--rtsp-auth", "none", "--rtsp-codec", "aac"});
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  RtspWireClient client(camera.RtspPort());
  const std::string session = OpenTalk(client, camera.Url());
  ASSERT_FALSE(session.empty());
  // Two access units of 3 and 2 bytes: a 32-bit AU header section, sizes << 3.
  const std::string payload(
      "\x00\x20\x00\x18\x00\x10"
      "ABC"
      "de",
      11);
  ASSERT_TRUE(client.SendInterleaved(0, RtpPacket(97, 1, 0, 9, payload)));
  EXPECT_EQ(client.Request("TEARDOWN", camera.Url(), "Session: " + session + "\r\n").status, 200);
  // ADTS of AAC-LC, 16 kHz (index 8), mono: frame lengths 10 and 9.
  const std::string expected = std::string("\xff\xf1\x60\x40\x01\x5f\xfc", 7) + "ABC" +
                               std::string("\xff\xf1\x60\x40\x01\x3f\xfc", 7) + "de";
  EXPECT_EQ(camera.Adts(0, 1), expected);
}

TEST(CamsimRtspTimeout, ASessionWithoutKeepAliveIsDroppedAndOneWithItStays) {
  StreamCamera camera({"--rtsp-auth", "none", "--rtsp-session-timeout", "1"});
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  RtspWireClient quiet(camera.RtspPort());
  RtspWireClient talking(camera.RtspPort());
  RtspReply setup;
  ASSERT_FALSE(OpenTalk(quiet, camera.Url(), kTcp, &setup).empty());
  EXPECT_NE(setup.Header("Session").find(";timeout=1"), std::string::npos) << setup.head;
  const std::string session = OpenTalk(talking, camera.Url());
  ASSERT_FALSE(session.empty());
  // RTP alone is no keep-alive; GET_PARAMETER every 400 ms is.
  for (int i = 0; i < 6; ++i) {
    quiet.SendInterleaved(0, RtpPacket(0, static_cast<uint16_t>(i), 0, 1, "x"));
    EXPECT_EQ(talking.Request("GET_PARAMETER", camera.Url(), "Session: " + session + "\r\n").status,
              200)
        << "round " << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  EXPECT_TRUE(ClosedByServer(quiet.Fd(), 3000));
  EXPECT_EQ(talking.Request("GET_PARAMETER", camera.Url(), "Session: " + session + "\r\n").status,
            200);
  bool logged = false;
  for (const StoredRtspRequest& entry : camera.Requests())
    logged = logged || (entry.event == "timed out" && entry.session == 1);
  EXPECT_TRUE(logged);
}

TEST(CamsimRtspFaults, ASlowDescribeIsNotAnsweredInTimeButOptionsIs) {
  StreamCamera camera({"--rtsp-auth", "none", "--rtsp-slow-describe", "600000"});
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  RtspWireClient client(camera.RtspPort());
  EXPECT_EQ(client.Request("OPTIONS", camera.Url()).status, 200);
  EXPECT_EQ(client.Request("DESCRIBE", camera.Url(), kRequire, 1000).status, 0);
  // A camera slow to describe still stops at once (the helper's stop waits at most 5 s).
  EXPECT_EQ(camera.Process().Stop(), 0);
}

TEST(CamsimRtspFaults, NeverReadStopsTakingBytesAfterPlay) {
  StreamCamera camera({"--rtsp-auth", "none", "--rtsp-never-read"});
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  RtspWireClient client(camera.RtspPort());
  const std::string session = OpenTalk(client, camera.Url());
  ASSERT_FALSE(session.empty());
  const std::string frame = "$" + std::string(1, '\0') + "\x05\xdc" + std::string(1500, 'x');
  size_t sent = 0;
  bool blocked = false;
  for (int i = 0; i < 20000 && !blocked; ++i) {
    const ssize_t n = send(client.Fd(), frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0)
      blocked = true;
    else
      sent += static_cast<size_t>(n);
  }
  EXPECT_TRUE(blocked) << sent << " bytes taken";
  // It holds the connection open, unread, rather than closing it.
  EXPECT_FALSE(ClosedByServer(client.Fd(), 500));
}

TEST(CamsimRtspFaults, BrokenRequestsGetTheirStatus) {
  const struct {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"no CSeq", "OPTIONS * RTSP/1.0\r\n\r\n", 400},
      {"another version", "OPTIONS * RTSP/2.0\r\nCSeq: 1\r\n\r\n", 505},
      {"no colon", "OPTIONS * RTSP/1.0\r\nCSeq 1\r\n\r\n", 400},
      {"huge head", "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n",
       431},
      {"huge body", "SET_PARAMETER * RTSP/1.0\r\nCSeq: 1\r\nContent-Length: 70000\r\n\r\n", 413},
      {"unknown method", "RECORD * RTSP/1.0\r\nCSeq: 1\r\n\r\n", 501},
  };
  StreamCamera camera({"--rtsp-auth", "none"});
  ASSERT_TRUE(camera.Started()) << camera.Process().Error();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RtspWireClient client(camera.RtspPort());
    ASSERT_TRUE(client.SendRaw(c.bytes));
    EXPECT_EQ(client.ReadReply(5000).status, c.status);
  }
  // The camera still serves.
  RtspWireClient after(camera.RtspPort());
  EXPECT_EQ(after.Request("OPTIONS", camera.Url()).status, 200);
}

TEST(CamsimRtsp, ManyCamerasEachGetAnRtspUrlAndTheirOwnSessions) {
  StreamCamera cameras({"--count", "3", "--rtsp-auth", "none"});
  ASSERT_TRUE(cameras.Started()) << cameras.Process().Error();
  ASSERT_EQ(cameras.Count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(cameras.Url(i).rfind("rtsp://127.0.0.1:", 0), 0u) << cameras.Url(i);
    EXPECT_NE(cameras.RtspPort(i), cameras.Process().Port(i));
    EXPECT_EQ(cameras.Url(i).substr(cameras.Url(i).size() - 8), "/stream1");
  }
  EXPECT_EQ(cameras.Process().Camera(1).name, "SimCam-2");
  RtspWireClient client(cameras.RtspPort(2));
  ASSERT_FALSE(OpenTalk(client, cameras.Url(2)).empty());
  EXPECT_EQ(cameras.Sessions(2), std::vector<int>{1});
  EXPECT_TRUE(cameras.Sessions(0).empty());
}

TEST(CamsimRtspOptions, BadStreamFlagsEndTheSimulatorWithAReason) {
  const struct {
    std::vector<std::string> flags;
    const char* message;
  } cases[] = {
      {{"--rtsp", "--rtsp-codec", "opus"}, "--rtsp-codec needs pcmu, pcma or aac, not 'opus'"},
      {{"--rtsp", "--rtsp-auth=ntlm"}, "--rtsp-auth needs digest, basic or none, not 'ntlm'"},
      {{"--rtsp-one-session"}, "the --rtsp-... options need --rtsp"},
      {{"--rtsp", "--rtsp-session-timeout", "0"}, "--rtsp-session-timeout needs a number from 1"},
      {{"--rtsp", "--rtsp-port", "65535", "--count", "2"}, "--rtsp-port plus --count runs past"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    CamSimProcess sim(c.flags);
    EXPECT_FALSE(sim.Started());
    EXPECT_EQ(sim.Stop(), 2);
    EXPECT_NE(sim.Stderr().find(c.message), std::string::npos) << sim.Stderr();
  }
}

}  // namespace
}  // namespace sonvelle::test
