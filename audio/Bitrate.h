// SPDX-License-Identifier: MIT
#pragma once
// Which constant bitrate lets a sound of a given length fit the camera's size limit.
#include <cstdint>
#include <span>

namespace audio {

// The standard MPEG-1 Layer III bitrates we choose from, highest first (kbit/s).
std::span<const int> CandidateBitrates();

// An upper bound of the MP3 file's size: the tag, an Info frame, the encoder's delay and
// padding, and every frame counted with its padding byte.
int64_t Mp3SizeBound(int64_t frames, int sampleRate, int kbps, int64_t tagBytes);

struct BitrateChoice {
  bool fits = false;
  int kbps = 0;               // the highest candidate that fits; 0 when none does
  int64_t longestFrames = 0;  // the longest sound (in frames at sampleRate) that fits at all
};

BitrateChoice ChooseBitrate(int64_t frames, int sampleRate, int64_t sizeLimit, int64_t tagBytes);

}  // namespace audio
