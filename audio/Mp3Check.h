// SPDX-License-Identifier: MIT
#pragma once
// An MP3 file decoded back by libmpg123 and measured afresh: the proof of what was written.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace audio {

struct DecodedSound {
  bool ok = false;
  std::string error;
  int rate = 0;
  int channels = 0;
  int64_t frames = 0;  // after the encoder's delay and padding are taken off
  double integratedLufs = 0.0;
  bool shortMeasure = false;  // under one gating block: ShortSoundLufs measured it
  double truePeakDb = 0.0;
  int kbps = 0;  // of the first frame
  bool constantBitrate = true;
  bool mpeg1Layer3 = false;
};

// progress gets the fraction of the file decoded; a set cancel flag ends it with an error.
DecodedSound DecodeAndMeasure(const std::string& path, const std::atomic<bool>* cancel = nullptr,
                              const std::function<void(double)>& progress = {});

}  // namespace audio
