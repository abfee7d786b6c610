// SPDX-License-Identifier: MIT
// One talk session against a scripted camera that records the bytes: the requests and the
// headers the camera depends on, the interleaved and UDP media, keep-alive and TEARDOWN.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "res/Version.h"
#include "talk/DigestAuth.h"
#include "talk/RtspSession.h"
#include "tests/talk/RtspSessionWire.h"

namespace {

using sonvelle::test::DescribeAnswer;
using sonvelle::test::PeerRecord;
using sonvelle::test::RtspAnswer;
using sonvelle::test::RtspPeer;
using sonvelle::test::TalkCamera;

std::vector<uint8_t> RtpPacket(uint16_t sequence, uint32_t time, size_t payload = 160) {
  // Twelve header bytes plus the payload, all preset to 0xd5. The SSRC in bytes 8 to 11 is not
  // written afterwards and keeps that value, the same in every packet.
  std::vector<uint8_t> packet(12 + payload, 0xd5);
  // RTP version 2, with no padding, extension or contributing sources, which is why the header is
  // exactly 12 bytes.
  packet[0] = 0x80;
  // Payload type 8 is PCMA, the format the session is expected to pick from the scripted
  // description. The marker bit is clear.
  packet[1] = 8;
  // Sequence and time go in with the high byte first: time 1120 is 0x460 and becomes 00 00 04 60.
  packet[2] = static_cast<uint8_t>(sequence >> 8);
  packet[3] = static_cast<uint8_t>(sequence);
  for (int i = 0; i < 4; ++i) packet[4 + i] = static_cast<uint8_t>(time >> (24 - 8 * i));
  return packet;
}

talk::TalkTarget Target(const RtspPeer& peer, talk::Credentials credentials = {}) {
  // The peer must have been started before this is called, because its URL contains the port that
  // Start obtains.
  return {"cam", peer.Url(), std::move(credentials)};
}

TEST(RtspSession, TcpSessionSendsTheBytesACameraDependsOn) {
  RtspPeer peer(TalkCamera());
  ASSERT_TRUE(peer.Start());
  talk::RtspSession session(Target(peer), talk::Transport::Tcp, 2000, nullptr);
  ASSERT_TRUE(session.Open()) << session.Error();
  EXPECT_EQ(session.Format().Name(), "PCMA/8000");
  EXPECT_EQ(session.Format().payloadType, 8);
  for (uint16_t i = 0; i < 5; ++i) {
    // The time advances by the 160 samples of each packet, one byte per sample in PCMA, so the
    // fifth packet carries 640.
    const std::vector<uint8_t> packet = RtpPacket(i, i * 160u);
    ASSERT_TRUE(session.SendRtp(packet.data(), packet.size(), 1000)) << session.Error();
  }
  session.Close();
  // The peer's thread may still be reading when Close returns. Frames and TEARDOWN share one
  // stream in order, so once TEARDOWN is recorded all the frames sent before it are recorded too.
  ASSERT_TRUE(peer.WaitForMethod("TEARDOWN", 2000));

  const std::vector<PeerRecord> requests = peer.Requests();
  // This check also fixes the number of requests at four, which keeps expected[i] below within its
  // array.
  ASSERT_EQ(peer.Methods(), (std::vector<std::string>{"DESCRIBE", "SETUP", "PLAY", "TEARDOWN"}));
  const std::string base = "rtsp://127.0.0.1:" + std::to_string(peer.Port()) + "/talk";
  // The uri is what follows the base. DESCRIBE uses the URL as given. SETUP resolves the third
  // media section's "trackID=2" against the Content-Base, and PLAY and TEARDOWN go to the
  // Content-Base itself, which ends in a slash. The Session value is the id alone, without the
  // ";timeout=60" the camera sent with it.
  struct Expected {
    const char* uri;
    const char* require;
    const char* session;
  } const expected[] = {
      {"", "www.onvif.org/ver20/backchannel", ""},
      {"/trackID=2", "www.onvif.org/ver20/backchannel", ""},
      {"/", "", "5E55"},
      {"/", "", "5E55"},
  };
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i].raw);
    EXPECT_EQ(requests[i].uri, base + expected[i].uri);
    EXPECT_EQ(requests[i].Header("CSeq"), std::to_string(i + 1));
    EXPECT_EQ(requests[i].Header("User-Agent"), "sonvelle/" SONVELLE_VERSION);
    EXPECT_EQ(requests[i].Header("Require"), expected[i].require);
    EXPECT_EQ(requests[i].Header("Session"), expected[i].session);
    EXPECT_EQ(requests[i].Header("Authorization"), "");
  }
  EXPECT_EQ(requests[0].Header("Accept"), "application/sdp");
  // The client proposes channels 0-1 but the scripted answer says 4-5. The frames below must
  // therefore arrive on 4, which shows that the answer is used and not the proposal.
  EXPECT_EQ(requests[1].Header("Transport"), "RTP/AVP/TCP;unicast;interleaved=0-1");

  // Every packet whole, in order, on the channel SETUP's answer gave.
  const std::vector<std::string> frames = peer.Frames();
  // The exact count matters: an extra frame on the connection would fail the test as much as a
  // lost one.
  ASSERT_EQ(frames.size(), 5u);
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::vector<uint8_t> packet =
        RtpPacket(static_cast<uint16_t>(i), static_cast<uint32_t>(i) * 160u);
    // Frames() puts the channel byte in front of the payload, so a single comparison covers the
    // channel and every byte of the packet.
    EXPECT_EQ(frames[i], std::string("\x04", 1) + std::string(packet.begin(), packet.end()));
  }
}

