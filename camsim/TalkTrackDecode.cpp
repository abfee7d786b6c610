// SPDX-License-Identifier: MIT
#include "camsim/TalkTrackDecode.h"

#include <array>

namespace camsim {
namespace {

// G.711 expands each byte by its segment (exponent) and step (mantissa); the tables are made
// once from that rule rather than typed in.
std::array<int16_t, 256> MuLawTable() {
  std::array<int16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    // Mu-law bytes are sent inverted, so the bits are flipped back first. The bias 0x84 is added
    // before the shift and taken off after it. Byte 0xff gives u = 0 and the sample 0; byte 0x00
    // gives u = 0xff, the magnitude (0x78 + 0x84) << 7 = 32256 and the sample -32124.
    const int u = ~byte & 0xff;
    const int magnitude = (((u & 0x0f) << 3) + 0x84) << ((u & 0x70) >> 4);
    table[byte] = static_cast<int16_t>((u & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
  }
  return table;
}

std::array<int16_t, 256> ALawTable() {
  std::array<int16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    // The XOR undoes A-law's inversion of every other bit. Unlike in mu-law, a set top bit then
    // means a positive sample: byte 0xd5 gives a = 0x80, segment 0 and the sample 8.
    const int a = byte ^ 0x55;
    int magnitude = (a & 0x0f) << 4;
    const int segment = (a & 0x70) >> 4;
    // Segments 0 and 1 have the same step of 16, so shifting starts at segment 2. The 8 is half a
    // step and puts the sample mid-interval. Byte 0xaa gives segment 7 and (0xf0 + 0x108) << 6 =
    // 32256.
    if (segment == 0)
      magnitude += 8;
    else if (segment == 1)
      magnitude += 0x108;
    else
      magnitude = (magnitude + 0x108) << (segment - 1);
    table[byte] = static_cast<int16_t>((a & 0x80) ? magnitude : -magnitude);
  }
  return table;
}

void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

bool ParseRtpHeader(const uint8_t* p, size_t size, RtpHeader* header) {
  if (size < 12 || (p[0] >> 6) != 2) return false;
  size_t offset = 12 + 4 * static_cast<size_t>(p[0] & 0x0f);
  if (p[0] & 0x10) {
    if (size < offset + 4) return false;
    // The extension's length counts 32-bit words after its own four bytes. With one CSRC and two
    // such words the payload starts at 16 + 4 + 8 = 28.
    offset += 4 + 4 * static_cast<size_t>((p[offset + 2] << 8) | p[offset + 3]);
  }
  size_t padding = 0;
  if (p[0] & 0x20) padding = p[size - 1];
  // Covers the CSRCs, the extension and the padding at once, and keeps payloadSize from wrapping
  // below zero. The caller's header is written only after it.
  if (size < offset + padding) return false;
  header->marker = (p[1] & 0x80) != 0;
  header->payloadType = p[1] & 0x7f;
  header->sequence = static_cast<uint16_t>((p[2] << 8) | p[3]);
  header->timestamp =
      (uint32_t{p[4]} << 24) | (uint32_t{p[5]} << 16) | (uint32_t{p[6]} << 8) | p[7];
  header->ssrc = (uint32_t{p[8]} << 24) | (uint32_t{p[9]} << 16) | (uint32_t{p[10]} << 8) | p[11];
  header->payloadOffset = offset;
  header->payloadSize = size - offset - padding;
  return true;
}

int16_t DecodeMuLaw(uint8_t byte) {
  static const std::array<int16_t, 256> kTable = MuLawTable();
  return kTable[byte];
}

int16_t DecodeALaw(uint8_t byte) {
  static const std::array<int16_t, 256> kTable = ALawTable();
  return kTable[byte];
}

bool AacPayloadToAdts(const uint8_t* payload, size_t size, int samplingIndex, int channels,
                      std::string* adts) {
  if (size < 2) return false;
  // The first two bytes give the length of the AU headers in bits, 16 for each AU, so the data of
  // a single AU starts at byte 4.
  const size_t headerBits = static_cast<size_t>((payload[0] << 8) | payload[1]);
  const size_t headerBytes = (headerBits + 7) / 8;
  if (headerBits % 16 != 0 || 2 + headerBytes > size) return false;
  size_t data = 2 + headerBytes;
  for (size_t h = 0; h < headerBits / 16; ++h) {
    // The upper 13 of the 16 bits are the size: bytes 0x06 0x40 give 192 | 8 = 200.
    const size_t auSize =
        static_cast<size_t>((payload[2 + 2 * h] << 5) | (payload[3 + 2 * h] >> 3));
    // Frames of earlier AUs are already in adts at this point, so a caller must drop the string on
    // false.
    if (data + auSize > size) return false;
    // ADTS counts its own seven header bytes in the frame length.
    const size_t frame = auSize + 7;
    const uint8_t header[7] = {
        0xff,
        0xf1,  // sync, MPEG-4, layer 0, no CRC
        static_cast<uint8_t>((1 << 6) | (samplingIndex << 2) | ((channels >> 2) & 1)),
        static_cast<uint8_t>(((channels & 3) << 6) | ((frame >> 11) & 3)),
        static_cast<uint8_t>((frame >> 3) & 0xff),
        static_cast<uint8_t>(((frame & 7) << 5) | 0x1f),
        0xfc};
    adts->append(reinterpret_cast<const char*>(header), sizeof header);
    adts->append(reinterpret_cast<const char*>(payload + data), auSize);
    data += auSize;
  }
  return true;
}

std::string WavHeader(int rate, int channels, uint32_t dataBytes) {
  std::string h = "RIFF";
  // RIFF's size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
  PutLe(&h, 36 + dataBytes, 4);
  h += "WAVEfmt ";
  PutLe(&h, 16, 4);
  PutLe(&h, 1, 2);  // PCM
  PutLe(&h, static_cast<uint32_t>(channels), 2);
  PutLe(&h, static_cast<uint32_t>(rate), 4);
  PutLe(&h, static_cast<uint32_t>(rate * channels * 2), 4);
  PutLe(&h, static_cast<uint32_t>(channels * 2), 2);
  PutLe(&h, 16, 2);
  h += "data";
  PutLe(&h, dataBytes, 4);
  return h;
}

}  // namespace camsim
