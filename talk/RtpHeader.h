// SPDX-License-Identifier: MIT
#pragma once
// One encoding feeds many cameras: each camera's copy of a packet gets its own payload type,
// source, and sequence and timestamp starting points, as RTP asks of every new stream.
#include <cstddef>
#include <cstdint>

namespace talk {

inline constexpr size_t kRtpHeaderSize = 12;

struct RtpFields {
  int payloadType = 0;
  bool marker = false;
  uint16_t sequence = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
};

// The fixed header's fields; false when the packet is shorter or not RTP version 2.
bool ReadRtpFields(const uint8_t* packet, size_t size, RtpFields* fields);

// What one camera's stream adds to the encoder's packets (which start at sequence 0 and
// timestamp 0).
struct RtpRewrite {
  int payloadType = 0;
  uint32_t ssrc = 0;
  uint16_t sequenceOffset = 0;
  uint32_t timestampOffset = 0;
};

// Random source and starting points for a camera's stream, and the camera's payload type.
RtpRewrite RandomRewrite(int payloadType);

// Rewrites the header in place (the marker bit and the rest of the packet stay); false when
// the packet is no RTP.
bool RewriteRtp(uint8_t* packet, size_t size, const RtpRewrite& rewrite);

}  // namespace talk