TEST(RtspSession, UdpSessionSendsRtpToTheServerPort) {
  // This socket plays the camera's RTP port. It is bound before the peer is scripted, because the
  // port number it gets has to be written into the SETUP answer.
  const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(getsockname(udp, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int serverPort = ntohs(address.sin_port);

  // Only the SETUP answer is replaced; DESCRIBE and PLAY keep their defaults from TalkCamera.
  RtspPeer peer(TalkCamera(
      {{"SETUP",
        {{RtspAnswer("200 OK",
                     "Session: U1\r\nTransport: RTP/AVP;unicast;client_port=1-2;server_port=" +
                         std::to_string(serverPort) + "-" + std::to_string(serverPort + 1) +
                         "\r\n")}}}}));
  ASSERT_TRUE(peer.Start());
  talk::RtspSession session(Target(peer), talk::Transport::Udp, 2000, nullptr);
  ASSERT_TRUE(session.Open()) << session.Error();
  const std::vector<uint8_t> packet = RtpPacket(7, 1120);
  ASSERT_TRUE(session.SendRtp(packet.data(), packet.size(), 1000)) << session.Error();

  pollfd p{udp, POLLIN, 0};
  // The 2 second limit makes a packet that never arrives a test failure instead of a recvfrom that
  // blocks forever.
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  uint8_t got[2048];
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  const ssize_t n =
      recvfrom(udp, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
  ASSERT_EQ(n, static_cast<ssize_t>(packet.size()));
  EXPECT_EQ(std::vector<uint8_t>(got, got + n), packet);
  session.Close();
  close(udp);

  const std::vector<PeerRecord> requests = peer.Requests();
  // Request 0 is DESCRIBE and request 1 is SETUP, so the size has to be known before requests[1]
  // is read.
  ASSERT_GE(requests.size(), 2u);
  const std::string transport = requests[1].Header("Transport");
  // client_port=A-B with A even, B = A + 1, and A the port the packet came from.
  const std::string prefix = "RTP/AVP;unicast;client_port=";
  // rfind with position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(transport.rfind(prefix, 0), 0u) << transport;
  // stoi stops at the dash: from "5000-5001" it reads 5000. The comparison below then rebuilds the
  // whole header from that number, which also rules out anything after the port pair.
  const int clientPort = std::stoi(transport.substr(prefix.size()));
  EXPECT_EQ(clientPort % 2, 0);
  EXPECT_EQ(transport, prefix + std::to_string(clientPort) + "-" + std::to_string(clientPort + 1));
  EXPECT_EQ(ntohs(from.sin_port), clientPort);
  EXPECT_TRUE(peer.WaitForMethod("TEARDOWN", 2000));
}

TEST(RtspSession, KeepAliveComesBeforeHalfTheSessionTimeOut) {
  struct Case {
    const char* name;
    // What the peer says to GET_PARAMETER. OPTIONS is not scripted in either case, so the peer
    // answers it with its plain 200.
    std::string getParameterAnswer;
    std::vector<std::string> methods;  // the keep-alives, in order
  } const cases[] = {
      {"GET_PARAMETER taken", RtspAnswer("200 OK"), {"GET_PARAMETER", "GET_PARAMETER"}},
      {"GET_PARAMETER refused, then OPTIONS",
       RtspAnswer("501 Not Implemented"),
       {"GET_PARAMETER", "OPTIONS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The changed SETUP answer sets a 2 second time-out in place of the usual 60, which makes half
    // the time-out 1000 ms.
    RtspPeer peer(TalkCamera(
        {{"SETUP",
          {{RtspAnswer("200 OK",
                       "Session: K1;timeout=2\r\nTransport: RTP/AVP/TCP;interleaved=0-1\r\n")}}},
         {"GET_PARAMETER", {{c.getParameterAnswer}}}}));
    ASSERT_TRUE(peer.Start());
    talk::RtspSession session(Target(peer), talk::Transport::Tcp, 2000, nullptr);
    ASSERT_TRUE(session.Open()) << session.Error();
    // Long enough for two keep-alives at a 2 s time-out, not for the camera to end the session.
    for (int i = 0; i < 36; ++i) {
      // The test calls Service repeatedly to drive the keep-alives. 36 rounds with 50 ms of sleep
      // last at least 1.8 seconds. Service must also return true in the second case: a refused
      // GET_PARAMETER does not end the session.
      ASSERT_TRUE(session.Service(1000)) << session.Error();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    session.Close();
    std::vector<PeerRecord> keepAlives;
    int64_t playAt = -1;
    // The times are taken by the peer as requests arrive, on one clock, so PLAY and the
    // keep-alives can be subtracted from each other.
    for (const PeerRecord& record : peer.Requests()) {
      if (record.method == "PLAY") playAt = record.atMs;
      if (record.method == "GET_PARAMETER" || record.method == "OPTIONS")
        keepAlives.push_back(record);
    }
    // Stops the test before keepAlives[1] is read if fewer than two came.
    ASSERT_GE(keepAlives.size(), 2u);
    EXPECT_EQ(keepAlives[0].method, c.methods[0]);
    EXPECT_EQ(keepAlives[1].method, c.methods[1]);
    EXPECT_EQ(keepAlives[0].Header("Session"), "K1");
    // Before half the time-out after PLAY, and again before half the time-out after that.
    EXPECT_LT(keepAlives[0].atMs - playAt, 1000);
    // Measured from the first keep-alive to the last one recorded, so all of them must fall within
    // 1000 ms of the first.
    EXPECT_LT(keepAlives.back().atMs - keepAlives[0].atMs, 1000);
  }
}

TEST(RtspSession, DigestAndBasicAnswersGoOnEveryLaterRequest) {
  // Contains a colon, '@', '/', '%' and a space, characters that have a meaning in URLs or in
  // USER:PASSWORD. The password must go into the answers exactly as written.
  const std::string password = "p:a@s/s% word";
  const std::string digest =
      "WWW-Authenticate: Digest realm=\"cam\", nonce=\"n1\", qop=\"auth\", opaque=\"op\"\r\n";
  struct Case {
    const char* name;
    sonvelle::test::PeerScriptTable script;
    // One entry per expected request, retries included. In the stale case these are DESCRIBE
    // without an answer, DESCRIBE and SETUP with n1, then SETUP again, PLAY and TEARDOWN with n2.
    std::vector<std::string> nonces;  // of each request's Authorization, "-" for none
  } const cases[] = {
      {"Digest",
       TalkCamera({{"DESCRIBE", {{RtspAnswer("401 Unauthorized", digest)}, {DescribeAnswer()}}}}),
       {"-", "n1", "n1", "n1", "n1"}},
      {"stale nonce at SETUP",
       TalkCamera(
           {{"DESCRIBE", {{RtspAnswer("401 Unauthorized", digest)}, {DescribeAnswer()}}},
            {"SETUP",
             {{RtspAnswer("401 Unauthorized",
                          "WWW-Authenticate: Digest realm=\"cam\", nonce=\"n2\", qop=auth, "
                          "stale=true\r\n")},
              {RtspAnswer(
                  "200 OK",
                  "Session: S;timeout=60\r\nTransport: RTP/AVP/TCP;interleaved=0-1\r\n")}}}}),
       {"-", "n1", "n1", "n2", "n2", "n2"}},
      {"Basic",
       TalkCamera({{"DESCRIBE",
                    {{RtspAnswer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"cam\"\r\n")},
                     {DescribeAnswer()}}}}),
       {"-", "Basic", "Basic", "Basic", "Basic"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtspPeer peer(c.script);
    ASSERT_TRUE(peer.Start());
    talk::RtspSession session(Target(peer, {"admin", password}), talk::Transport::Tcp, 2000,
                              nullptr);
    ASSERT_TRUE(session.Open()) << session.Error();
    session.Close();
    ASSERT_TRUE(peer.WaitForMethod("TEARDOWN", 2000));
    const std::vector<PeerRecord> requests = peer.Requests();
    // Equal sizes prove that each 401 led to exactly one retry, and they keep the index into
    // c.nonces valid below.
    ASSERT_EQ(requests.size(), c.nonces.size());
    int expectedCount = 0;
    std::string lastNonce;
    for (size_t i = 0; i < requests.size(); ++i) {
      SCOPED_TRACE(requests[i].raw);
      const std::string header = requests[i].Header("Authorization");
      if (c.nonces[i] == "-") {
        EXPECT_EQ(header, "");
        continue;
      }
      if (c.nonces[i] == "Basic") {
        // The Base64 form of "admin:" followed by the password above, with its own colon and space
        // unchanged.
        EXPECT_EQ(header, "Basic YWRtaW46cDphQHMvcyUgd29yZA==");
        continue;
      }
      // The response is checked by the Digest function the unit tests hold to values from
      // outside; here what matters is that each request's own method, URI and count went in.
      if (c.nonces[i] != lastNonce) expectedCount = 0;
      lastNonce = c.nonces[i];
      char nc[9];
      // nc is eight hexadecimal digits, 1 being "00000001", so the buffer needs nine bytes with
      // the final zero.
      std::snprintf(nc, sizeof nc, "%08x", ++expectedCount);
      const size_t cnonceAt = header.find("cnonce=\"");
      ASSERT_NE(cnonceAt, std::string::npos);
      // The client chooses the cnonce, so it can only be read back from the header. The 8 skips
      // the characters of cnonce=" and the value runs to the next quote.
      const std::string cnonce =
          header.substr(cnonceAt + 8, header.find('"', cnonceAt + 8) - cnonceAt - 8);
      talk::AuthChallenge challenge;
      std::string why;
      // The challenge is rebuilt without the opaque value, which the digest calculation does not
      // use. It is only echoed, and is checked separately below.
      ASSERT_TRUE(talk::ParseChallenges(
          {"Digest realm=\"cam\", qop=auth, nonce=\"" + c.nonces[i] + "\""}, &challenge, &why));
      const std::string response = talk::DigestResponse(
          challenge, {"admin", password}, requests[i].method, requests[i].uri, cnonce, nc);
      EXPECT_NE(header.find("response=\"" + response + "\""), std::string::npos);
      EXPECT_NE(header.find(std::string("nc=") + nc), std::string::npos);
      EXPECT_NE(header.find("uri=\"" + requests[i].uri + "\""), std::string::npos);
      EXPECT_NE(header.find("username=\"admin\""), std::string::npos);
      // Only the n1 challenge carried an opaque value; the n2 challenge has none to send back.
      if (c.nonces[i] == "n1") {
        EXPECT_NE(header.find("opaque=\"op\""), std::string::npos);
      }
    }
  }
}

}  // namespace
