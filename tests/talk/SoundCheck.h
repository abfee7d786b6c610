// SPDX-License-Identifier: MIT
#pragma once
// Sound for the talk tests: a test signal that never repeats (so a delay is found without
// doubt), how closely a decoded sound follows it, and decoders that judge what was sent.
#include <cstdint>
#include <string>
#include <vector>

namespace sonvelle::test {

// A rising sweep (300 Hz to 3 kHz, inside every talk format's band) under a slow swell:
// `seconds` of it at this rate, in every channel, at most half of full scale.
std::vector<int16_t> Sweep(int rate, int channels, double seconds);

struct Likeness {
  double correlation = 0;  // normalised, at the best delay
  long delay = 0;          // samples by which `decoded` lags the reference
};
// The best match of `decoded` against `reference` within +-maxDelay samples.
Likeness Compare(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                 long maxDelay);

// G.711 payload bytes decoded by GStreamer's own decoder (alawdec or mulawdec).
std::vector<int16_t> DecodeG711(bool alaw, const std::vector<uint8_t>& payload, int rate);

// AAC access units wrapped as ADTS frames (AAC-LC).
std::string AdtsFrames(const std::vector<std::vector<uint8_t>>& units, int rate, int channels);
// ADTS decoded by ffmpeg to mono S16 at this rate; empty with *error on a failure.
std::vector<int16_t> DecodeAdts(const std::string& adts, int rate, std::string* error);

// The access units of one RTP packet in AAC-hbr mode (13-bit sizes, 3-bit indices).
std::vector<std::vector<uint8_t>> AacUnits(const uint8_t* payload, size_t size);

}  // namespace sonvelle::test
