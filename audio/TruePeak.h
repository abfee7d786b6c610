// SPDX-License-Identifier: MIT
#pragma once
// True peak (dBTP) by 8x oversampling (4x from 192 kHz on) with a long
// Kaiser-windowed sinc: a shorter 4x interpolator reads drums, clicks and square waves up to
// half a decibel low, and a meter that reads low lets peaks through. Each phase runs over a
// whole block at a time, which keeps it cheap.
#include <cstdint>
#include <vector>

namespace audio {

class TruePeakMeter {
 public:
  // A meter may take every parts-th phase from part on, so that a few threads share one sound;
  // the highest of their readings is the whole meter's.
  TruePeakMeter(int channels, int rate, int part = 0, int parts = 1);

  void Add(const float* interleaved, int64_t frames);
  // The highest true peak of all channels, in dBTP; -inf for digital silence.
  double TruePeakDb() const;

  struct Tap {
    int delay;  // input samples back from the newest
    float coefficient;
  };

 private:
  int m_channels;
  int m_history;  // input samples each phase looks back
  std::vector<std::vector<Tap>> m_phases;
  std::vector<std::vector<float>> m_lines;  // per channel: m_history old samples, then the block
  std::vector<float> m_sum;
  float m_peak = 0.0f;
};

}  // namespace audio
