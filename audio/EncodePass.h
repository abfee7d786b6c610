// SPDX-License-Identifier: MIT
#pragma once
// The second pass: read, mix, fade, resample, gain, limit, encode, in blocks.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/DownMix.h"
#include "audio/Mp3Check.h"

namespace audio {

class SoundReader;

struct EncodeParams {
  int inRate = 0, inChannels = 0;
  int outRate = 0, outChannels = 0;
  MixMatrix mix;  // inChannels to outChannels
  int kbps = 0;
  double gainDb = 0.0;
  double ceilingDb = 0.0;  // the limiter's sample-peak ceiling
  int64_t inputLimit = 0;  // input frames to take; a fade-out ends them when trimmed
  bool fadeOut = false;
  std::vector<uint8_t> tag;
  // Sees every block of the input as it is read, before the mix; EncodePass only.
  std::function<void(const float* interleaved, int64_t frames)> inputTap;
};

struct EncodeOutcome {
  bool ok = false;
  std::string error;
  bool limited = false;
  DecodedSound decoded;  // the encoded stream decoded back and measured as it was written
};

// Mixes interleaved frames of inChannels into outChannels by the down-mix of the default
// layout, times gain, into out (resized).
void MixDown(const float* in, int64_t frames, int inChannels, int outChannels, double gain,
             std::vector<float>& out);

// MP3 input through libsndfile announces only an estimate of its length.
bool IsMpegInput(const SoundReader& reader);

// Resamples, gains, limits and encodes frames already mixed to outChannels at inRate: a trial
// of a few excerpts that tells how much the limiter and the encoder take off the loudness.
EncodeOutcome EncodeMixed(const float* mixed, int64_t frames, const EncodeParams& p, int fd);

EncodeOutcome EncodePass(const std::string& in, const EncodeParams& p, int fd,
                         const std::atomic<bool>* cancel,
                         const std::function<void(double)>& progress);

}  // namespace audio
