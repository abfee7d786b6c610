// SPDX-License-Identifier: MIT
// The small parts of the talk media: each camera's RTP header, the meter's level and the
// pacing clock's due times.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "talk/LevelMeter.h"
#include "talk/Pacer.h"
#include "talk/RtpHeader.h"

namespace sonvelle::test {
namespace {

// Tests RTP header rewriting, block level metering and packet pacing with plain calls on small
// in-memory data. The header tests build a 14-byte packet with Packet, rewrite it in place and
// read the fields back, so writer and reader are checked against each other. The level tests feed
// generated waveforms, and the pacing tests compare due times with worked values. Only the sleep
// test depends on the real clock.
std::vector<uint8_t> Packet(bool marker, int payloadType, uint16_t sequence, uint32_t timestamp) {
  return {0x80,
          uint8_t((marker ? 0x80 : 0) | payloadType),
          uint8_t(sequence >> 8),
          uint8_t(sequence),
          uint8_t(timestamp >> 24),
          uint8_t(timestamp >> 16),
          uint8_t(timestamp >> 8),
          uint8_t(timestamp),
          0x11,
          0x22,
          0x33,
          0x44,
          0xd5,
          0x55};
}

// The expected outputs are the packet's own numbers plus the rewrite's offsets, cut to the field
// width. In the second case 7 + 0xfffe = 0x10005 leaves 5 in 16 bits, and 0x1a0 + 0xffffff00
// leaves 0xa0 in 32.
TEST(RtpHeader, EachCamerasCopyGetsItsOwnTypeSourceAndStartingPoints) {
  const struct {
    bool marker;
    uint16_t sequence;
    uint32_t timestamp;
    talk::RtpRewrite rewrite;
    uint16_t sequenceOut;
    uint32_t timestampOut;
  } cases[] = {
      {false, 0, 0, {8, 0xdeadbeef, 1000, 5000}, 1000, 5000},
      {true, 7, 0x1a0, {97, 1, 0xfffe, 0xffffff00}, 5, 0xa0},  // both wrap around
      {false, 0xffff, 0xffffffff, {0, 0, 1, 1}, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> packet = Packet(c.marker, 0, c.sequence, c.timestamp);
    ASSERT_TRUE(talk::RewriteRtp(packet.data(), packet.size(), c.rewrite));
    talk::RtpFields fields;
    ASSERT_TRUE(talk::ReadRtpFields(packet.data(), packet.size(), &fields));
    EXPECT_EQ(fields.payloadType, c.rewrite.payloadType);
    // Marker and payload type share the second byte, so writing the type must keep the top bit:
    // type 97 with the marker set is 0xe1.
    EXPECT_EQ(fields.marker, c.marker);
    EXPECT_EQ(fields.sequence, c.sequenceOut);
    EXPECT_EQ(fields.timestamp, c.timestampOut);
    EXPECT_EQ(fields.ssrc, c.rewrite.ssrc);
    EXPECT_EQ(packet[0], 0x80);
    EXPECT_EQ(packet[12], 0xd5) << "the payload stays as it was";
    EXPECT_EQ(packet[13], 0x55);
  }
}

TEST(RtpHeader, WhatIsNoRtpIsLeftAlone) {
  std::vector<uint8_t> shortPacket = Packet(false, 0, 1, 2);
  // One byte short of the fixed 12-byte RTP header.
  shortPacket.resize(11);
  std::vector<uint8_t> versionOne = Packet(false, 0, 1, 2);
  // The version sits in the top two bits: 0x40 is version 1, 0x80 is version 2.
  versionOne[0] = 0x40;
  const std::vector<uint8_t> before = versionOne;
  const talk::RtpRewrite rewrite{8, 9, 10, 11};
  EXPECT_FALSE(talk::RewriteRtp(shortPacket.data(), shortPacket.size(), rewrite));
  EXPECT_FALSE(talk::RewriteRtp(versionOne.data(), versionOne.size(), rewrite));
  EXPECT_EQ(versionOne, before);
}

TEST(RtpHeader, RandomStartsDifferBetweenCameras) {
  std::set<uint32_t> sources;
  std::set<uint32_t> timestamps;
  for (int i = 0; i < 20; ++i) {
    const talk::RtpRewrite rewrite = talk::RandomRewrite(200 + i);
    // The inputs 200 to 219 do not fit the seven-bit type field, so 200 must come back as 72.
    EXPECT_EQ(rewrite.payloadType, (200 + i) & 0x7f);
    sources.insert(rewrite.ssrc);
    timestamps.insert(rewrite.timestampOffset);
  }
  // 20 draws of 32 bits collide with a chance of about 1 in 10^7.
  EXPECT_EQ(sources.size(), 20u);
  EXPECT_EQ(timestamps.size(), 20u);
}

TEST(LevelMeter, BlockLevelsInDbfs) {
  std::vector<int16_t> square(800), halfSquare(800), sine(800);
  for (size_t i = 0; i < square.size(); ++i) {
    square[i] = int16_t(i % 2 ? -32768 : 32767);
    halfSquare[i] = int16_t(i % 2 ? -16384 : 16384);
    // One period is 80 samples, so the block holds ten whole periods and no partial one shifts the
    // mean.
    sine[i] = int16_t(std::lround(32767 * std::sin(2 * 3.14159265358979 * double(i) / 80)));
  }
  const std::vector<int16_t> silence(800, 0);
  EXPECT_NEAR(talk::BlockDbfs(square.data(), long(square.size())), 0.0, 0.01);
  // Half of full scale is 20 * log10(0.5) = -6.02 dB; the sine below has an RMS of 1/sqrt(2),
  // hence -3.01.
  EXPECT_NEAR(talk::BlockDbfs(halfSquare.data(), long(halfSquare.size())), -6.02, 0.01);
  EXPECT_NEAR(talk::BlockDbfs(sine.data(), long(sine.size())), -3.01, 0.01);
  EXPECT_TRUE(std::isinf(talk::BlockDbfs(silence.data(), long(silence.size()))));
  EXPECT_LT(talk::BlockDbfs(silence.data(), long(silence.size())), 0);
  // An empty block counts as silence, even when the pointer leads to loud samples.
  EXPECT_TRUE(std::isinf(talk::BlockDbfs(square.data(), 0)));
}

TEST(Pacer, PacketsAreDueAtTheStartPlusTheirRtpTime) {
  const struct {
    int rate;
    uint64_t rtpTime;
    int64_t dueNs;
  } cases[] = {
      {8000, 0, 0},
      {8000, 160, 20'000'000},
      {16000, 1024, 64'000'000},
      {44100, 441, 10'000'000},
      {8000, uint64_t(1) << 32, int64_t(536870) * 1'000'000'000 + 912'000'000},  // past a wrap
  };
  for (const auto& c : cases) {
    const talk::Pacer pacer(1'000'000'000'000, c.rate);
    EXPECT_EQ(pacer.DueNs(c.rtpTime), 1'000'000'000'000 + c.dueNs) << c.rate << " " << c.rtpTime;
  }
}

TEST(Pacer, SleepsUntilAnAbsoluteTime) {
  const int64_t start = talk::MonotonicNs();
  talk::SleepUntilNs(start + 30'000'000);
  // Only the lower bound is checked, because the scheduler may wake the thread late.
  EXPECT_GE(talk::MonotonicNs(), start + 30'000'000);
}

}  // namespace
}  // namespace sonvelle::test
