// SPDX-License-Identifier: MIT
#include "talk/RtpHeader.h"

#include <random>

namespace talk {

namespace {

uint32_t RtpRead32(const uint8_t* p) {
  // The casts come before the shifts because a plain byte would be promoted to signed int, where a
  // value of 0x80 or more shifted by 24 reaches the sign bit.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void RtpWrite32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

}  // namespace

bool ReadRtpFields(const uint8_t* packet, size_t size, RtpFields* fields) {
  // The size is checked first so that the reads below stay inside the packet. The version is the
  // top two bits: a first byte of 0x80 gives 2.
  if (size < kRtpHeaderSize || (packet[0] >> 6) != 2) return false;
  fields->marker = (packet[1] & 0x80) != 0;
  fields->payloadType = packet[1] & 0x7f;
  fields->sequence = uint16_t((packet[2] << 8) | packet[3]);
  fields->timestamp = RtpRead32(packet + 4);
  fields->ssrc = RtpRead32(packet + 8);
  return true;
}

RtpRewrite RandomRewrite(int payloadType) {
  // Starting points a listener cannot guess, so two streams never look like one.
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<uint32_t> any;
  RtpRewrite rewrite;
  rewrite.payloadType = payloadType & 0x7f;
  rewrite.ssrc = any(generator);
  rewrite.sequenceOffset = uint16_t(any(generator));
  rewrite.timestampOffset = any(generator);
  return rewrite;
}

// The offsets are added to what the packet holds now, so each camera needs a fresh copy of the
// encoder's packet. A refused packet is left untouched.
bool RewriteRtp(uint8_t* packet, size_t size, const RtpRewrite& rewrite) {
  RtpFields fields;
  if (!ReadRtpFields(packet, size, &fields)) return false;
  packet[1] = uint8_t((packet[1] & 0x80) | (rewrite.payloadType & 0x7f));
  // The sum wraps at 16 bits as RTP sequence numbers do: 65530 plus an offset of 10 gives 4.
  const uint16_t sequence = uint16_t(fields.sequence + rewrite.sequenceOffset);
  packet[2] = uint8_t(sequence >> 8);
  packet[3] = uint8_t(sequence);
  RtpWrite32(packet + 4, fields.timestamp + rewrite.timestampOffset);
  RtpWrite32(packet + 8, rewrite.ssrc);
  return true;
}

}  // namespace talk
