// SPDX-License-Identifier: MIT
// GStreamer's ONVIF RTSP server as the second stream camera (tests/talk/peers): what a raw
// client sends on its talk track arrives decoded in its WAV file, session after session, so
// the talk tests can trust it as a judge independent of the simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/camsim/CamsimRtspClient.h"
#include "tests/support/OnvifPeer.h"
#include "tests/support/WaitUntil.h"

namespace sonvelle::test {
namespace {

constexpr const char* kPeerRequire = "Require: www.onvif.org/ver20/backchannel\r\n";
constexpr int kPeerPackets = 15;
constexpr size_t kPeerPacketBytes = 160;  // 20 ms at 8 kHz

// The control URL of the description's sendonly track, resolved against Content-Base.
std::string TalkControl(const RtspReply& describe) {
  const size_t sendonly = describe.body.find("a=sendonly");
  const size_t media = describe.body.rfind("m=audio", sendonly);
  if (sendonly == std::string::npos || media == std::string::npos) return {};
  const size_t control = describe.body.find("a=control:", media);
  if (control == std::string::npos) return {};
  const std::string value =
      describe.body.substr(control + 10, describe.body.find("\r\n", control) - control - 10);
  if (value.rfind("rtsp://", 0) == 0) return value;
  std::string base = describe.Header("Content-Base");
  if (!base.empty() && base.back() != '/') base += '/';
  return base + value;
}

uint16_t PortOf(const std::string& url) {
  return static_cast<uint16_t>(std::atoi(url.c_str() + url.rfind(':') + 1));
}

// One talk session: the known bytes in every packet, paced as a live source would send them.
// lost: the index of a packet left out (its sequence number skipped), or -1.
void TalkOnce(const std::string& url, int payloadType, const std::string& bytes, int lost) {
  RtspWireClient client(PortOf(url));
  ASSERT_TRUE(client.Connected());
  const RtspReply describe = client.Request("DESCRIBE", url, kPeerRequire);
  ASSERT_EQ(describe.status, 200) << describe.head;
  const std::string control = TalkControl(describe);
  ASSERT_FALSE(control.empty()) << describe.body;
  const RtspReply setup = client.Request(
      "SETUP", control,
      std::string("Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n") + kPeerRequire);
  ASSERT_EQ(setup.status, 200) << setup.head;
  const std::string session = "Session: " + setup.SessionId() + "\r\n";
  ASSERT_EQ(client.Request("PLAY", url, session + kPeerRequire).status, 200);
  std::string payload;
  while (payload.size() < kPeerPacketBytes) payload += bytes;
  payload.resize(kPeerPacketBytes);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPeerPackets; ++i) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * i));
    if (i == lost) continue;
    ASSERT_TRUE(client.SendInterleaved(
        0, RtpPacket(payloadType, static_cast<uint16_t>(100 + i),
                     static_cast<uint32_t>(i * kPeerPacketBytes), 0x0ddba11, payload)));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(client.Request("TEARDOWN", url, session).status, 200);
}

TEST(RtspOnvifPeer, TalkTrackArrivesDecodedSessionAfterSession) {
  std::string why;
  if (!OnvifPeer::Available(&why)) GTEST_SKIP() << why;
  const struct {
    const char* codec;
    int rounds;
    int payloadType;
    std::string bytes;
    std::vector<int16_t> samples;  // what every G.711 decoder makes of them
  } cases[] = {
      {"pcmu", 6, 0, std::string("\xff\x00\x80\xef", 4), {0, -32124, 32124, 132}},
      {"pcma", 2, 8, std::string("\xd5\x2a\xaa\xc5", 4), {8, -32256, 32256, 264}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    OnvifPeer peer(c.codec);
    ASSERT_TRUE(peer.Started()) << peer.Error();
    // Its talk sources were sometimes left stopped after SETUP, mostly from the fifth session
    // on: each of several sessions in a row delivers every sample. The second session loses
    // a packet, which once aborted the server; it goes on, and the gap stays a gap.
    size_t before = 0;
    for (int round = 1; round <= c.rounds; ++round) {
      SCOPED_TRACE("session " + std::to_string(round));
      const int lost = round == 2 ? 7 : -1;
      TalkOnce(peer.Url(), c.payloadType, c.bytes, lost);
      const size_t expected =
          before + static_cast<size_t>(kPeerPackets - (lost >= 0 ? 1 : 0)) * kPeerPacketBytes;
      EXPECT_TRUE(WaitUntil([&] { return peer.Samples().size() >= expected; }, 5000))
          << peer.Samples().size() << " samples of " << expected;
      const std::vector<int16_t> samples = peer.Samples();
      ASSERT_EQ(samples.size(), expected);
      for (size_t i = before; i < expected; ++i)
        ASSERT_EQ(samples[i], c.samples[i % c.samples.size()]) << "sample " << i;
      before = expected;
    }
    EXPECT_EQ(peer.Sessions(), c.rounds);
  }
}

}  // namespace
}  // namespace sonvelle::test
