// SPDX-License-Identifier: MIT
#pragma once
// Any sound file in, 16-bit mono PCM in memory out, for sending live: the same loudness target,
// true-peak ceiling and down-mix as a camera-ready MP3, measured on the samples that are kept.
// The talk encoder takes it from there (resampling to what each camera's track asks).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/SoundPrepare.h"

namespace audio {

constexpr int kPcmRate = 48000;
// Held in memory whole: an hour would cost hundreds of megabytes on the way.
constexpr double kMaxPcmSeconds = 20.0 * 60.0;

struct PcmOptions {
  double loudnessLufs = kDefaultLoudnessLufs;  // kMinLoudnessLufs..kMaxLoudnessLufs
  int sampleRate = kPcmRate;                   // 0: the input's own rate
  const std::atomic<bool>* cancel = nullptr;   // set from any thread; checked every block
};

struct PcmResult {
  bool ok = false;
  bool cancelled = false;
  std::string error;  // names the file and what was found; empty when ok

  std::string inputFormat;
  int inputRate = 0;
  int inputChannels = 0;
  double inputSeconds = 0.0;
  double loudnessBefore = 0.0;  // LUFS of the mix before levelling; -inf: silence

  int rate = 0;                  // of samples; one channel
  std::vector<int16_t> samples;  // mono
  double loudnessAfter = 0.0;    // LUFS, measured on samples
  double truePeakAfter = 0.0;    // dBTP, likewise
  double gainDb = 0.0;
  bool limited = false;
  bool silenceKept = false;  // too quiet to measure: level kept, not amplified
  int soloChannel = -1;      // the mix cancelled: this channel (from 0) was taken alone
  bool targetMissed = false;
  double shortfallLu = 0.0;
};

PcmResult PreparePcm(const std::string& inPath, const PcmOptions& options);

}  // namespace audio
