// SPDX-License-Identifier: MIT
// The talk encoders as a camera receives them: what GStreamer's own decoders (or ffmpeg for
// AAC) make of the packets follows the input, the RTP clock counts samples, and an AAC offer
// is met exactly or refused with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "talk/AacConfig.h"
#include "talk/RtpHeader.h"
#include "talk/TalkEncoder.h"
#include "tests/talk/SoundCheck.h"

namespace sonvelle::test {
namespace {

using talk::Codec;
using talk::EncodedPacket;
using talk::TalkEncoder;
using talk::TalkFormat;

// Drives TalkEncoder through Start, Push, Pull and Finish, and judges the packets by decoding them
// again. EncodeAll does the feeding and draining for both sound tests, which then check the RTP
// fields packet by packet, join the payloads and compare the decoded sound with a sweep made
// directly at the output rate. The last two tests stop at Start: one varies the AAC offer over a
// fixed input, the other varies the input under a fixed format. This is the length of the test
// sound in seconds.
constexpr double kSeconds = 1.5;

// The channel count keeps TalkFormat's default; the test of AAC refusals sets it afterwards.
TalkFormat Format(Codec codec, int payloadType, int rate, std::string fmtp = {}) {
  TalkFormat format;
  format.codec = codec;
  format.payloadType = payloadType;
  format.rate = rate;
  format.fmtp = std::move(fmtp);
  return format;
}

const char kAacOffer[] =
    "streamtype=5;profile-level-id=15;mode=AAC-hbr;config=1408;sizelength=13;indexlength=3;"
    "indexdeltalength=3";

// Every packet of the input, pushed in uneven blocks as a source delivers them.
std::vector<EncodedPacket> EncodeAll(TalkEncoder& encoder, const std::vector<int16_t>& input,
                                     int channels) {
  std::vector<EncodedPacket> packets;
  const long frames = long(input.size()) / channels;
  // Blocks run 317, 819, 1333, 431 and so on, always between 100 and 1599 frames, so the loop
  // always moves on and packet borders do not line up with block borders. `at` must advance by the
  // old block before the next size is worked out.
  for (long at = 0, block = 317; at < frames; at += block, block = block * 7 % 1500 + 100) {
    const long count = std::min(block, frames - at);
    EXPECT_TRUE(encoder.Push(input.data() + at * channels, count)) << encoder.Error();
    encoder.Pull(&packets, 0);
  }
  // Finish follows the last Push; the loop after it collects what the encoder still holds. Its 500
  // tries are a bound, so an encoder that does not reach its end fails the check below instead of
  // looping forever.
  encoder.Finish();
  for (int i = 0; i < 500 && !encoder.Ended(); ++i) {
    EXPECT_TRUE(encoder.Pull(&packets, 20)) << encoder.Error();
  }
  EXPECT_TRUE(encoder.Ended());
  return packets;
}

TEST(TalkEncoder, G711PacketsDecodeBackToTheInputWithTheClockCountingSamples) {
  const struct {
    Codec codec;
    int payloadType;
    int inputRate;
    int inputChannels;
  } cases[] = {
      {Codec::Pcma, 8, 44100, 2},
      {Codec::Pcmu, 0, 16000, 1},
      {Codec::Pcma, 8, 8000, 1},
      {Codec::Pcmu, 0, 48000, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.inputRate) + "/" + std::to_string(c.inputChannels));
    // The output is 8 kHz whatever the input, so the rows cover resampling from 44.1, 16 and 48
    // kHz, stereo input, and an input already at 8 kHz.
    const TalkFormat format = Format(c.codec, c.payloadType, 8000);
    TalkEncoder encoder;
    ASSERT_TRUE(encoder.Start(format, c.inputRate, c.inputChannels)) << encoder.Error();
    const std::vector<EncodedPacket> packets =
        EncodeAll(encoder, Sweep(c.inputRate, c.inputChannels, kSeconds), c.inputChannels);
    ASSERT_GT(packets.size(), 10u);

    // Also serves as the expected clock: before packet i is added, its size is the number of
    // samples sent so far. With 160 a packet, packet 3 must carry timestamp 480, so the checks
    // have to come before the insert.
    std::vector<uint8_t> payload;
    for (size_t i = 0; i < packets.size(); ++i) {
      talk::RtpFields fields;
      ASSERT_TRUE(talk::ReadRtpFields(packets[i].bytes.data(), packets[i].bytes.size(), &fields));
      EXPECT_EQ(fields.payloadType, c.payloadType);
      EXPECT_EQ(fields.sequence, uint16_t(i)) << "packet " << i;
      // 20 ms at 8 kHz, one byte a sample: the clock moves on by the samples sent.
      const size_t samples = packets[i].bytes.size() - talk::kRtpHeaderSize;
      EXPECT_EQ(fields.timestamp, uint32_t(payload.size())) << "packet " << i;
      EXPECT_EQ(packets[i].rtpTime, payload.size());
      EXPECT_EQ(packets[i].durationTicks, samples) << "packet " << i;
      // The last packet is exempt, since it carries whatever is left over.
      if (i + 1 < packets.size()) {
        EXPECT_EQ(samples, 160u) << "packet " << i;
      }
      payload.insert(payload.end(), packets[i].bytes.begin() + talk::kRtpHeaderSize,
                     packets[i].bytes.end());
    }
    const std::vector<int16_t> decoded = DecodeG711(c.codec == Codec::Pcma, payload, format.rate);
    const std::vector<int16_t> reference = Sweep(format.rate, 1, kSeconds);
    // The length may differ by one packet, 160 samples or 20 ms.
    EXPECT_NEAR(double(decoded.size()), double(reference.size()), 160.0);
    // The search reaches 80 samples, 10 ms, either way, well beyond the 16 allowed below, so a
    // larger delay is measured and reported instead of merely spoiling the correlation.
    const Likeness likeness = Compare(reference, decoded, 80);
    EXPECT_GT(likeness.correlation, 0.99);
    EXPECT_LE(std::abs(likeness.delay), 16) << "a delay of over 2 ms";
  }
}

TEST(TalkEncoder, AacPacketsCarryTheOfferedConfigAndDecodeBackToTheInput) {
  const TalkFormat format = Format(Codec::Aac, 97, 16000, kAacOffer);
  TalkEncoder encoder;
  ASSERT_TRUE(encoder.Start(format, 44100, 2)) << encoder.Error();
  const std::vector<EncodedPacket> packets = EncodeAll(encoder, Sweep(44100, 2, kSeconds), 2);
  ASSERT_GT(packets.size(), 10u);
  std::vector<std::vector<uint8_t>> units;
  for (size_t i = 0; i < packets.size(); ++i) {
    talk::RtpFields fields;
    ASSERT_TRUE(talk::ReadRtpFields(packets[i].bytes.data(), packets[i].bytes.size(), &fields));
    EXPECT_EQ(fields.payloadType, 97);
    EXPECT_EQ(fields.sequence, uint16_t(i));
    // Only the step between packets is checked, so the first packet may start at any clock value.
    if (i > 0) {
      // One access unit of 1024 samples a packet: the clock moves on by exactly that.
      EXPECT_EQ(packets[i].rtpTime - packets[i - 1].rtpTime, 1024u) << "packet " << i;
    }
    const auto more = AacUnits(packets[i].bytes.data() + talk::kRtpHeaderSize,
                               packets[i].bytes.size() - talk::kRtpHeaderSize);
    EXPECT_EQ(more.size(), 1u) << "packet " << i;
    units.insert(units.end(), more.begin(), more.end());
  }
  std::string error;
  // The units come out of RTP bare, and ffmpeg needs the rate and channel count, which the ADTS
  // headers supply in front of each unit.
  const std::vector<int16_t> decoded = DecodeAdts(AdtsFrames(units, 16000, 1), 16000, &error);
  ASSERT_FALSE(decoded.empty()) << error;
  const std::vector<int16_t> reference = Sweep(16000, 1, kSeconds);
  // Allows two access units of 1024 samples, because AAC works in whole units and the coded sound
  // need not end where the input does.
  EXPECT_NEAR(double(decoded.size()), double(reference.size()), 2048.0);
  // A codec delay is expected here, so the search covers 3000 samples, 187.5 ms at 16 kHz. The
  // delay found is printed on failure but has no limit of its own.
  const Likeness likeness = Compare(reference, decoded, 3000);
  EXPECT_GT(likeness.correlation, 0.99) << "delay " << likeness.delay;
}

TEST(TalkEncoder, AacOffersTheEncoderCannotMeetAreRefusedWithTheReason) {
  const struct {
    int rate;
    int channels;
    const char* fmtp;
    const char* refusal;  // a part of the reason; empty: taken
  } cases[] = {
      {16000, 1, kAacOffer, ""},
      {16000, 1, "mode=AAC-hbr", ""},
      {48000, 2, "config=1190;mode=aac-hbr;SizeLength=13", ""},
      {16000, 1, "config=1208", "config 1208 cannot be matched"},  // 44.1 kHz in the config
      {16000, 1, "config=0c08", "config 0c08 cannot be matched"},  // AAC Main
      {16000, 1, "config=140856e5", "cannot be matched"},          // with an SBR extension
      {16000, 1, "mode=AAC-lbr;config=1408", "mode=AAC-lbr"},      // 6-bit sizes
      {16000, 1, "mode=AAC-hbr;sizelength=6;config=1408", "sizelength=6"},
      {16000, 3, "", "3 channels"},
      {17000, 1, "", "17000 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fmtp);
    // The row's rate and channels describe the offer. The input stays at 16 kHz mono, which the
    // first rows show is accepted, so a refusal must come from the offer.
    TalkFormat format = Format(Codec::Aac, 97, c.rate, c.fmtp);
    format.channels = c.channels;
    TalkEncoder encoder;
    const bool started = encoder.Start(format, 16000, 1);
    if (std::string(c.refusal).empty()) {
      EXPECT_TRUE(started) << encoder.Error();
    } else {
      EXPECT_FALSE(started);
      EXPECT_NE(encoder.Error().find(c.refusal), std::string::npos) << encoder.Error();
    }
  }
}

TEST(TalkEncoder, InputItCannotTakeIsRefusedBeforeAnythingStarts) {
  const struct {
    int rate;
    int channels;
  } cases[] = {{16000, 0}, {16000, 3}, {0, 1}, {500, 1}};
  for (const auto& c : cases) {
    TalkEncoder encoder;
    // The format is the same plain PCMU each time, so only the input's rate or channel count can
    // be the reason.
    EXPECT_FALSE(encoder.Start(Format(Codec::Pcmu, 0, 8000), c.rate, c.channels));
    EXPECT_NE(encoder.Error().find("channels at"), std::string::npos) << encoder.Error();
    const int16_t silence[4] = {};
    // A failed Start must leave the encoder refusing samples, not holding them for a stream that
    // does not exist.
    EXPECT_FALSE(encoder.Push(silence, 2));
  }
}

}  // namespace
}  // namespace sonvelle::test
