// SPDX-License-Identifier: MIT
#pragma once
// Reading what arrives on the talk track: the RTP header, G.711 bytes as 16-bit samples, and
// AAC access units (RFC 3640's AAC-hbr) turned into ADTS frames a decoder can take.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

struct RtpHeader {
  bool marker = false;
  int payloadType = 0;
  uint16_t sequence = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  size_t payloadOffset = 0;  // after CSRCs and any extension
  size_t payloadSize = 0;    // padding left out
};

// False for a packet that is not RTP version 2 or is shorter than its header says.
bool ParseRtpHeader(const uint8_t* packet, size_t size, RtpHeader* header);

int16_t DecodeMuLaw(uint8_t byte);
int16_t DecodeALaw(uint8_t byte);

// Each AU of an AAC-hbr payload (13-bit sizes, 3-bit indices) as one ADTS frame of AAC-LC
// with this sampling index and channel count; false when the AU headers do not fit the payload.
bool AacPayloadToAdts(const uint8_t* payload, size_t size, int samplingIndex, int channels,
                      std::string* adts);

// A 44-byte WAV header for 16-bit PCM of this many data bytes.
std::string WavHeader(int rate, int channels, uint32_t dataBytes);

}  // namespace camsim
